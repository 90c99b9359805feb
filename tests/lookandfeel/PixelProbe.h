#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Offscreen drawing and pixel reading for the look-and-feel tests. Images are ARGB and start
// fully transparent, so a probe reads exactly what was drawn.
namespace probe
{
    /** Draws into a cleared width x height image; with a magnification every unit of the drawing
        becomes that many pixels, so thin strokes and glyph stems cover whole pixels. */
    inline juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& draw,
                               int magnification = 1)
    {
        juce::Image image (juce::Image::ARGB, width * magnification, height * magnification, true,
                           juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) magnification));
        draw (g);
        return image;
    }

    /** Paints a component and its children as the framework would on screen. */
    inline juce::Image renderComponent (juce::Component& c, int magnification = 1)
    {
        return render (c.getWidth(), c.getHeight(), [&] (juce::Graphics& g) { c.paintEntireComponent (g, false); },
                       magnification);
    }

    /** The straight (unpremultiplied) colour of a pixel. */
    inline juce::Colour at (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y);
    }

    /** The straight colour of the pixel that holds a point of a magnified drawing. */
    inline juce::Colour atPoint (const juce::Image& image, juce::Point<float> unitPoint, int magnification)
    {
        return at (image, (int) std::floor (unitPoint.x * (float) magnification), (int) std::floor (unitPoint.y * (float) magnification));
    }

    /** The pixel's colour premultiplied, as it is stored: two drawings that store the same value
        compare equal here even when the straight colour of a faint pixel is ambiguous. */
    inline juce::PixelARGB storedAt (const juce::Image& image, int x, int y)
    {
        jassert (image.getFormat() == juce::Image::ARGB);
        const juce::Image::BitmapData pixels (const_cast<juce::Image&> (image), x, y, 1, 1, juce::Image::BitmapData::readOnly);
        return *reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (0, 0));
    }

    /** Compares colours as they are stored, premultiplied: reading back the straight colour of
        a translucent pixel rounds it a second time. */
    inline bool near (juce::Colour a, juce::Colour b, int tolerance)
    {
        const auto pa = a.getPixelARGB(), pb = b.getPixelARGB();
        return std::abs (pa.getAlpha() - pb.getAlpha()) <= tolerance
            && std::abs (pa.getRed() - pb.getRed()) <= tolerance
            && std::abs (pa.getGreen() - pb.getGreen()) <= tolerance
            && std::abs (pa.getBlue() - pb.getBlue()) <= tolerance;
    }

    inline juce::String hex (juce::Colour c)    { return "0x" + juce::String::toHexString ((int) c.getARGB()).paddedLeft ('0', 8); }

    /** gtest check of a pixel against a colour, within a tolerance per stored channel. */
    inline ::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected,
                                               int tolerance = 0)
    {
        const auto stored = storedAt (image, x, y);
        const auto wanted = expected.getPixelARGB();
        bool matches = true;

        for (auto d : { stored.getAlpha() - wanted.getAlpha(), stored.getRed() - wanted.getRed(),
                        stored.getGreen() - wanted.getGreen(), stored.getBlue() - wanted.getBlue() })
            matches = matches && std::abs (d) <= tolerance;

        if (matches)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << hex (at (image, x, y))
                                             << ", expected " << hex (expected) << " +-" << tolerance << " (premultiplied)";
    }

    /** The most opaque pixel of a region: on a transparent background, where solid ink covers
        whole pixels, its colour is the ink's colour. */
    inline juce::Colour strongestPixel (const juce::Image& image, juce::Rectangle<int> region)
    {
        juce::Colour best = juce::Colours::transparentBlack;
        region = region.getIntersection (image.getBounds());

        for (int y = region.getY(); y < region.getBottom(); ++y)
            for (int x = region.getX(); x < region.getRight(); ++x)
                if (auto c = at (image, x, y); c.getAlpha() > best.getAlpha())
                    best = c;

        return best;
    }

    /** The bounds of all pixels that differ from the given colour, or empty. */
    inline juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> region,
                                           juce::Colour background = juce::Colours::transparentBlack,
                                           int threshold = 8)
    {
        int x0 = std::numeric_limits<int>::max(), y0 = x0, x1 = std::numeric_limits<int>::min(), y1 = x1;
        region = region.getIntersection (image.getBounds());

        for (int y = region.getY(); y < region.getBottom(); ++y)
            for (int x = region.getX(); x < region.getRight(); ++x)
                if (! near (at (image, x, y), background, threshold))
                {
                    x0 = juce::jmin (x0, x); x1 = juce::jmax (x1, x);
                    y0 = juce::jmin (y0, y); y1 = juce::jmax (y1, y);
                }

        if (x1 < x0)
            return {};

        return { x0, y0, x1 - x0 + 1, y1 - y0 + 1 };
    }

    /** The bounds of all pixels at least as opaque as minAlpha, or empty: text over faint glass. */
    inline juce::Rectangle<int> opaqueBounds (const juce::Image& image, juce::Rectangle<int> region, int minAlpha)
    {
        juce::RectangleList<int> found;
        region = region.getIntersection (image.getBounds());

        for (int y = region.getY(); y < region.getBottom(); ++y)
            for (int x = region.getX(); x < region.getRight(); ++x)
                if (at (image, x, y).getAlpha() >= minAlpha)
                    found.addWithoutMerging ({ x, y, 1, 1 });

        return found.getBounds();
    }

    /** Whether the font family is installed, so that metric-dependent checks can be skipped. */
    inline bool hasTypeface (const juce::String& family)
    {
        return juce::Font::findAllTypefaceNames().contains (family);
    }
}
