/*
 * Ties the four faders, their editable value texts and the listen buttons to the processor's
 * parameters, and renames the channels when M/S is switched. Moving a fader rewrites its text, and
 * typed text goes through the fader, so both end in the same formatting. A listen click writes the
 * parameter first; the button states are then derived from it and from bothListenLatch, which
 * tells "both lit" from "none lit" while the parameter is ListenBoth.
 */
#include "editor/VantrelEditor.h"

#include "processor/VantrelProcessor.h"

namespace
{
    const char* const faderParameterIds[4] = { "in_mid", "in_side", "out_mid", "out_side" };
}

void VantrelEditor::setUpFader (int i)
{
    auto& fader = faders[(size_t) i];
    auto& label = valueLabels[(size_t) i];

    fader.setSliderStyle (juce::Slider::LinearHorizontal);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fader.setColour (juce::Slider::trackColourId, i % 2 == 0 ? midColour : sideColour);
    // Stays in force only if the parameter is missing and no attachment is made below.
    fader.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);

    // The attachment gives the fader the parameter's range, text forms and default (0 dB) as the
    // double-click and Alt-click value.
    if (processorRef.apvts.getParameter (faderParameterIds[i]) != nullptr)
        faderAttachments[(size_t) i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            processorRef.apvts, faderParameterIds[i], fader);

    label.setFont (mulishFont (26.0f, juce::Font::bold));
    label.setJustificationType (juce::Justification::centredRight);
    label.setBorderSize ({ 0, 0, 0, 0 });
    label.setMinimumHorizontalScale (0.6f);
    label.setEditable (false, true, false);

    addAndMakeVisible (fader);
    addAndMakeVisible (label);

    fader.onValueChange = [this, i] { faderValueChanged (i); };
    label.onTextChange = [this, i] { valueTextEdited (i); };
    // Called by hand because the callback was assigned after the attachment had set the fader;
    // without this the text would wait for the first move.
    fader.onValueChange();
}

void VantrelEditor::faderValueChanged (int i)
{
    auto& fader = faders[(size_t) i];
    // Sent without notification, since the label's onTextChange would otherwise run
    // valueTextEdited and set the fader again.
    valueLabels[(size_t) i].setText (fader.getTextFromValue (fader.getValue()), juce::dontSendNotification);
}

void VantrelEditor::valueTextEdited (int i)
{
    auto& fader = faders[(size_t) i];
    fader.setValue (fader.getValueFromText (valueLabels[(size_t) i].getText()), juce::sendNotificationSync);

    // The box ends showing the parameter's own text, also when the value did not change.
    fader.onValueChange();
}

//==============================================================================
void VantrelEditor::updateListenButtons()
{
    const auto* raw = processorRef.apvts.getRawParameterValue ("listen");
    const int listen = raw != nullptr ? juce::roundToInt (raw->load()) : ListenBoth;

    // The latch has a meaning only under ListenBoth, so any other value drops it, whoever set the
    // parameter.
    if (listen != ListenBoth)
        bothListenLatch = false;

    const bool both = listen == ListenBoth && bothListenLatch;
    midHeadphones.setToggleState (listen == ListenMid || both, juce::dontSendNotification);
    sideHeadphones.setToggleState (listen == ListenSide || both, juce::dontSendNotification);
}

// From Mid alone, clicking Mid goes to ListenBoth with neither button lit, while clicking Side
// goes to ListenBoth with both lit. From there, clicking Mid leaves Side alone. With neither lit,
// a click selects its own signal.
void VantrelEditor::toggleListen (int button)
{
    auto* listen = processorRef.apvts.getParameter ("listen");

    if (listen == nullptr)
        return;

    const auto& range = listen->getNormalisableRange();
    const int current = juce::roundToInt (range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, listen->getValue()))));
    int next = ListenBoth;

    // From one signal alone to the other, both are shown lit; a click while both are lit
    // listens to the other one alone.
    if (current == ListenMid || current == ListenSide)
    {
        if (current != button)
            bothListenLatch = true;
    }
    else
    {
        // 3 - button swaps 1 and 2, so it relies on the two button values being exactly those.
        next = bothListenLatch ? 3 - button : button;
        bothListenLatch = false;
    }

    // The gesture calls bracket the change so that the host sees one complete user edit.
    listen->beginChangeGesture();
    listen->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue ((float) next)));
    listen->endChangeGesture();

    updateListenButtons();
}

//==============================================================================
void VantrelEditor::updateChannelNames()
{
    const bool on = msToggle.getToggleState();

    // The icon test lets the first call through even if showsMidSide already equals the switch, so
    // the tabs get their icons and tooltips.
    if (on == showsMidSide && midTab.makeIcon)
        return;

    showsMidSide = on;

    midTab.makeIcon = on ? midIcon : leftIcon;
    sideTab.makeIcon = on ? sideIcon : rightIcon;
    // Each dot sits at the centre point passed to the matching icon function, such as (17, 20) for
    // midIcon, so the two must change together.
    midTab.dot = on ? juce::Point<float> (17.0f, 20.0f) : juce::Point<float> (17.0f, 18.0f);
    sideTab.dot = on ? juce::Point<float> (17.0f, 12.0f) : juce::Point<float> (17.0f, 18.0f);

    midTab.setTooltip (on ? "Interface of the Mid instance" : "Interface of the left instance");
    sideTab.setTooltip (on ? "Interface of the Side instance" : "Interface of the right instance");
    midTab.repaint();
    sideTab.repaint();

    midHeadphones.setTooltip (on ? "Listen to Mid" : "Listen to left");
    sideHeadphones.setTooltip (on ? "Listen to Side" : "Listen to right");

    // Fader captions and the empty-state hint follow too.
    repaint();
}
