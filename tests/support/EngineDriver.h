#pragma once

#include "processor/VantrelProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace testsupport
{
    /** Two channels of test audio. */
    struct StereoSignal
    {
        std::vector<float> left, right;

        int size() const { return (int) left.size(); }

        static StereoSignal constant (int numSamples, float l, float r);
        static StereoSignal silence (int numSamples) { return constant (numSamples, 0.0f, 0.0f); }
        static StereoSignal noise (int numSamples, int seed);
        static StereoSignal impulse (int numSamples, int position, float l, float r);

        /** Samples start to end (exclusive) of this signal. */
        StereoSignal slice (int start, int end) const;

        /** This signal followed by another one. */
        StereoSignal then (const StereoSignal& next) const;
    };

    /** Sets one of the processor's own parameters to a plain (not normalised) value, as a host would. */
    void setParameter (VantrelProcessor& processor, const char* parameterID, float plainValue);

    /** Runs the signal through processBlock in host blocks of the given size and returns the output. */
    StereoSignal process (VantrelProcessor& processor, const StereoSignal& input, int hostBlockSize);
}
