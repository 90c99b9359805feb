#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace testsupport
{
    /** Fills a stereo buffer with two unrelated tones (left and right differ, so Mid and Side are
        both present), continuing from the given sample position of the stream. */
    void fillStereoTestSignal (juce::AudioBuffer<float>& buffer, juce::int64 firstSample, double sampleRate);

    /** The largest absolute difference between two buffers of the same shape over their first
        two channels; infinity when a sample is not finite or the shapes differ. */
    float maxStereoDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);
}
