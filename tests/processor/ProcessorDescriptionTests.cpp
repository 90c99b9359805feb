/*
 * Checks what a newly made processor tells its host: buses, accepted layouts, programs, MIDI
 * abilities, bypass parameter, latency and timer. Each test builds its own processor, so no state
 * passes between them, and nothing here loads a plug-in or processes audio. The layout test asks
 * the processor directly, then through the framework's check, and finally tries to apply the
 * layout.
 */
#include "processor/VantrelProcessor.h"
#include "support/BusLayouts.h"

#include <gtest/gtest.h>

using testsupport::layoutOf;
using Set = juce::AudioChannelSet;

TEST (ProcessorDescription, OneStereoInputAndOneStereoOutputBus)
{
    VantrelProcessor processor;

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);

    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

// Acceptance depends on the exact channel set and not only on the number of channels: two discrete
// channels are refused although they number the same as stereo.
TEST (ProcessorDescription, AcceptsOnlyStereoToStereo)
{
    const auto disabled = Set::disabled();

    const struct { const char* what; Set input, output; bool accepted; } cases[] = {
        { "stereo to stereo", Set::stereo(), Set::stereo(), true },
        { "mono to stereo", Set::mono(), Set::stereo(), false },
        { "stereo to mono", Set::stereo(), Set::mono(), false },
        { "mono to mono", Set::mono(), Set::mono(), false },
        { "disabled input", disabled, Set::stereo(), false },
        { "disabled output", Set::stereo(), disabled, false },
        { "5.1 input", Set::create5point1(), Set::stereo(), false },
        { "5.1 output", Set::stereo(), Set::create5point1(), false },
        { "5.1 to 5.1", Set::create5point1(), Set::create5point1(), false },
        { "quadraphonic to stereo", Set::quadraphonic(), Set::stereo(), false },
        { "discrete 2 to stereo", Set::discreteChannels (2), Set::stereo(), false },
    };

    for (const auto& c : cases)
    {
        // A new processor for each row, so a layout applied in one row cannot affect the next.
        VantrelProcessor processor;
        const auto layout = layoutOf (c.input, c.output);

        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted) << c.what;
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.what;

        // What a host's wrapper does when it asks for a layout: a refused one changes nothing.
        EXPECT_EQ (processor.setBusesLayout (layout), c.accepted) << c.what;
        // Holds for the accepted row too, since the one accepted layout is the one the processor
        // starts with.
        EXPECT_EQ (processor.getBusesLayout(), layoutOf (Set::stereo(), Set::stereo())) << c.what;
    }
}

TEST (ProcessorDescription, LooksOnlyAtTheMainBuses)
{
    VantrelProcessor processor;
    auto layout = layoutOf (Set::stereo(), Set::stereo());
    // Asked directly, because the framework's own check also compares the number of buses and
    // would refuse this layout before the processor's rule saw it.
    layout.inputBuses.add (Set::mono());

    EXPECT_TRUE (processor.isBusesLayoutSupported (layout));
}

TEST (ProcessorDescription, AnEffectWithoutMidiWithOneProgramAndAnEditor)
{
    VantrelProcessor processor;

    EXPECT_EQ (processor.getName(), "Orvane Vantrel");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_FALSE (processor.supportsMPE());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_TRUE (processor.hasEditor());

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // An index outside the single program still gets the same name, so a host that asks for 7 or
    // -1 receives a usable answer.
    for (int index : { 0, 7, -1 })
        EXPECT_EQ (processor.getProgramName (index), "Default") << "index " << index;

    // Selecting and renaming programs have no effect: the index stays 0 and the name stays as it
    // was.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Mine");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
}

TEST (ProcessorDescription, BypassParameterIsTheOwnBypass)
{
    VantrelProcessor processor;
    // The cast gives null if the parameter is missing or of another kind, and the assertion below
    // stops the test before the pointer is used.
    auto* bypass = dynamic_cast<juce::RangedAudioParameter*> (processor.getBypassParameter());

    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->paramID, "bypass");
    // Compares addresses: the host's bypass and the processor's own are one object, so they cannot
    // hold different values.
    EXPECT_EQ (bypass, processor.apvts.getParameter ("bypass"));
}

TEST (ProcessorDescription, FreshProcessorHostsNothingAndCanHostVst3)
{
    VantrelProcessor processor;

    EXPECT_EQ (processor.slotCount, 0);
    EXPECT_FALSE (processor.pluginSet);
    EXPECT_EQ (processor.mode, Stereo);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.apvts.state.getType().toString(), "PARAMS");

    ASSERT_EQ (processor.formatManager.getNumFormats(), 1);
    EXPECT_EQ (processor.formatManager.getFormat (0)->getName(), "VST3");

    EXPECT_TRUE (processor.isTimerRunning());
    // The interval is in milliseconds, so the timer is due about ten times a second from
    // construction on.
    EXPECT_EQ (processor.getTimerInterval(), 100);
}
