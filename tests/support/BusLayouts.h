#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Bus arrangements as tests write them (the buses test instances are made with are
// PassThroughInstance::busesOf).
namespace testsupport
{
    /** One main input bus and one main output bus, as a host proposes an arrangement. */
    inline juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& input,
                                                       const juce::AudioChannelSet& output)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (input);
        layout.outputBuses.add (output);
        return layout;
    }
}
