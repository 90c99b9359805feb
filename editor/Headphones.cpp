/*
 * Paints a round toggle button: a filled disc when on, a glass panel when off, with a small
 * headphone symbol on top.
 */
#include "editor/VantrelEditor.h"

#include "lookandfeel/GlassPanel.h"

void VantrelEditor::Headphones::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    juce::Colour glyph (0xffeeeff4);

    if (getToggleState())
    {
        g.setColour (onColour);
        g.fillEllipse (0.0f, 0.0f, w, h);
        glyph = juce::Colours::white;
    }
    else
    {
        drawGlassPanel (g, { 0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f) }, h / 2.0f,
                        juce::Colours::white, shouldDrawButtonAsHighlighted ? 0.10f : 0.065f);
    }

    const auto cx = w / 2.0f, cy = h / 2.0f;
    juce::Path band;
    // Angles run clockwise from the top, so minus to plus a quarter turn draws the upper half
    // circle; its ends lie 4.6 either side of the centre, close to the cups' middles at 4.5.
    band.addCentredArc (cx, cy + 0.5f, 4.6f, 4.6f, 0.0f,
                        -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
    g.setColour (glyph);
    g.strokePath (band, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The cups hang below the ends of the band.
    g.fillRoundedRectangle (cx - 5.9f, cy, 2.8f, 5.0f, 1.2f);
    g.fillRoundedRectangle (cx + 3.1f, cy, 2.8f, 5.0f, 1.2f);
}
