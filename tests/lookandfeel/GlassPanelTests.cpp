#include "lookandfeel/GlassPanel.h"

#include "PixelProbe.h"

#include <gtest/gtest.h>

namespace
{
    constexpr int magnification = 8;

    /** The rim's alpha at unit height y of a panel drawn with an invisible fill: the left rim
        covers x 0..0.5, which at 8 x is four whole pixel columns. */
    int rimAlphaAt (const juce::Image& image, float y)
    {
        return probe::at (image, 1, juce::roundToInt (y * magnification)).getAlpha();
    }
}

TEST (GlassPanel, FillIsTheFlatTintAtTheGivenAlpha)
{
    struct Case { float alpha; juce::uint8 expectedAlpha; };

    for (auto c : { Case { 0.62f, 0x9e }, Case { 0.9f, 0xe6 }, Case { 1.5f, 0xff }, Case { 0.0f, 0x00 } })
    {
        const juce::Colour tint (0xff26262a);
        const auto image = probe::render (120, 80, [&] (juce::Graphics& g)
        {
            drawGlassPanel (g, { 0.0f, 0.0f, 120.0f, 80.0f }, 14.0f, tint, c.alpha);
        });

        // The surface is flat: the same colour near the top and at the bottom.
        for (auto y : { 3, 40, 76 })
            EXPECT_TRUE (probe::pixelIs (image, 60, y, tint.withAlpha (c.expectedAlpha), 1)) << "alpha " << c.alpha;

        // Outside the rounded corner nothing is painted.
        EXPECT_EQ (probe::at (image, 0, 0).getAlpha(), 0);
    }
}

TEST (GlassPanel, RimIsLitFromTheTopAndLevelsOffFortyUnitsDown)
{
    // Alpha 0 leaves only the rim: white from 0x24 at the top to 0x12 forty units below.
    const auto tall = probe::render (60, 100, [] (juce::Graphics& g)
    {
        drawGlassPanel (g, { 0.0f, 0.0f, 60.0f, 100.0f }, 4.0f, juce::Colours::red, 0.0f);
    }, magnification);

    EXPECT_TRUE (probe::pixelIs (tall, 1, 8 * magnification, juce::Colours::white.withAlpha ((juce::uint8) 0x20), 1));
    EXPECT_NEAR (rimAlphaAt (tall, 20.0f), (0x24 + 0x12) / 2, 1);
    for (auto y : { 41.0f, 60.0f, 95.0f })
    {
        EXPECT_NEAR (rimAlphaAt (tall, y), 0x12, 1) << "y " << y;
    }

    // On a short panel the fall-off spans the whole height.
    const auto shortPanel = probe::render (60, 30, [] (juce::Graphics& g)
    {
        drawGlassPanel (g, { 0.0f, 0.0f, 60.0f, 30.0f }, 4.0f, juce::Colours::red, 0.0f);
    }, magnification);

    EXPECT_NEAR (rimAlphaAt (shortPanel, 15.0f), 0x24 - (0x24 - 0x12) * 15 / 30, 1);
    EXPECT_NEAR (rimAlphaAt (shortPanel, 25.0f), 0x24 - (0x24 - 0x12) * 25 / 30, 1);

    // Inside the rim the panel is empty.
    EXPECT_EQ (probe::at (tall, 30 * magnification, 50 * magnification).getAlpha(), 0);
}

TEST (GlassPanel, RimIsAHalfUnitHairlineInsideTheArea)
{
    const auto image = probe::render (60, 60, [] (juce::Graphics& g)
    {
        drawGlassPanel (g, { 10.0f, 10.0f, 40.0f, 40.0f }, 4.0f, juce::Colours::red, 0.0f);
    }, magnification);

    // Left rim: units 10..10.5 are lit, just outside and just inside are not.
    const auto row = 30 * magnification;
    EXPECT_GT (probe::at (image, 10 * magnification + 1, row).getAlpha(), 0x10);
    EXPECT_GT (probe::at (image, 10 * magnification + 2, row).getAlpha(), 0x10);
    EXPECT_EQ (probe::at (image, 10 * magnification - 2, row).getAlpha(), 0);
    EXPECT_EQ (probe::at (image, 10 * magnification + 6, row).getAlpha(), 0);

    // Right rim: units 49.5..50.
    EXPECT_GT (probe::at (image, 50 * magnification - 2, row).getAlpha(), 0x10);
    EXPECT_EQ (probe::at (image, 50 * magnification + 1, row).getAlpha(), 0);
    EXPECT_EQ (probe::at (image, 50 * magnification - 6, row).getAlpha(), 0);
}

TEST (GlassPanel, LeavesTheRimGradientAsTheFill)
{
    juce::Image image (juce::Image::ARGB, 50, 50, true);
    juce::Graphics g (image);
    drawGlassPanel (g, { 0.0f, 0.0f, 50.0f, 50.0f }, 6.0f, juce::Colours::blue, 0.5f);

    // Whatever is filled next without setting a colour is painted with the rim's gradient.
    image.clear (image.getBounds());
    g.fillRect (0, 0, 50, 50);
    EXPECT_TRUE (probe::pixelIs (image, 25, 0, juce::Colours::white.withAlpha ((juce::uint8) 0x24), 1));
    EXPECT_TRUE (probe::pixelIs (image, 25, 45, juce::Colours::white.withAlpha ((juce::uint8) 0x12), 1));
}

TEST (GlassPanel, DegenerateAreasDrawWithoutHarm)
{
    for (auto area : { juce::Rectangle<float> (5.0f, 5.0f, 0.3f, 20.0f), juce::Rectangle<float> (5.0f, 5.0f, 20.0f, 0.0f),
                       juce::Rectangle<float> (5.0f, 5.0f, 0.0f, 0.0f), juce::Rectangle<float> (5.0f, 5.0f, -4.0f, -4.0f) })
    {
        const auto image = probe::render (40, 40, [&] (juce::Graphics& g)
        {
            drawGlassPanel (g, area, 6.0f, juce::Colours::white, 1.0f);
        });

        // Nothing lands away from the area.
        EXPECT_TRUE (probe::inkBounds (image, { 0, 0, 40, 40 }, juce::Colours::transparentBlack, 0)
                         .getIntersection ({ 8, 28, 32, 12 }).isEmpty());
    }
}
