#pragma once

#include "processor/HostingMode.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The channel layout a hosted instance is given before it goes live: main buses that suit the
    hosting mode, offered in the mode's order of preference, first with every other bus disabled
    and then with the other buses left as they were. Works on any juce::AudioProcessor, so a
    test's fake instance can drive it. */
namespace instancelayout
{
    /** What the instance ended with. */
    struct Negotiated
    {
        bool layoutTaken = false; ///< the instance took one of the mode's layouts
        int numIns = 0;           ///< channels of its main input bus then (0 without one)
        int numOuts = 0;          ///< channels of its main output bus then (0 without one)
        juce::String error;       ///< empty when the layout suits the mode (see LoadingErrors.h)

        bool suits() const noexcept { return error.isEmpty(); }
    };

    /** Offers the instance the mode's main-bus layouts until it takes one, Stereo (2, 2) only,
        Dual mono (1, 1), then (1, 2), then (2, 2), and reads back the channel counts of its main
        buses. Message thread (a hosted instance may take the message manager's lock). */
    Negotiated negotiate (juce::AudioProcessor& instance, HostingMode mode);

    /** Offers the instance main buses of the given channel counts, first with every other bus
        disabled, then with the other buses left as they were. False when it takes neither, or has
        no input or no output bus. */
    bool trySetMainBusLayout (juce::AudioProcessor& instance, int numIns, int numOuts);
}
