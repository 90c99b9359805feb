// libFuzzer target: any bytes a project file may hold, given to setStateInformation, must leave a
// working processor behind: no crash, no hang, finite audio, and a state that can be saved again.
#include "processor/VantrelProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace juce
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    constexpr int blockSize = 64;
    VantrelProcessor* processor = nullptr;

    void deliverPendingMessages()
    {
        for (int i = 0; i < 100 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Initialised for the whole run and never shut down: libFuzzer leaves through exit(), after
    // the framework's own static objects may already be gone. One processor serves every input,
    // as one plug-in instance in a host may be given many states.
    juce::initialiseJuce_GUI();
    processor = new VantrelProcessor();
    processor->prepareToPlay (48000.0, blockSize);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    processor->setStateInformation (data, (int) size);

    // Restores that name a format creating asynchronously finish through posted messages.
    deliverPendingMessages();

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 1, -1.0f);
    processor->processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                std::abort();

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    return 0;
}
