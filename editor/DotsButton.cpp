/*
 * Paints a translucent white pill, brighter under the mouse and fainter while pressed, with three
 * opaque dots centred on it.
 */
#include "editor/DotsButton.h"

void DotsButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    auto fill = juce::Colours::white.withAlpha ((juce::uint8) 0x0f);

    if (shouldDrawButtonAsDown)
        fill = fill.withMultipliedAlpha (0.7f);
    else if (shouldDrawButtonAsHighlighted)
        fill = juce::Colours::white.withAlpha ((juce::uint8) 0x1a);

    const auto bw = juce::jmax (0.0f, w - 2.0f);
    const auto bh = juce::jmax (0.0f, h - 2.0f);
    g.setColour (fill);
    g.fillRoundedRectangle (1.0f, 1.0f, bw, bh, bh / 2.0f);

    // Dot size and spacing follow the pill: a height of 28 gives bh 26, r 2.21 and centres about
    // 7.5 apart. The radius never drops below 1.
    const auto r = juce::jmax (1.0f, bh * 0.085f);
    const auto d = 3.4f * r;
    const auto cx = 1.0f + bw / 2.0f, cy = 1.0f + bh / 2.0f;
    g.setColour (juce::Colour (0xffeeeff4));

    for (int k = -1; k <= 1; ++k)
        g.fillEllipse (cx + (float) k * d - r, cy - r, 2.0f * r, 2.0f * r);
}
