/*
 * Places the controls and sizes the window around the hosted editor on show. Controls are laid out
 * in design units and enlarged by a transform, whereas hosted editors are positioned in window
 * pixels. A change of instance or of a hosted editor's size leads to fitToHostedEditor, which sets
 * the window size and so leads to resized.
 */
#include "editor/VantrelEditor.h"

#include "lookandfeel/Theme.h"

namespace
{
    constexpr int minimumWidth = 888;
    constexpr int hostedEditorTop = 242;
    constexpr int heightWithoutHostedEditor = 357;

    // Window pixels to design units: the division in single precision, rounded half to even.
    int toDesignUnits (int pixels)
    {
        return juce::roundToInt ((float) pixels / VantrelEditor::uiScale);
    }
}

int VantrelEditor::faderWidth (int designWidth)
{
    // 132 is two side margins of 24 plus three gaps of 28. A width of 732 gives faders of 150, the
    // last one running from 558 to 708.
    return (designWidth - 132) / 4;
}

int VantrelEditor::faderX (int designWidth, int column)
{
    return 24 + column * (faderWidth (designWidth) + 28);
}

int VantrelEditor::measureToggleWidth (const juce::Button& button)
{
    return mulishFont (12.5f).getStringWidth (button.getButtonText()) + 60;
}

void VantrelEditor::resized()
{
    const int W = toDesignUnits (getWidth());
    const int H = toDesignUnits (getHeight());

    // The top row is built from right to left, each x taken from the control placed before it, so
    // this order must stay.
    dotsButton.setBounds (W - 38, 6, 28, 28);

    const int wB = measureToggleWidth (bypassToggle);
    const int wM = measureToggleWidth (msToggle);
    bypassToggle.setBounds (dotsButton.getX() - wB - 10, 7, wB, 26);
    msToggle.setBounds (bypassToggle.getX() - wM - 8, 7, wM, 26);

    const int fw = faderWidth (W);

    for (int i = 0; i < 4; ++i)
    {
        const int x = faderX (W, i);
        valueLabels[(size_t) i].setBounds (x + fw - 100, 50, 100, 34);
        faders[(size_t) i].setBounds (x, 92, fw, 20);
    }

    pluginField.setBounds (20, 162, 250, 26);
    stereoTab.setBounds (280, 162, 58, 26);
    dualMonoTab.setBounds (342, 162, 58, 26);
    midHeadphones.setBounds (410, 164, 22, 22);
    sideHeadphones.setBounds (438, 164, 22, 22);
    sideTab.setBounds (W - 78, 162, 58, 26);
    midTab.setBounds (sideTab.getX() - 62, 162, 58, 26);

    if (shortcutsPanel != nullptr)
        shortcutsPanel->setBounds (0, 0, W, H);

    // The bounds above are design units, and this transform brings them to window pixels. A
    // control left out of these lists would appear at the wrong size and place.
    const auto scale = juce::AffineTransform::scale (uiScale);

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &bypassToggle, &msToggle, &dotsButton, &pluginField, &stereoTab, &dualMonoTab,
             &midHeadphones, &sideHeadphones, &midTab, &sideTab })
        c->setTransform (scale);

    if (shortcutsPanel != nullptr)
        shortcutsPanel->setTransform (scale);

    for (auto& f : faders)
        f.setTransform (scale);

    for (auto& l : valueLabels)
        l.setTransform (scale);

    // Hosted editors keep their own pixel size, centred below the controls; hidden ones too.
    for (auto& editor : hostedEditors)
        if (editor != nullptr)
            editor->setTopLeftPosition (juce::jmax (0, (getWidth() - editor->getWidth()) / 2), hostedEditorTop);
}

void VantrelEditor::fitToHostedEditor()
{
    // setSize runs resized at once, and a hosted editor may change size meanwhile; the flag stops
    // componentMovedOrResized from starting another fit.
    const juce::ScopedValueSetter<bool> guard (fitting, true);

    int width = minimumWidth, height = heightWithoutHostedEditor;

    if (auto* e = hostedEditors[(size_t) shownInstance].get())
    {
        // A 500 x 300 editor gives a window of 888 x 542 with the editor at x = 194; one 1000 wide
        // widens the window to 1000.
        width = juce::jmax (minimumWidth, e->getWidth());
        height = e->getHeight() + hostedEditorTop;
    }

    // A hosted editor that changed only within the window is centred again.
    if (getWidth() == width && getHeight() == height)
        resized();
    else
        setSize (width, height);

    repaint();
}

void VantrelEditor::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Plain moves are ignored, since resized itself moves the hosted editors.
    if (wasResized && ! fitting)
        fitToHostedEditor();
}

void VantrelEditor::showInstanceInterface (int k)
{
    // Set before the fit below, which reads it to choose the editor to measure.
    shownInstance = k;
    midTab.setToggleState (k == 0, juce::dontSendNotification);
    sideTab.setToggleState (k == 1, juce::dontSendNotification);

    for (int i = 0; i < 2; ++i)
        if (auto& editor = hostedEditors[(size_t) i])
            editor->setVisible (i == k && shortcutsPanel == nullptr);

    fitToHostedEditor();
}
