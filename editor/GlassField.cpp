/*
 * Paints a button as a rounded glass field with its text on the left and a downward chevron on the
 * right.
 */
#include "editor/GlassField.h"

#include "lookandfeel/GlassPanel.h"
#include "lookandfeel/Theme.h"

void GlassField::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // Pressed wins over hovered, as a button can be both at once.
    const auto alpha = shouldDrawButtonAsDown ? 0.13f : shouldDrawButtonAsHighlighted ? 0.10f : 0.065f;
    const auto gw = juce::jmax (0.0f, w - 1.0f);
    const auto gh = juce::jmax (0.0f, h - 1.0f);
    drawGlassPanel (g, { 0.5f, 0.5f, gw, gh }, gh / 2.0f, juce::Colours::white, alpha);

    // The text box is the float box inset for the chevron, rounded per component.
    const juce::Rectangle<float> textBox (12.5f, 0.5f, juce::jmax (0.0f, juce::jmax (0.0f, w - 13.0f) - 30.0f), gh);
    g.setColour (juce::Colour (0xffeeeff4));
    g.setFont (mulishFont (12.5f));
    // For a width of 250 the text box ends near 219.5 and the chevron spans 231 to 238, so long
    // text is cut with an ellipsis before reaching it.
    g.drawText (getButtonText(), textBox.toNearestInt(), juce::Justification::centredLeft, true);

    // This equals h / 2 for any height of at least 1.
    const auto cy = gh / 2.0f + 0.5f;
    juce::Path chevron;
    chevron.startNewSubPath (w - 19.0f, cy - 1.75f);
    chevron.lineTo (w - 15.5f, cy + 1.75f);
    chevron.lineTo (w - 12.0f, cy - 1.75f);
    g.setColour (juce::Colour (0xff888b99));
    g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
