// The checks of a host's plug-in validation that apply to the plug-in, run on the built bundle:
// parameter ranges and texts, bus arrangements, processing at many block sizes and rates,
// activation cycles, several instances and the state round trip.
#include "processor/VantrelProcessor.h"
#include "support/BusLayouts.h"
#include "support/Vst3BundleFixture.h"

#include <cmath>
#include <set>

using testsupport::Vst3BundleTest;
using testsupport::layoutOf;

namespace
{
    using Set = juce::AudioChannelSet;

    // Takes the values in parameter order, so entry i of two instances belongs to the same
    // parameter and the lists can be compared by index.
    std::vector<float> valuesOf (juce::AudioProcessor& processor)
    {
        std::vector<float> values;

        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());

        return values;
    }
}

TEST_F (Vst3BundleTest, ParameterIdsAreUniqueAndValuesLieInTheUnitRange)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    std::set<juce::String> ids;
    int bypassCount = 0;

    for (auto* parameter : instance->getParameters())
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
        ASSERT_NE (hosted, nullptr);
        SCOPED_TRACE (hosted->getName (128).toStdString());

        // insert reports false in second when the ID is already in the set, which is how a
        // duplicate shows. Two parameters with one ID could not be told apart by a host.
        EXPECT_TRUE (ids.insert (hosted->getParameterID()).second) << "duplicate ID " << hosted->getParameterID();
        EXPECT_GE (parameter->getValue(), 0.0f);
        EXPECT_LE (parameter->getValue(), 1.0f);
        EXPECT_GE (parameter->getDefaultValue(), 0.0f);
        EXPECT_LE (parameter->getDefaultValue(), 1.0f);

        if (parameter == instance->getBypassParameter())
            ++bypassCount;
    }

    // Counting inside the loop proves that the bypass parameter is one of the listed parameters
    // and appears there once; a null pointer from getBypassParameter would leave the count at 0.
    EXPECT_EQ (bypassCount, 1);
}

TEST_F (Vst3BundleTest, EveryParameterTextReadsBackToTheSameText)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    const auto& parameters = instance->getParameters();

    for (int index = 0; index < parameters.size(); ++index)
    {
        auto* parameter = parameters[index];

        // The marker holds no value to type; of the 256 proxies (unbound here, all alike) the
        // first and last of each slot stand for the rest.
        if (! parameter->isAutomatable())
            continue;

        // Indexes 9 to 132 and 137 to 260 are passed over, 248 in all, so 7, 8, 133 to 136 and
        // those from 261 on are still tried. The numbers rest on the seven own parameters coming
        // first and must move if one is added.
        if ((index > 8 && index < 133) || (index > 136 && index < 261))
            continue;

        // The default goes in separately because it need not fall on the grid of fortieths: 0.6932
        // lies between 27/40 and 28/40.
        std::vector<float> values { parameter->getDefaultValue() };

        for (int k = 0; k <= 40; ++k)
            values.push_back ((float) k / 40.0f);

        for (float value : values)
        {
            // Texts are compared after the round trip, not values, since many values share one
            // text. A switch with two steps, for instance, has only two texts for all 41 grid
            // values.
            const auto text = parameter->getText (value, 128);
            const float readBack = parameter->getValueForText (text);

            ASSERT_FALSE (text.isEmpty()) << parameter->getName (128) << " at " << value;
            ASSERT_GE (readBack, 0.0f) << parameter->getName (128) << " \"" << text << "\"";
            ASSERT_LE (readBack, 1.0f) << parameter->getName (128) << " \"" << text << "\"";
            ASSERT_EQ (parameter->getText (readBack, 128), text) << parameter->getName (128) << " at " << value;
        }
    }
}

TEST_F (Vst3BundleTest, OffersOnlyTheStereoArrangement)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    // Only the first row may succeed. The others change one side or both, so a check that looked
    // at just the input or just the output would let one of them through.
    const struct { const char* what; Set input, output; bool accepted; } cases[] = {
        { "stereo to stereo", Set::stereo(), Set::stereo(), true },
        { "mono to mono", Set::mono(), Set::mono(), false },
        { "mono to stereo", Set::mono(), Set::stereo(), false },
        { "stereo to mono", Set::stereo(), Set::mono(), false },
        { "5.1 to 5.1", Set::create5point1(), Set::create5point1(), false },
        { "stereo to 5.1", Set::stereo(), Set::create5point1(), false },
        { "5.1 to stereo", Set::create5point1(), Set::stereo(), false },
    };

    for (const auto& c : cases)
    {
        const auto layout = layoutOf (c.input, c.output);
        // Asking and setting must agree, and a refused layout must leave the current one alone.
        // The instance is reused for each row, so a layout that slipped through would also disturb
        // the rows after it.
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), c.accepted) << c.what;
        EXPECT_EQ (instance->setBusesLayout (layout), c.accepted) << c.what;
        EXPECT_EQ (instance->getBusesLayout(), layoutOf (Set::stereo(), Set::stereo())) << c.what;
    }

    // After all those questions the plug-in still runs in stereo.
    instance->prepareToPlay (48000.0, 256);
    juce::int64 position = 0;
    EXPECT_LT (processTestSignal (*instance, 48000.0, 256, 4, position), 1.0e-6f);
    instance->releaseResources();
}

TEST_F (Vst3BundleTest, KeepsRunningWhenTheHostDisablesAMainBus)
{
    // A VST3 host may switch buses off as it likes; the framework's wrapper accepts that and
    // feeds the processor silence in place of a disabled input, or drops a disabled output.
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    for (const auto& layout : { layoutOf (Set::disabled(), Set::stereo()), layoutOf (Set::stereo(), Set::disabled()),
                                layoutOf (Set::disabled(), Set::disabled()) })
    {
        // The result is not checked: whether the layout is taken or refused, the instance has to
        // prepare, process and release.
        instance->setBusesLayout (layout);
        instance->prepareToPlay (44100.0, 256);

        // The buffer keeps two channels in each layout, including those with a disabled bus, so
        // the loop below can read both.
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        testsupport::fillStereoTestSignal (buffer, 0, 44100.0);
        instance->processBlock (buffer, midi);

        // Only NaN and infinity are ruled out here; what the samples should be depends on the
        // disabled bus and is left open.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));

        instance->releaseResources();
    }

    // Both buses must come back before the comparison with the input below can hold.
    ASSERT_TRUE (instance->setBusesLayout (layoutOf (Set::stereo(), Set::stereo())));
    instance->prepareToPlay (44100.0, 256);
    juce::int64 position = 0;
    EXPECT_LT (processTestSignal (*instance, 44100.0, 256, 4, position), 1.0e-6f);
    instance->releaseResources();
}

TEST_F (Vst3BundleTest, ProcessesEveryBlockSizeAndRate)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    // With "Side in" at -6 dB the output differs from the input, so a block that the plug-in
    // skipped or processed wrongly shows. One block delivers the change; every preparation
    // after it starts at the new gain without a ramp.
    auto* sideIn = instance->getParameters()[1];
    sideIn->setValue (sideIn->getValueForText ("-6 dB"));
    instance->prepareToPlay (44100.0, 512);
    juce::int64 position = 0;
    processTestSignal (*instance, 44100.0, 512, 1, position);
    instance->releaseResources();

    // Mid keeps a gain of 1 and Side gets about 0.501. An input of (1, -1) is all Side, so it
    // should leave as about (0.501, -0.501).
    const auto expected = midSideGains (1.0f, juce::Decibels::decibelsToGain (-6.0f));

    // The 35 combinations run on one instance, so each preparation must also clear away what the
    // previous rate and block size left behind.
    for (double sampleRate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (int maxBlock : { 1, 7, 64, 333, 512, 1000, 4096 })
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, blocks of " + juce::String (maxBlock));
            instance->prepareToPlay (sampleRate, maxBlock);

            position = 0;
            // Three blocks of one sample would test next to nothing, so that size gets 300 blocks.
            // The other sizes run from 21 samples (3 x 7) to 12288 (3 x 4096).
            float worst = processTestSignal (*instance, sampleRate, maxBlock, maxBlock == 1 ? 300 : 3, position, expected);

            // Hosts may send shorter blocks than they prepared for, in any order.
            for (int size : { maxBlock / 2 + 1, 1, maxBlock, maxBlock / 3 + 1 })
                worst = std::max (worst, processTestSignal (*instance, sampleRate, size, 1, position, expected));

            EXPECT_LT (worst, 1.0e-6f);
            instance->releaseResources();
        }
    }
}

TEST_F (Vst3BundleTest, OfflineProcessingPassesAudioThrough)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    // VST3 passes the offline mode along with the processing setup, so it has to be set before
    // prepareToPlay.
    instance->setNonRealtime (true);
    instance->prepareToPlay (44100.0, 1024);
    juce::int64 position = 0;
    EXPECT_LT (processTestSignal (*instance, 44100.0, 1024, 4, position), 1.0e-6f);
    instance->releaseResources();
}

TEST_F (Vst3BundleTest, SurvivesRepeatedActivation)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    juce::int64 position = 0;

    for (int cycle = 0; cycle < 5; ++cycle)
    {
        // The size doubles with each cycle: 128, 256, 512, 1024, 2048. Buffers left at the size of
        // an earlier activation would be too small for the next one.
        const int blockSize = 128 << cycle;
        instance->prepareToPlay (44100.0, blockSize);
        EXPECT_LT (processTestSignal (*instance, 44100.0, blockSize, 2, position), 1.0e-6f) << "cycle " << cycle;
        instance->releaseResources();
    }

    // Some hosts prepare again without releasing first, or release twice.
    instance->prepareToPlay (44100.0, 256);
    // The later preparation must win: the blocks that follow have 512 samples, twice what the
    // first one announced.
    instance->prepareToPlay (48000.0, 512);
    EXPECT_LT (processTestSignal (*instance, 48000.0, 512, 2, position), 1.0e-6f);
    instance->releaseResources();
    instance->releaseResources();
}

TEST_F (Vst3BundleTest, SeveralInstancesRunSideBySide)
{
    // Both instances live in one process and use the same loaded module, so anything kept in
    // static data would be shared between them.
    auto first = createInstance();
    auto second = createInstance();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    first->prepareToPlay (44100.0, 512);
    second->prepareToPlay (44100.0, 512);

    // A change on one instance stays on that instance.
    first->getParameters()[4]->setValue (1.0f);

    juce::int64 firstPosition = 0, secondPosition = 0;
    // Listening to Side removes Mid from the first instance, so its output must differ clearly
    // from the input. The four blocks hold 2048 samples, well past the 882 of the ramp.
    EXPECT_GT (processTestSignal (*first, 44100.0, 512, 4, firstPosition), 1.0e-2f);
    EXPECT_LT (processTestSignal (*second, 44100.0, 512, 4, secondPosition), 1.0e-6f);

    first->releaseResources();
    second->releaseResources();
    // The first instance is destroyed while the second stays in use. Cleaning up must not take
    // away anything the survivor still needs, which the lines below check by preparing and running
    // it again.
    first.reset();

    EXPECT_NEAR (second->getParameters()[4]->getValue(), 0.0f, 1.0e-6f);
    second->prepareToPlay (44100.0, 512);
    EXPECT_LT (processTestSignal (*second, 44100.0, 512, 2, secondPosition), 1.0e-6f);
    second->releaseResources();
}

TEST_F (Vst3BundleTest, StateRoundTripRestoresTheParameters)
{
    auto original = createInstance();
    ASSERT_NE (original, nullptr);

    const auto& parameters = original->getParameters();
    ASSERT_GE (parameters.size(), 7);
    // Five of the parameters are moved away from their defaults; a restore that did nothing would
    // leave them at the defaults and fail the comparison.
    parameters[0]->setValue (parameters[0]->getValueForText ("-6 dB"));
    parameters[3]->setValue (parameters[3]->getValueForText ("+3 dB"));
    parameters[4]->setValue (0.5f);
    parameters[5]->setValue (1.0f);
    parameters[6]->setValue (0.0f);

    // Saving and restoring, with and without audio running, must never fail or crash.
    juce::MemoryBlock state;
    // Taken before any preparation or audio, so the state must already contain values that were
    // only just set.
    original->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    original->prepareToPlay (44100.0, 512);
    juce::MemoryBlock whilePlaying;
    original->getStateInformation (whilePlaying);
    // The state being loaded holds the instance's own values, so they should not change, and the
    // original can still serve as the reference further down.
    original->setStateInformation (state.getData(), (int) state.getSize());
    original->releaseResources();

    // A new instance starts at the defaults, so matching values can only have come from the saved
    // state.
    auto restored = createInstance();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());

    const auto restoredValues = valuesOf (*restored), originalValues = valuesOf (*original);
    ASSERT_EQ (restoredValues.size(), originalValues.size());

    for (size_t i = 0; i < originalValues.size(); ++i)
        EXPECT_NEAR (restoredValues[i], originalValues[i], 1.0e-6f) << "parameter " << i;

    // These texts are fixed and do not depend on the original, so they also catch the case where
    // both instances lost the same setting.
    EXPECT_EQ (restored->getParameters()[0]->getCurrentValueAsText(), "-6 dB");
    EXPECT_EQ (restored->getParameters()[4]->getCurrentValueAsText(), "Mid");
}
