#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The values of several of the framework's linear ramps over one chunk, computed in one pass.

    A linear ramp adds its step once per sample, so each ramp is a chain of dependent additions.
    Stepped one after the other, the chains cost their latency each; stepped side by side they
    overlap. The values are exactly those of n calls of getNextValue on each ramp (the same
    additions, in the same order, and the target itself as the last value), and each ramp is left
    where those calls would leave it. */
namespace rampblock
{
    static constexpr int maxRamps = 6;

    /** One ramp and where its n values go. */
    struct RampOutput
    {
        juce::SmoothedValue<float>* ramp;
        float* values;
    };

    /** Fills the values of up to maxRamps ramps for n samples and advances the ramps by n samples.
        Ramps that are not moving get their target n times. */
    void takeValues (const RampOutput* ramps, int count, int n) noexcept;

    /** The n values of one ramp, as takeValues gives them. */
    inline void takeValues (juce::SmoothedValue<float>& ramp, float* values, int n) noexcept
    {
        const RampOutput one { &ramp, values };
        takeValues (&one, 1, n);
    }
}
