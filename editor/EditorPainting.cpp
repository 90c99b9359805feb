/*
 * Paints everything in the window that is not a component: background, title, latency, panels,
 * captions and the hint or status text. The background passes through two caches, a grained
 * gradient in design units and a copy scaled to window pixels, so an ordinary repaint only copies
 * an image. Text and panels are then drawn in design units, and several of them take their
 * position from the controls, so resized must have run first.
 */
#include "editor/VantrelEditor.h"

#include "lookandfeel/GlassPanel.h"
#include "lookandfeel/Theme.h"
#include "processor/VantrelProcessor.h"

namespace
{
    const juce::Colour gradientTop { 0xff1e1e21 };
    const juce::Colour gradientBottom { 0xff141416 };
    // Below this height the gradient has ended and the bottom colour continues unchanged.
    constexpr float gradientEnd = 298.0f;

    const char* const midSideCaptions[4] = { "Mid in", "Side in", "Mid out", "Side out" };
    const char* const leftRightCaptions[4] = { "L in", "R in", "L out", "R out" };

    // The gradient with a fine grain, one pseudo-random brightness step per pixel from a fixed
    // seed, so every rebuild of a size looks the same.
    juce::Image makeBackground (int width, int height)
    {
        // Sizes are raised to at least 1 because an image cannot have an empty side.
        juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true, juce::NativeImageType());

        {
            // The inner block ends this graphics context before the pixels are opened for direct
            // access.
            juce::Graphics g (image);
            g.setGradientFill (juce::ColourGradient (gradientTop, 0.0f, 0.0f, gradientBottom, 0.0f, gradientEnd, false));
            g.fillAll();
        }

        juce::Random random (7);
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                // f lies between -0.011 and 0.011; its sign picks brightening or darkening, and
                // both calls receive a positive amount.
                const float f = (random.nextFloat() - 0.5f) * 0.022f;
                const auto c = pixels.getPixelColour (x, y);
                pixels.setPixelColour (x, y, f > 0.0f ? c.brighter (f) : c.darker (-f));
            }
        }

        return image;
    }
}

void VantrelEditor::paint (juce::Graphics& g)
{
    // The palette is dereferenced without a test, so it must be set before the first paint.
    const auto& palette = *menuLnf.palette;
    const auto scale = juce::AffineTransform::scale (uiScale);
    // The same rounding as toDesignUnits, so that painted captions and panels line up with the
    // controls.
    const int W = juce::roundToInt ((float) getWidth() / uiScale);
    const int H = juce::roundToInt ((float) getHeight() / uiScale);

    if (backgroundCache.isNull() || backgroundCache.getWidth() != W || backgroundCache.getHeight() != H)
    {
        backgroundCache = {};
        backgroundCache = makeBackground (W, H);
        // The scaled copy is dropped too, as it was made from the old gradient.
        scaledBackground = {};
    }

    // The palette's background in window pixels, then the cache over it in design units; kept
    // as window pixels, so that a repaint copies it without resampling.
    if (scaledBackground.isNull() || scaledBackground.getBounds() != getLocalBounds())
    {
        scaledBackground = juce::Image (juce::Image::RGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), false,
                                        juce::NativeImageType());
        juce::Graphics sg (scaledBackground);
        sg.fillAll (palette.background);
        sg.addTransform (scale);
        sg.drawImageAt (backgroundCache, 0, 0);
    }

    // Drawn before the transform is added, because this image is already in window pixels;
    // everything after it is in design units.
    g.drawImageAt (scaledBackground, 0, 0);
    g.addTransform (scale);

    g.setColour (juce::Colours::white);
    g.setFont (mulishFont (15.0f, juce::Font::bold));
    g.drawText ("Orvane Vantrel", 14, 0, 200, 40, juce::Justification::centredLeft, true);

    if (const int latency = processorRef.totalLatency; latency > 0)
    {
        // Ends 118 units left of the M/S switch.
        g.setColour (palette.textDim);
        g.setFont (mulishFont (12.0f));
        // The width depends on the switch's position: with msToggle at x = 500 the box runs from
        // 150 to 382.
        g.drawText ("Latency " + juce::String (latency) + " samples", 150, 0, msToggle.getX() - 268, 40,
                    juce::Justification::centredRight, true);
    }

    const auto drawSectionPanel = [&] (int y, int h)
    {
        drawGlassPanel (g, juce::Rectangle<int> (6, y, W - 12, h).toFloat(), 14.0f, juce::Colour (0xff26262a), 0.62f);
    };

    // The panels span 40 to 132 and 138 to 196, enclosing the fader row and the plug-in row that
    // resized lays out.
    drawSectionPanel (40, 92);
    drawSectionPanel (138, 58);

    g.setColour (juce::Colours::white);
    g.setFont (mulishFont (13.0f, juce::Font::bold));

    for (int i = 0; i < 4; ++i)
        g.drawText (showsMidSide ? midSideCaptions[i] : leftRightCaptions[i], faderX (W, i), 50, 70, 34,
                    juce::Justification::centredLeft, true);

    g.setColour (palette.textDim);
    g.setFont (mulishFont (10.5f));
    g.drawText ("Plugin", 22, 145, 120, 14, juce::Justification::centredLeft, true);
    g.drawText ("Hosted as", 282, 145, 120, 14, juce::Justification::centredLeft, true);
    g.drawText ("Listen", 412, 145, 100, 14, juce::Justification::centredLeft, true);

    // This caption belongs to the instance tabs and disappears with them.
    if (midTab.isVisible())
        g.drawText ("Interface shown", midTab.getX() + 2, 145, 130, 14, juce::Justification::centredLeft, true);

    // Only the instance on show counts: its slot may be empty while the other one holds an editor.
    if (hostedEditors[(size_t) shownInstance] == nullptr)
    {
        const bool hasStatus = statusLine.isNotEmpty();
        // Any status except the exact text "Loading..." is coloured as a warning, so rewording
        // that text where it is set would turn it into one.
        g.setColour (hasStatus && statusLine != "Loading..." ? warningColour : palette.textDim);
        g.setFont (mulishFont (13.0f));

        const juce::String hint = showsMidSide
            ? "Choose a plugin. It processes Mid and Side in place of left and right."
            : "Choose a plugin. M/S is off: it processes left and right as they come.";

        g.drawFittedText (hasStatus ? statusLine : hint, juce::Rectangle<int> (20, 202, W - 40, 86),
                          juce::Justification::centred, 3, 0.0f);
    }
}
