/*
 * Builds stereo test signals and plays them through a processor as a host would. The builders give
 * both channels the same length, which size() relies on by reading the left one alone. slice and
 * then return new signals, so a test can cut and join pieces without touching the original.
 */
#include "support/EngineDriver.h"

#include <algorithm>

namespace testsupport
{
    StereoSignal StereoSignal::constant (int numSamples, float l, float r)
    {
        return { std::vector<float> ((size_t) numSamples, l), std::vector<float> ((size_t) numSamples, r) };
    }

    StereoSignal StereoSignal::noise (int numSamples, int seed)
    {
        // Both channels draw in turn from one generator, so a seed always gives the same signal.
        // nextFloat stays below 1, which puts samples in [-1, 1): 0.75 becomes 0.5.
        juce::Random random (seed);
        auto s = silence (numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            s.left[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;
            s.right[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;
        }
        return s;
    }

    StereoSignal StereoSignal::impulse (int numSamples, int position, float l, float r)
    {
        auto s = silence (numSamples);
        s.left[(size_t) position] = l;
        s.right[(size_t) position] = r;
        return s;
    }

    StereoSignal StereoSignal::slice (int start, int end) const
    {
        return { { left.begin() + start, left.begin() + end }, { right.begin() + start, right.begin() + end } };
    }

    StereoSignal StereoSignal::then (const StereoSignal& next) const
    {
        auto joined = *this;
        joined.left.insert (joined.left.end(), next.left.begin(), next.left.end());
        joined.right.insert (joined.right.end(), next.right.begin(), next.right.end());
        return joined;
    }

    void setParameter (VantrelProcessor& processor, const char* parameterID, float plainValue)
    {
        auto* parameter = processor.apvts.getParameter (parameterID);
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    StereoSignal process (VantrelProcessor& processor, const StereoSignal& input, int hostBlockSize)
    {
        // processBlock works in place, so it runs on a copy.
        auto output = input;
        juce::MidiBuffer midi;

        for (int pos = 0; pos < output.size(); pos += hostBlockSize)
        {
            // 1000 samples in blocks of 512 run as 512 and then 488. hostBlockSize must be above
            // zero, or pos never advances.
            const int length = std::min (hostBlockSize, output.size() - pos);
            float* channels[] = { output.left.data() + pos, output.right.data() + pos };
            juce::AudioBuffer<float> block (channels, 2, length);
            processor.processBlock (block, midi);
        }

        return output;
    }
}
