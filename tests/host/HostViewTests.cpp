// The proxies as a VST3 host sees them: the built bundle loaded in this process, a fixture loaded
// inside it the way a host restores a project (the component's state), values and latency going
// through both plug-in boundaries, and the names that reach the host once it has settled.
#include "fixtures/FixtureParameters.h"
#include "support/FixturePlugins.h"
#include "support/HostingProbes.h"
#include "support/MessagePump.h"
#include "support/Vst3BundleFixture.h"
#include "support/Vst3Host.h"

#include <gtest/gtest.h>

namespace
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;
    constexpr int firstProxyIndex = 7;
    constexpr int markerIndex = 263;

    juce::String proxyID (int slot, int index)
    {
        return juce::String (slot == 0 ? "a" : "b") + juce::String (index + 1).paddedLeft ('0', 3);
    }

    /** The plug-in's saved state naming a hosted plug-in, as the plug-in itself writes it. */
    juce::MemoryBlock vantrelState (const juce::PluginDescription& hosted, int mode,
                                    const juce::MemoryBlock& state0 = {})
    {
        juce::XmlElement root ("VANTREL");
        root.setAttribute ("version", 1);
        root.setAttribute ("mode", mode);
        root.addChildElement (hosted.createXml().release());

        if (state0.getSize() > 0)
        {
            auto* state = root.createNewChildElement ("STATE");
            state->setAttribute ("slot", 0);
            state->addTextElement (state0.toBase64Encoding());
        }

        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (root, block);
        return block;
    }

    class HostView : public testsupport::Vst3BundleTest
    {
    protected:
        void SetUp() override
        {
            Vst3BundleTest::SetUp();
            instance = createInstance (sampleRate, blockSize);
            ASSERT_NE (instance, nullptr);
            instance->prepareToPlay (sampleRate, blockSize);
            instance->addListener (&events);
        }

        void TearDown() override
        {
            if (instance != nullptr)
            {
                instance->removeListener (&events);
                instance->releaseResources();
            }
        }

        juce::AudioProcessorParameter& parameter (int index) { return *instance->getParameters()[index]; }
        juce::AudioProcessorParameter& proxy (int slot, int index) { return parameter (firstProxyIndex + slot * 128 + index); }

        /** Processes one block of the test signal; returns the input and the output. */
        std::pair<juce::AudioBuffer<float>, juce::AudioBuffer<float>> processSignal()
        {
            juce::AudioBuffer<float> input (2, blockSize), output (2, blockSize);
            testsupport::fillStereoTestSignal (input, position, sampleRate);
            position += blockSize;
            output.makeCopyOf (input);
            juce::MidiBuffer midi;
            instance->processBlock (output, midi);
            return { input, output };
        }

        /** Runs audio and messages, as a playing host does, until the condition holds. */
        bool runUntil (const std::function<bool()>& condition, int timeoutMs)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

            while (! condition())
            {
                if (juce::Time::getMillisecondCounter() > end)
                    return false;

                processSignal();
                testsupport::pumpMessagesFor (10);
            }

            return true;
        }

        /** Restores a state naming the fixture and waits, playing, until the host is told the
            new names; returns the milliseconds from the restore to the names. */
        juce::uint32 loadFixtureAndWaitForNames (const char* personality, int mode, const juce::String& expectedFirstName,
                                                 const juce::MemoryBlock& fixtureState = {})
        {
            const auto restoredAt = juce::Time::getMillisecondCounter();
            testsupport::restoreComponentState (*instance, vantrelState (testsupport::fixtureDescription (personality), mode, fixtureState));
            const int announcementsAtRestore = events.parameterInfoChanges;

            const bool named = runUntil ([&] { return proxy (0, 0).getName (128) == expectedFirstName; }, 20000);
            EXPECT_TRUE (named) << "a001 still reads \"" << proxy (0, 0).getName (128) << "\"";
            const auto elapsed = juce::Time::getMillisecondCounter() - restoredAt;

            // The plug-in updates the names it reports before it tells the host, whose hosting
            // passes that on with its next message.
            EXPECT_TRUE (testsupport::pumpUntil ([&] { return events.parameterInfoChanges > announcementsAtRestore; }))
                << "names changed without telling the host";
            return elapsed;
        }

        std::unique_ptr<juce::AudioPluginInstance> instance;
        testsupport::ProcessorEvents events;
        juce::int64 position = 0;
    };
}

TEST_F (HostView, ProxiesAndMarkerHaveFixedIdsAndDefaultNames)
{
    const auto& parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), 264);

    for (int slot = 0; slot < 2; ++slot)
    {
        for (int index = 0; index < 128; ++index)
        {
            auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (&proxy (slot, index));
            ASSERT_NE (p, nullptr);
            const auto id = proxyID (slot, index);
            ASSERT_EQ (p->getParameterID(), juce::String (testsupport::vst3ParamIdFor (id))) << id;
            ASSERT_EQ (p->getName (128), (slot == 0 ? "Mid " : "Side ") + juce::String (index + 1)) << id;
            ASSERT_TRUE (p->isAutomatable()) << id;
            ASSERT_EQ (p->getText (0.5f, 128), "0.50") << id;
        }
    }

    auto* marker = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[markerIndex]);
    ASSERT_NE (marker, nullptr);
    EXPECT_EQ (marker->getParameterID(), juce::String (testsupport::vst3ParamIdFor ("names_marker")));
    EXPECT_EQ (marker->getName (128), "(slot names)");
    EXPECT_FALSE (marker->isAutomatable());
}

// After a restore that loads a plug-in, the host is told the new names only once it has settled:
// no sooner than 1 s after the restore, and while audio runs.
TEST_F (HostView, NewNamesReachTheHostOnceItHasSettled)
{
    const auto elapsed = loadFixtureAndWaitForNames ("Mono", 1, "Mid: Gain");
    EXPECT_GE (elapsed, 1000u) << "announced before the host could have settled";

    EXPECT_EQ (proxy (1, 0).getName (128), "Side: Gain");
    EXPECT_EQ (proxy (0, 127).getName (128), "Mid: Param 128");
    EXPECT_EQ (proxy (1, 1).getName (128), "Side: Latency");
    EXPECT_EQ (parameter (markerIndex).getName (128), "(slot names)");
}

// A value the host gives proxy a001 reaches the hosted fixture's Gain and so the audio.
TEST_F (HostView, ProxyValueReachesTheHostedParameter)
{
    loadFixtureAndWaitForNames ("Stereo", 0, "Gain");
    EXPECT_EQ (proxy (1, 0).getName (128), "Side 1") << "the \"b\" proxies stay unbound in Stereo";

    auto [input, output] = processSignal();
    EXPECT_LT (testsupport::maxStereoDifference (input, output), 1.0e-5f) << "the fixture passes through at its defaults";

    proxy (0, fixture::gainIndex).setValue (fixture::gainToNormalised (0.5f));
    std::tie (input, output) = processSignal();

    input.applyGain (0.5f);
    EXPECT_LT (testsupport::maxStereoDifference (input, output), 1.0e-5f);
}

// A latency change of the hosted fixture, set through proxy a002 while audio runs, is reported
// to the host as the plug-in's latency.
TEST_F (HostView, HostedLatencyChangeReachesTheHost)
{
    loadFixtureAndWaitForNames ("Stereo", 0, "Gain");
    EXPECT_EQ (instance->getLatencySamples(), 0);
    const int latencyChangesBefore = events.latencyChanges;

    proxy (0, fixture::latencyIndex).setValue (fixture::latencyToNormalised (300));

    EXPECT_TRUE (runUntil ([&] { return instance->getLatencySamples() == 300; }, 10000))
        << "latency " << instance->getLatencySamples();
    EXPECT_GT (events.latencyChanges.load(), latencyChangesBefore);
}
