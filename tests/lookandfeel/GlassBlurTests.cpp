#include "lookandfeel/GlassBlur.h"

#include "PixelProbe.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
    // An independent statement of the blur, in double precision and with its parameters open,
    // so the test can also show that a wrong parameter would be caught.
    struct BlurRule
    {
        int radius = 9;
        int rounds = 3;
        enum class Edge { repeat, zero, renormalise } edge = Edge::repeat;
    };

    using Plane = std::vector<double>;   // one channel, row by row, values 0..1

    Plane blurPlane (Plane v, int w, int h, BlurRule rule)
    {
        auto pass = [&] (bool horizontal)
        {
            Plane out (v.size());
            const auto lines = horizontal ? h : w, n = horizontal ? w : h;

            for (int line = 0; line < lines; ++line)
                for (int i = 0; i < n; ++i)
                {
                    double sum = 0.0;
                    int used = 0;

                    for (int k = i - rule.radius; k <= i + rule.radius; ++k)
                    {
                        auto at = k;
                        if (at < 0 || at >= n)
                        {
                            if (rule.edge != BlurRule::Edge::repeat)
                                continue;

                            at = juce::jlimit (0, n - 1, at);
                        }

                        sum += horizontal ? v[(size_t) (line * w + at)] : v[(size_t) (at * w + line)];
                        ++used;
                    }

                    const auto divisor = rule.edge == BlurRule::Edge::renormalise ? used : 2 * rule.radius + 1;
                    (horizontal ? out[(size_t) (line * w + i)] : out[(size_t) (i * w + line)]) = sum / divisor;
                }

            v = std::move (out);
        };

        for (int r = 0; r < rule.rounds; ++r)
        {
            pass (true);
            pass (false);
        }

        return v;
    }

    /** A source made of 4 x 4 blocks, one block per pixel of the blur's quarter-size picture. */
    juce::Image blockImage (int w, int h, const std::function<juce::Colour (int, int)>& blockColour)
    {
        juce::Image image (juce::Image::ARGB, w * 4, h * 4, true);
        juce::Graphics g (image);

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                g.setColour (blockColour (x, y));
                g.fillRect (x * 4, y * 4, 4, 4);
            }

        return image;
    }

    /** The blur's input: the framework's reduction of the source to quarter size, read as
        straight red, green, blue and alpha planes. */
    std::array<Plane, 4> quarterSizePlanes (const juce::Image& source)
    {
        const auto w = source.getWidth() / 4, h = source.getHeight() / 4;
        const auto reduced = source.rescaled (w, h).convertedToFormat (juce::Image::ARGB);
        std::array<Plane, 4> planes;

        for (auto& p : planes)
            p.assign ((size_t) (w * h), 0.0);

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto c = reduced.getPixelAt (x, y);
                const auto i = (size_t) (y * w + x);
                planes[0][i] = c.getRed() / 255.0;
                planes[1][i] = c.getGreen() / 255.0;
                planes[2][i] = c.getBlue() / 255.0;
                planes[3][i] = c.getAlpha() / 255.0;
            }

        return planes;
    }

    /** The largest difference, per stored (premultiplied) channel, between the blur's result
        and the reference blur of its input planes. */
    int differenceFromReference (const juce::Image& result, const std::array<Plane, 4>& planes, BlurRule rule = {})
    {
        const auto w = result.getWidth(), h = result.getHeight();
        std::array<Plane, 4> expected;
        for (size_t c = 0; c < 4; ++c)
            expected[c] = blurPlane (planes[c], w, h, rule);

        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto i = (size_t) (y * w + x);
                const auto want = juce::Colour::fromFloatRGBA ((float) expected[0][i], (float) expected[1][i],
                                                               (float) expected[2][i], (float) expected[3][i]).getPixelARGB();
                const auto got = probe::storedAt (result, x, y);

                for (auto d : { want.getRed() - got.getRed(), want.getGreen() - got.getGreen(),
                                want.getBlue() - got.getBlue(), want.getAlpha() - got.getAlpha() })
                    worst = juce::jmax (worst, std::abs (d));
            }

        return worst;
    }
}

TEST (GlassBlur, ResultIsAQuarterOfTheSourceAndAtLeastOnePixel)
{
    struct Case { int w, h, expectedW, expectedH; };

    for (auto c : { Case { 400, 300, 100, 75 }, Case { 3, 10, 1, 2 }, Case { 4, 4, 1, 1 }, Case { 1, 1, 1, 1 },
                    Case { 7, 9, 1, 2 }, Case { 1, 401, 1, 100 }, Case { 63, 2, 15, 1 } })
    {
        const auto result = blurImageForGlass (juce::Image (juce::Image::ARGB, c.w, c.h, true));
        EXPECT_EQ (result.getWidth(), c.expectedW) << c.w << " x " << c.h;
        EXPECT_EQ (result.getHeight(), c.expectedH) << c.w << " x " << c.h;
        EXPECT_EQ (result.getFormat(), juce::Image::ARGB);
    }

    // An opaque (RGB) capture is accepted too.
    const auto fromRgb = blurImageForGlass (juce::Image (juce::Image::RGB, 40, 20, true));
    EXPECT_EQ (fromRgb.getBounds(), juce::Rectangle<int> (10, 5));
    EXPECT_EQ (fromRgb.getFormat(), juce::Image::ARGB);
}

TEST (GlassBlur, NullImageGivesNullImage)
{
    EXPECT_TRUE (blurImageForGlass (juce::Image()).isNull());
}

TEST (GlassBlur, UniformOpaqueImageKeepsItsColourUpToTheBorder)
{
    // Edge samples are repeated, so nothing fades in from outside the picture.
    const juce::Colour colour (0xff3a7bd5);

    struct Case { juce::Image::PixelFormat format; int w, h; int tolerance; };

    // An opaque (RGB) capture stays within one level. From a translucent-format capture the
    // framework's reduction leaves the last row and column slightly transparent, and their
    // straight colour imprecise; the blur spreads that a little.
    for (auto c : { Case { juce::Image::RGB, 90, 61, 1 }, Case { juce::Image::RGB, 88, 60, 1 },
                    Case { juce::Image::ARGB, 88, 60, 3 }, Case { juce::Image::ARGB, 90, 61, 3 } })
    {
        juce::Image source (c.format, c.w, c.h, false);
        source.clear (source.getBounds(), colour);

        const auto result = blurImageForGlass (source);
        ASSERT_EQ (result.getBounds(), juce::Rectangle<int> (c.w / 4, c.h / 4));

        const auto wanted = colour.getPixelARGB();
        int worst = 0;

        for (int y = 0; y < result.getHeight(); ++y)
            for (int x = 0; x < result.getWidth(); ++x)
            {
                const auto got = probe::storedAt (result, x, y);
                for (auto d : { got.getAlpha() - wanted.getAlpha(), got.getRed() - wanted.getRed(),
                                got.getGreen() - wanted.getGreen(), got.getBlue() - wanted.getBlue() })
                    worst = juce::jmax (worst, std::abs (d));
            }

        EXPECT_LE (worst, c.tolerance) << "format " << (int) c.format << ", " << c.w << " x " << c.h;
    }
}

TEST (GlassBlur, MatchesTheReferenceBlurAndTheReferenceTellsWrongParametersApart)
{
    constexpr int w = 26, h = 11;

    // Red: single bright blocks near a corner and in the middle; green: a step; blue: a ramp
    // with a notch; alpha: a translucent band. Together they expose the reach, the number of
    // passes and the edge rule.
    const auto source = blockImage (w, h, [&] (int x, int y)
    {
        const auto red = ((x == 1 && y == 1) || (x == 14 && y == 6)) ? 255 : 0;
        const auto green = x >= 17 ? 255 : 0;
        const auto blue = x == 3 ? 0 : (x * 9 + y * 5) % 256;
        const auto alpha = (x >= 8 && x < 12) ? 96 : 255;
        return juce::Colour ((juce::uint8) red, (juce::uint8) green, (juce::uint8) blue, (juce::uint8) alpha);
    });

    const auto planes = quarterSizePlanes (source);
    const auto result = blurImageForGlass (source);
    ASSERT_EQ (result.getBounds(), juce::Rectangle<int> (w, h));

    EXPECT_LE (differenceFromReference (result, planes), 1);

    // Each plausible mistake moves some stored value by more than that tolerance.
    const BlurRule wrong[] = {
        { 8, 3, BlurRule::Edge::repeat }, { 10, 3, BlurRule::Edge::repeat },
        { 9, 2, BlurRule::Edge::repeat }, { 9, 4, BlurRule::Edge::repeat },
        { 9, 3, BlurRule::Edge::zero },   { 9, 3, BlurRule::Edge::renormalise },
    };

    for (const auto& rule : wrong)
        EXPECT_GT (differenceFromReference (result, planes, rule), 2)
            << "radius " << rule.radius << ", rounds " << rule.rounds << ", edge " << (int) rule.edge;
}

TEST (GlassBlur, TransparentSurroundingsFadeAlphaAndStraightColourAlike)
{
    // Opaque white on the left half, transparent black on the right: the blur treats both
    // alpha and the straight colour as plain channels, so both fall off across the edge.
    constexpr int w = 60, h = 6, edge = 30;
    const auto source = blockImage (w, h, [] (int x, int) { return x < edge ? juce::Colours::white : juce::Colours::transparentBlack; });
    const auto result = blurImageForGlass (source);

    EXPECT_LE (differenceFromReference (result, quarterSizePlanes (source)), 1);

    // Straight colour read back equals alpha: white fades towards black as it turns transparent.
    for (int x = 0; x < w; ++x)
    {
        const auto pixel = result.getPixelAt (x, 2);
        if (pixel.getAlpha() >= 64)
        {
            EXPECT_NEAR (pixel.getRed(), pixel.getAlpha(), 3) << "column " << x;
        }
    }

    EXPECT_LT (result.getPixelAt (edge + 2, 2).getRed(), 200);
    EXPECT_EQ (result.getPixelAt (0, 2).getAlpha(), 255);   // far from the edge nothing fades
    EXPECT_EQ (result.getPixelAt (w - 1, 2).getAlpha(), 0);
}
