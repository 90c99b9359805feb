/*
 * Shrinks a picture and softens it on the CPU in plain float arithmetic. The free function at the
 * end scales the source down, then drives one GlassBlur through read, blur and write, in that
 * order: read loads the float buffer, blur averages it, and write turns it back into an image. Two
 * equal buffers carry the data, and each pass reads one, fills the other and swaps them, so the
 * newest result is in working whenever a pass ends.
 */
#include "lookandfeel/GlassBlur.h"

#include <vector>

namespace
{
    /** One blur: the quarter-size picture as straight RGBA floats, blurred in place. */
    class GlassBlur
    {
    public:
        GlassBlur (int widthToUse, int heightToUse)
            : width (widthToUse), height (heightToUse),
              working ((size_t) width * (size_t) height * 4, 0.0f),
              scratch (working.size(), 0.0f)
        {
        }

        void read (const juce::Image& image)
        {
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    const auto colour = pixels.getPixelColour (x, y);
                    auto* v = valueAt (working, x, y);
                    // Channels go from 0..255 to 0..1, the range that fromFloatRGBA takes in
                    // write().
                    v[0] = colour.getRed() / 255.0f;
                    v[1] = colour.getGreen() / 255.0f;
                    v[2] = colour.getBlue() / 255.0f;
                    v[3] = colour.getAlpha() / 255.0f;
                }
        }

        void blur()
        {
            // A row pass and a column pass together average over a square, at far less cost than
            // summing the square. Repeating box blurs brings the result close to a Gaussian,
            // without the blocky look of one pass. Three rounds of radius 9 reach 27 small pixels,
            // about 108 in the source.
            for (int round = 0; round < 3; ++round)
            {
                boxBlurPass (true);
                boxBlurPass (false);
            }
        }

        juce::Image write() const
        {
            // The image isn't cleared first (the false argument), since the loops below set each
            // pixel.
            juce::Image result (juce::Image::ARGB, width, height, false);
            const juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    const auto* v = valueAt (working, x, y);
                    pixels.setPixelColour (x, y, juce::Colour::fromFloatRGBA (v[0], v[1], v[2], v[3]));
                }

            return result;
        }

    private:
        static constexpr int radius = 9;

        float* valueAt (std::vector<float>& buffer, int x, int y) const
        {
            // Rows are packed with four floats per pixel: at width 10, pixel (3, 2) starts at (2 *
            // 10 + 3) * 4 = 92.
            return buffer.data() + ((size_t) y * (size_t) width + (size_t) x) * 4;
        }

        const float* valueAt (const std::vector<float>& buffer, int x, int y) const
        {
            return buffer.data() + ((size_t) y * (size_t) width + (size_t) x) * 4;
        }

        // Every output is a fresh mean of 2 * radius + 1 samples; beyond the ends of a line its
        // edge sample is repeated, so a uniform picture keeps its colour up to the border.
        void boxBlurPass (bool horizontal)
        {
            const auto lines = horizontal ? height : width;
            const auto length = horizontal ? width : height;
            const auto count = (float) (2 * radius + 1);

            for (int line = 0; line < lines; ++line)
            {
                for (int i = 0; i < length; ++i)
                {
                    float sum[4] = { 0.0f, 0.0f, 0.0f, 0.0f };

                    for (int k = i - radius; k <= i + radius; ++k)
                    {
                        // For i = 2 the window runs from -7 to 11, and the seven positions below 0
                        // all read sample 0.
                        const auto at = juce::jlimit (0, length - 1, k);
                        const auto* v = horizontal ? valueAt (working, at, line) : valueAt (working, line, at);

                        for (int c = 0; c < 4; ++c)
                            sum[c] += v[c];
                    }

                    auto* out = horizontal ? valueAt (scratch, i, line) : valueAt (scratch, line, i);

                    for (int c = 0; c < 4; ++c)
                        out[c] = sum[c] / count;
                }
            }

            // A pass can't write into its own input, as later means would then take in samples
            // already blurred. Swapping the vectors exchanges their storage without copying
            // pixels.
            std::swap (working, scratch);
        }

        // Declaration order matters: working is sized from width and height, and scratch from
        // working.
        int width, height;
        std::vector<float> working, scratch;
    };
}

juce::Image blurImageForGlass (const juce::Image& source)
{
    if (source.isNull())
        return {};

    // Integer division rounds down, so 803 becomes 200, and 3 would become 0 without the lower
    // limit.
    const auto width = juce::jmax (1, source.getWidth() / 4);
    const auto height = juce::jmax (1, source.getHeight() / 4);

    const auto small = source.rescaled (width, height, juce::Graphics::mediumResamplingQuality)
                             .convertedToFormat (juce::Image::ARGB);

    GlassBlur blur (width, height);
    blur.read (small);
    blur.blur();
    return blur.write();
}
