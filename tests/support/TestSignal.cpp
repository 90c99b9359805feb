/*
 * Generates a repeatable stereo signal and measures how far two buffers differ. Each sample
 * depends on its absolute position alone, so blocks filled one after another join without a seam.
 */
#include "support/TestSignal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace testsupport
{
    void fillStereoTestSignal (juce::AudioBuffer<float>& buffer, juce::int64 firstSample, double sampleRate)
    {
        const double twoPi = juce::MathConstants<double>::twoPi;

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double t = (double) (firstSample + i) / sampleRate;
            // At 44100 Hz this tone repeats every 100 samples, so sample 25 is its peak, 0.5.
            buffer.setSample (0, i, (float) (0.5 * std::sin (twoPi * 441.0 * t)));

            if (buffer.getNumChannels() > 1)
                buffer.setSample (1, i, (float) (0.3 * std::sin (twoPi * 1234.5 * t + 1.0) - 0.1 * std::cos (twoPi * 97.0 * t)));
        }
    }

    float maxStereoDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        constexpr float infinity = std::numeric_limits<float>::infinity();

        // Channel counts above two need not match, as just the first two are compared.
        if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() < 2 || b.getNumChannels() < 2)
            return infinity;

        float worst = 0.0f;

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < a.getNumSamples(); ++i)
            {
                const float x = a.getSample (ch, i), y = b.getSample (ch, i);

                // Without this check a NaN would go unnoticed: std::max (worst, NaN) returns
                // worst.
                if (! std::isfinite (x) || ! std::isfinite (y))
                    return infinity;

                worst = std::max (worst, std::abs (x - y));
            }
        }

        return worst;
    }
}
