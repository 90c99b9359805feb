// A hosted VST3 instance must always run prepared for the block size it is given, whatever the
// order in which the host prepares, releases and the user loads.
#include "processor/VantrelProcessor.h"
#include "support/FixturePlugins.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
    void fillRamp (juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, (float) ((i % 97) - 48) / 64.0f * (ch == 0 ? 1.0f : -0.5f));
    }
}

TEST (HostedPreparation, LoadWhileReleasedThenPrepareForALargerBlock)
{
    VantrelProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    processor.releaseResources();

    processor.loadPlugin (testsupport::fixtureDescription ("Stereo"), Stereo, {}, {}, true);
    ASSERT_EQ (processor.slotCount, 1) << processor.getStatusText();

    processor.prepareToPlay (48000.0, 4096);

    juce::AudioBuffer<float> buffer (2, 4096), input (2, 4096);
    fillRamp (input);
    buffer.makeCopyOf (input);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    // The fixture passes audio through unchanged at its defaults: the whole block must come back.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4096; ++i)
            ASSERT_NEAR (buffer.getSample (ch, i), input.getSample (ch, i), 1.0e-5f) << "channel " << ch << " sample " << i;
}
