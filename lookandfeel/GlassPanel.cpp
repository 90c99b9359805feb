#include "lookandfeel/GlassPanel.h"

void drawGlassPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize,
                     juce::Colour tint, float alpha)
{
    // withAlpha clamps too, but asserts on values outside 0..1.
    g.setColour (tint.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)));
    g.fillRoundedRectangle (area, cornerSize);

    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // The light falls off over the top 40 units and stays at its lower level below them. An empty
    // area would give the gradient two equal points, which the renderer cannot divide by.
    const auto falloff = juce::jmin (40.0f, h);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x24), x, y,
                                             juce::Colours::white.withAlpha ((juce::uint8) 0x12), x, y + (falloff > 0.0f ? falloff : 1.0f),
                                             false));
    g.drawRoundedRectangle (x + 0.25f, y + 0.25f, juce::jmax (0.0f, w - 0.5f), juce::jmax (0.0f, h - 0.5f),
                            cornerSize, 0.5f);
}
