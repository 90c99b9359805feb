#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** One hosted-instance position: the owned instance, the working buffer handed to its
    processBlock, and the channel counts of its main input and output buses. Movable, not
    copyable; destroying or emptying a slot deletes its instance. */
struct HostedSlot
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioBuffer<float> channelBuffer;
    int numIns = 0;
    int numOuts = 0;

    HostedSlot() = default;
    HostedSlot (HostedSlot&& other) noexcept { *this = std::move (other); }

    HostedSlot& operator= (HostedSlot&& other) noexcept
    {
        if (this != &other)
        {
            instance = std::move (other.instance);
            channelBuffer = std::move (other.channelBuffer);
            numIns = std::exchange (other.numIns, 0);
            numOuts = std::exchange (other.numOuts, 0);
            other.channelBuffer = juce::AudioBuffer<float>();
        }
        return *this;
    }

    HostedSlot (const HostedSlot&) = delete;
    HostedSlot& operator= (const HostedSlot&) = delete;

    void reset() { *this = HostedSlot(); }
};
