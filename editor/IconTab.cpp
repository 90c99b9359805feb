/*
 * Paints a pill-shaped tab, solid when toggled on and glass otherwise, then scales an optional
 * stroked icon and an optional filled dot into it.
 */
#include "editor/VantrelEditor.h"

#include "lookandfeel/GlassPanel.h"

void VantrelEditor::IconTab::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    if (getToggleState())
    {
        g.setColour (onColour);
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, h / 2.0f);
    }
    else
    {
        drawGlassPanel (g, { 0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f) }, h / 2.0f,
                        juce::Colours::white, shouldDrawButtonAsHighlighted ? 0.10f : 0.065f);
    }

    if (! makeIcon)
        return;

    // A 24-unit icon is 0.84 of the tab's height, its centre (17, 12) at the tab's centre.
    const auto s = 0.84f * h / 24.0f;
    // For a tab 100 wide and 50 high, s is 1.75, so (17, 12) scales to (29.75, 21) and the shift
    // of (20.25, 4) brings it to (50, 25).
    const auto toTab = juce::AffineTransform::scale (s).translated (w / 2.0f - 17.0f * s, h / 2.0f - 12.0f * s);

    g.setColour (juce::Colour (0xffeeeff4));
    const auto icon = makeIcon();

    if (! icon.isEmpty())
        g.strokePath (icon, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded), toTab);

    // A negative x means that there is no dot.
    if (dot.x >= 0.0f)
    {
        const auto r = 2.3f * s;
        const auto centre = dot.transformedBy (toTab);
        g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
    }
}
