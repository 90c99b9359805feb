// What the window paints itself, read back from images: the grained background and its cache,
// the latency readout, the status line and the hint.
#include "lookandfeel/PixelProbe.h"
#include "lookandfeel/Theme.h"
#include "support/EditorFixture.h"
#include "support/MessagePump.h"
#include "support/TestInstances.h"

#include <gtest/gtest.h>

namespace
{
    using testsupport::EditorTest;

    /** The window's own painting, without its child components. */
    juce::Image paintWindowOnly (VantrelEditor& e)
    {
        return probe::render (e.getWidth(), e.getHeight(), [&] (juce::Graphics& g) { e.paint (g); });
    }

    /** The brightest pixel of a region of an opaque image. */
    juce::Colour brightestPixel (const juce::Image& image, juce::Rectangle<int> region)
    {
        juce::Colour best = juce::Colours::black;
        region = region.getIntersection (image.getBounds());

        for (int y = region.getY(); y < region.getBottom(); ++y)
            for (int x = region.getX(); x < region.getRight(); ++x)
                if (auto c = probe::at (image, x, y); c.getPerceivedBrightness() > best.getPerceivedBrightness())
                    best = c;

        return best;
    }

    /** Pixels at least this bright are text; the background never gets near it. */
    bool hasText (const juce::Image& image, juce::Rectangle<int> region)
    {
        return brightestPixel (image, region).getPerceivedBrightness() > 0.3f;
    }

    /** The rightmost column of a region that holds text, or -1. */
    int rightmostTextColumn (const juce::Image& image, juce::Rectangle<int> region)
    {
        for (int x = region.getRight() - 1; x >= region.getX(); --x)
            if (hasText (image, { x, region.getY(), 1, region.getHeight() }))
                return x;

        return -1;
    }

    // The status box of the empty window (20, 202, 700, 86) in window pixels.
    const juce::Rectangle<int> statusArea { 24, 242, 840, 103 };
}

TEST_F (EditorTest, GrainStartsFromItsFixedSeed)
{
    auto& e = open();
    paintWindowOnly (e);

    const auto& cache = access->backgroundCache();
    ASSERT_EQ (cache.getWidth(), 740);
    ASSERT_EQ (cache.getHeight(), 298);

    // Top row 0xff1e1e21 darkened, darkened, then brightened by the first three factors.
    EXPECT_EQ (cache.getPixelAt (0, 0), juce::Colour (0xff1d1d20));
    EXPECT_EQ (cache.getPixelAt (1, 0), juce::Colour (0xff1d1d20));
    EXPECT_EQ (cache.getPixelAt (2, 0), juce::Colour (0xff1f1f22));

    // Near the bottom the gradient has reached its end colour, within the grain's 1.1 %.
    const auto bottom = cache.getPixelAt (100, 297);
    EXPECT_NEAR (bottom.getRed(), 0x14, 1);
    EXPECT_NEAR (bottom.getBlue(), 0x16, 1);
}

TEST_F (EditorTest, BackgroundCacheIsKeptWhileTheDesignSizeStays)
{
    auto& e = open();
    paintWindowOnly (e);
    const auto kept = access->backgroundCache();   // held, so its memory cannot be reused
    const auto* first = kept.getPixelData();

    e.setSize (888, 358);
    paintWindowOnly (e);
    EXPECT_EQ (access->backgroundCache().getPixelData(), first) << "358 pixels are still 298 design units";

    e.setSize (888, 400);
    paintWindowOnly (e);
    EXPECT_NE (access->backgroundCache().getPixelData(), first);
    EXPECT_EQ (access->backgroundCache().getHeight(), 333);
    EXPECT_EQ (access->backgroundCache().getPixelAt (0, 0), juce::Colour (0xff1d1d20)) << "same seed, same start";
}

TEST_F (EditorTest, StatusLineColours)
{
    struct Case
    {
        const char* status;
        juce::Colour colour;
    };

    const Case cases[] = {
        { "Loading...", themePalette.textDim },
        { "SomePlugin Unable to load VST-3 plug-in file", warningColour },
        { "", themePalette.textDim },   // the hint
    };

    auto& e = open();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        access->setStatusLine (c.status);
        const auto image = paintWindowOnly (e);
        EXPECT_TRUE (probe::near (brightestPixel (image, statusArea), c.colour, 24))
            << probe::hex (brightestPixel (image, statusArea));
    }
}

TEST_F (EditorTest, NoStatusOrHintWhileAHostedEditorIsShown)
{
    testsupport::hostTestInstances (processor, Stereo, { {} });
    auto& e = open();
    ASSERT_NE (access->hostedEditor (0), nullptr);

    access->setStatusLine ("SomePlugin Unable to load VST-3 plug-in file");
    const auto image = paintWindowOnly (e);
    EXPECT_FALSE (hasText (image, statusArea));
}

TEST_F (EditorTest, LatencyReadoutEnds118UnitsLeftOfTheMidSideSwitch)
{
    auto& e = open();
    const int msX = access->msToggle().getX();

    // Right of the title, up to the switches.
    const juce::Rectangle<int> header (264, 0, (int) (msX * 1.2f) - 264, 48);
    EXPECT_FALSE (hasText (paintWindowOnly (e), header)) << "no readout at latency 0";

    testsupport::hostTestInstances (processor, Stereo, { { 2, 2, 512 } });
    ASSERT_EQ (processor.totalLatency.load(), 512);
    const auto image = paintWindowOnly (e);
    ASSERT_TRUE (hasText (image, header));

    const float end = (float) (msX - 118) * 1.2f;
    const int right = rightmostTextColumn (image, header);
    EXPECT_LE ((float) right, end);
    EXPECT_GE ((float) right, end - 4.0f);
    EXPECT_TRUE (probe::near (brightestPixel (image, header), themePalette.textDim, 24));
}

TEST_F (EditorTest, TimerPicksUpALatencyChangeForTheHeader)
{
    open();
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return access->cachedLatency() == 0; }, 1000)) << "the first tick";

    testsupport::hostTestInstances (processor, Stereo, { { 2, 2, 256 } });
    EXPECT_TRUE (testsupport::pumpUntil ([&] { return access->cachedLatency() == 256; }, 1000));
}

TEST_F (EditorTest, CaptionsFollowTheMidSideSwitch)
{
    if (! probe::hasTypeface ("Mulish"))
        GTEST_SKIP() << "the Mulish typeface is not installed (see README)";

    auto& e = open();
    const juce::Rectangle<int> firstCaption (29, 60, 84, 41);   // (24, 50, 70, 34) in pixels
    const auto midSide = paintWindowOnly (e);

    processor.apvts.getParameter ("ms")->setValueNotifyingHost (0.0f);
    access->updateChannelNames();
    const auto leftRight = paintWindowOnly (e);

    // "Mid in" is wider than "L in".
    EXPECT_GT (rightmostTextColumn (midSide, firstCaption), rightmostTextColumn (leftRight, firstCaption) + 10);
}

// Repaints copy the background kept in window pixels; it must be what drawing the design-size
// cache at the window's scale gives.
TEST_F (EditorTest, BackgroundInWindowPixelsIsTheCacheAtTheWindowScale)
{
    auto& e = open();
    e.setSize (888, 358);
    const auto painted = paintWindowOnly (e);

    const auto reference = probe::render (e.getWidth(), e.getHeight(), [&] (juce::Graphics& g)
    {
        g.fillAll (themePalette.background);
        g.addTransform (juce::AffineTransform::scale (1.2f));
        g.drawImageAt (access->backgroundCache(), 0, 0);
    });

    // Below the panels and beside the status box, and the last row, part palette background.
    for (auto p : { juce::Point<int> (3, 300), juce::Point<int> (10, 350), juce::Point<int> (880, 240),
                    juce::Point<int> (400, 357), juce::Point<int> (0, 0) })
        EXPECT_TRUE (probe::pixelIs (painted, p.x, p.y, probe::at (reference, p.x, p.y))) << p.toString();
}
