// Loading hosted plug-ins through the framework's real VST3 hosting: the fixture plug-in in its
// personalities, and a real third-party effect. What each hosted instance receives is read from
// its slot's working buffer, which holds the instance's output; the fixture passes its input
// through unchanged unless its gain or latency is set.
#include "fixtures/FixtureParameters.h"
#include "processor/LoadingErrors.h"
#include "processor/Parameters.h"
#include "processor/VantrelProcessor.h"
#include "support/FakePluginFormat.h"
#include "support/FixturePlugins.h"
#include "support/HostingProbes.h"
#include "support/MessagePump.h"
#include "support/ProcessorAccess.h"
#include "support/TestSignal.h"
#include "support/ThirdPartyPlugins.h"
#include "support/Vst3Host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using testsupport::ProcessorAccess;

namespace
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;

    using loadingerrors::noMonoOrStereoLayout;
    using loadingerrors::noStereoLayout;
    const char* const noCompatibleFormat = "No compatible plug-in format exists for this plug-in";
    const char* const unloadableModule = "Unable to load VST-3 plug-in file";

    /** A processor prepared as a host prepares it, with its own parameters set first so that
        no ramp runs. */
    struct Rig
    {
        explicit Rig (bool midSide = true, float inMidDb = 0.0f, float inSideDb = 0.0f, bool bypass = false)
        {
            testsupport::setOwnParameter (processor, ParamIDs::ms, midSide ? 1.0f : 0.0f);
            testsupport::setOwnParameter (processor, ParamIDs::inMid, inMidDb);
            testsupport::setOwnParameter (processor, ParamIDs::inSide, inSideDb);
            testsupport::setOwnParameter (processor, ParamIDs::bypass, bypass ? 1.0f : 0.0f);
            processor.prepareToPlay (sampleRate, blockSize);
        }

        void load (const juce::PluginDescription& description, HostingMode mode,
                   const juce::MemoryBlock& state0 = {}, const juce::MemoryBlock& state1 = {})
        {
            processor.loadPlugin (description, mode, state0, state1, true);
            EXPECT_TRUE (testsupport::pumpUntil ([this] { return ! ProcessorAccess::loading (processor); })) << "the load never ended";
        }

        /** Processes one block of the test signal; returns the output, input in `input`. */
        juce::AudioBuffer<float> process (juce::AudioBuffer<float>& input)
        {
            input.setSize (2, blockSize);
            testsupport::fillStereoTestSignal (input, position, sampleRate);
            position += blockSize;

            juce::AudioBuffer<float> buffer;
            buffer.makeCopyOf (input);
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
            return buffer;
        }

        /** Processes a block holding one sample of 1 on the left at `at`; returns the output. */
        juce::AudioBuffer<float> processImpulse (int at)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            buffer.clear();
            buffer.setSample (0, at, 1.0f);
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
            return buffer;
        }

        VantrelProcessor processor;
        juce::int64 position = 0;
    };

    /** The largest difference between a buffer's first two channels and what the function
        gives for each input sample pair. */
    float worstDifference (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input,
                           const std::function<std::pair<float, float> (float, float)>& expected)
    {
        float worst = 0.0f;

        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const auto [l, r] = expected (input.getSample (0, i), input.getSample (1, i));
            worst = std::max ({ worst, std::abs (output.getSample (0, i) - l), std::abs (output.getSample (1, i) - r) });
        }

        return worst;
    }

    /** The signals on their way to the hosted plug-in: Mid and Side, or left and right. */
    std::pair<float, float> encode (float l, float r, bool midSide, float midGain, float sideGain)
    {
        return midSide ? std::pair { (l + r) * 0.5f * midGain, (l - r) * 0.5f * sideGain }
                       : std::pair { l * midGain, r * sideGain };
    }

    std::pair<float, float> decode (float mid, float side, bool midSide)
    {
        return midSide ? std::pair { mid + side, mid - side } : std::pair { mid, side };
    }

    int firstNonZero (const juce::AudioBuffer<float>& buffer, int channel)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (std::abs (buffer.getSample (channel, i)) > 1.0e-6f)
                return i;

        return -1;
    }

    float sumOfMagnitudes (const juce::AudioBuffer<float>& buffer, int channel)
    {
        float sum = 0.0f;

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            sum += std::abs (buffer.getSample (channel, i));

        return sum;
    }

    juce::PluginDescription withFile (juce::PluginDescription description, const juce::String& file)
    {
        description.fileOrIdentifier = file;
        return description;
    }

    juce::PluginDescription withFormat (juce::PluginDescription description, const juce::String& format)
    {
        description.pluginFormatName = format;
        return description;
    }
}

//==============================================================================
// Stereo: one instance gets Mid on channel 0 and Side on channel 1 (left and right with "ms"
// off); Dual mono: the first instance gets Mid (or left) on every input, the second Side (or
// right); a stereo output is averaged. Different input gains keep the two signals apart.
TEST (HostedSignals, EachInstanceReceivesItsSignalAndTheOutputIsDecoded)
{
    struct Case
    {
        const char* personality;
        HostingMode mode;
        bool midSide;
        int numIns, numOuts;
    };

    const Case cases[] = {
        { "Stereo",       Stereo,   true,  2, 2 },
        { "Stereo",       Stereo,   false, 2, 2 },
        { "Mono",         DualMono, true,  1, 1 },
        { "Mono",         DualMono, false, 1, 1 },
        { "MonoToStereo", DualMono, true,  1, 2 },
        { "Stereo",       DualMono, true,  2, 2 },
        { "Stereo",       DualMono, false, 2, 2 },
    };

    const float midDb = -6.0f, sideDb = 3.0f;
    const float midGain = dbToGain (midDb), sideGain = dbToGain (sideDb);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.personality) + (c.mode == Stereo ? " in Stereo" : " in Dual mono")
                      + (c.midSide ? ", ms on" : ", ms off"));

        Rig rig (c.midSide, midDb, sideDb);
        rig.load (testsupport::fixtureDescription (c.personality), c.mode);
        auto& p = rig.processor;

        ASSERT_EQ (p.slotCount, c.mode == Stereo ? 1 : 2) << p.getStatusText();
        EXPECT_EQ (p.getStatusText(), "");

        for (int s = 0; s < p.slotCount; ++s)
        {
            EXPECT_EQ (ProcessorAccess::slots (p)[(size_t) s].numIns, c.numIns) << "slot " << s;
            EXPECT_EQ (ProcessorAccess::slots (p)[(size_t) s].numOuts, c.numOuts) << "slot " << s;
        }

        juce::AudioBuffer<float> input;
        const auto output = rig.process (input);

        for (int i = 0; i < blockSize; ++i)
        {
            const auto [a, b] = encode (input.getSample (0, i), input.getSample (1, i), c.midSide, midGain, sideGain);

            if (c.mode == Stereo)
            {
                const auto& received = ProcessorAccess::slots (p)[0].channelBuffer;
                ASSERT_NEAR (received.getSample (0, i), a, 1.0e-6f) << "sample " << i;
                ASSERT_NEAR (received.getSample (1, i), b, 1.0e-6f) << "sample " << i;
            }
            else
            {
                const float expected[2] = { a, b };

                for (int s = 0; s < 2; ++s)
                {
                    const auto& received = ProcessorAccess::slots (p)[(size_t) s].channelBuffer;

                    for (int ch = 0; ch < received.getNumChannels(); ++ch)
                        ASSERT_NEAR (received.getSample (ch, i), ch < c.numOuts ? expected[s] : 0.0f, 1.0e-6f)
                            << "slot " << s << " channel " << ch << " sample " << i;
                }
            }
        }

        EXPECT_LT (worstDifference (output, input, [&] (float l, float r)
        {
            const auto [a, b] = encode (l, r, c.midSide, midGain, sideGain);
            return decode (a, b, c.midSide);
        }), 1.0e-5f);
    }
}

// The hosted latency is reported, and the dry path and the other Dual-mono instance are delayed
// to match, with bypass off and on.
TEST (HostedSignals, LatencyIsReportedAndTheOutputAligned)
{
    struct Case
    {
        const char* personality;
        HostingMode mode;
        int latency0, latency1;
        bool bypass;
    };

    const Case cases[] = {
        { "Stereo", Stereo,   300, 0,   false },
        { "Stereo", Stereo,   300, 0,   true },
        { "Mono",   DualMono, 64,  128, false },
        { "Mono",   DualMono, 128, 64,  false },
        { "Mono",   DualMono, 64,  128, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.personality) + " " + juce::String (c.latency0) + "/" + juce::String (c.latency1)
                      + (c.bypass ? " bypassed" : ""));

        Rig rig (true, 0.0f, 0.0f, c.bypass);
        rig.load (testsupport::fixtureDescription (c.personality), c.mode,
                  testsupport::fixtureState ("", 1.0f, c.latency0), testsupport::fixtureState ("", 1.0f, c.latency1));
        auto& p = rig.processor;
        ASSERT_EQ (p.slotCount, c.mode == Stereo ? 1 : 2) << p.getStatusText();

        const int total = std::max (c.latency0, c.mode == DualMono ? c.latency1 : 0);
        EXPECT_EQ (p.getLatencySamples(), total);
        EXPECT_EQ (p.totalLatency.load(), total);

        if (c.mode == DualMono)
        {
            EXPECT_EQ (ProcessorAccess::alignDelay (p)[0].load(), total - c.latency0);
            EXPECT_EQ (ProcessorAccess::alignDelay (p)[1].load(), total - c.latency1);
        }

        // Left only: Mid and Side both carry it, so the left output needs both instances in
        // step, and the right output cancels only when they are.
        const int at = 10;
        const auto output = rig.processImpulse (at);

        EXPECT_EQ (firstNonZero (output, 0), at + total);
        EXPECT_NEAR (output.getSample (0, at + total), 1.0f, 1.0e-6f);
        EXPECT_NEAR (sumOfMagnitudes (output, 0), 1.0f, 1.0e-5f);
        EXPECT_LT (sumOfMagnitudes (output, 1), 1.0e-5f);
    }
}

// A slot whose working buffer is shorter than the chunk is passed over rather than written past:
// the chunk goes on through the Mid/Side path without the hosted plug-in.
TEST (HostedSignals, SlotWithAShortBufferIsPassedOver)
{
    for (const auto mode : { Stereo, DualMono })
    {
        SCOPED_TRACE (mode == Stereo ? "Stereo" : "Dual mono");
        Rig rig;
        rig.load (testsupport::fixtureDescription ("Stereo"), mode, testsupport::fixtureState ("", 0.5f),
                  testsupport::fixtureState ("", 0.5f));
        ASSERT_EQ (rig.processor.slotCount, mode == Stereo ? 1 : 2);

        juce::AudioBuffer<float> input;
        auto output = rig.process (input);
        input.applyGain (0.5f);
        ASSERT_LT (testsupport::maxStereoDifference (output, input), 1.0e-5f) << "the hosted gain is heard";

        for (int s = 0; s < rig.processor.slotCount; ++s)
            ProcessorAccess::slots (rig.processor)[(size_t) s].channelBuffer.setSize (2, blockSize / 2);

        output = rig.process (input);
        EXPECT_LT (testsupport::maxStereoDifference (output, input), 1.0e-5f);
    }
}

// Each of the two Dual-mono instances is given its own saved state block.
TEST (HostedLoading, DualMonoInstancesKeepTheirOwnStates)
{
    Rig rig;
    rig.load (testsupport::fixtureDescription ("Mono"), DualMono,
              testsupport::fixtureState ("for mid"), testsupport::fixtureState ("for side"));

    ASSERT_EQ (rig.processor.slotCount, 2) << rig.processor.getStatusText();
    EXPECT_EQ (testsupport::fixtureTag (*rig.processor.getInstance (0)), "for mid");
    EXPECT_EQ (testsupport::fixtureTag (*rig.processor.getInstance (1)), "for side");
}

// A failed load takes out the plug-in hosted before it, hosts nothing, keeps the chosen name,
// shows it with the error, and leaves the Mid/Side path running without a hosted plug-in.
TEST (HostedLoading, FailuresEndWithNothingHostedTheStatusAndTheDryPath)
{
    const auto stereo = testsupport::fixtureDescription ("Stereo");
    ASSERT_TRUE (stereo.name.isNotEmpty());

    struct Case
    {
        const char* what;
        juce::PluginDescription description;
        HostingMode mode;
        const char* error;
    };

    const Case cases[] = {
        { "surround fixture",   testsupport::fixtureDescription ("Surround"), Stereo,   noStereoLayout },
        { "surround fixture",   testsupport::fixtureDescription ("Surround"), DualMono, noMonoOrStereoLayout },
        { "mono fixture",       testsupport::fixtureDescription ("Mono"),     Stereo,   noStereoLayout },
        { "missing bundle",     withFile (stereo, "/nonexistent/VantrelFixture Missing.vst3"), Stereo, noCompatibleFormat },
        { "unregistered format", withFormat (stereo, "AudioUnit"),            Stereo,   noCompatibleFormat },
        { "unregistered format", withFormat (stereo, "AudioUnit"),            DualMono, noCompatibleFormat },
        { "garbage module",     testsupport::fixtureDescription ("Garbage"),  Stereo,   unloadableModule },
        { "garbage module",     testsupport::fixtureDescription ("Garbage"),  DualMono, unloadableModule },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.what) + (c.mode == Stereo ? " in Stereo" : " in Dual mono"));
        ASSERT_EQ (c.description.name, "VantrelFixture");

        // Side muted at the input: the output is Mid on both channels, and halved while the
        // fixture hosted first (at gain 0.5) is live.
        Rig rig (true, 0.0f, -60.0f);
        rig.load (stereo, Stereo, testsupport::fixtureState ("before", 0.5f));
        ASSERT_EQ (rig.processor.slotCount, 1) << rig.processor.getStatusText();

        auto midOnly = [] (float gain)
        {
            return [gain] (float l, float r) { const float m = (l + r) * 0.5f * gain; return std::pair { m, m }; };
        };

        juce::AudioBuffer<float> input;
        auto output = rig.process (input);
        ASSERT_LT (worstDifference (output, input, midOnly (0.5f)), 1.0e-5f);

        testsupport::ChangeRecorder changes (rig.processor);
        rig.load (c.description, c.mode);
        auto& p = rig.processor;

        EXPECT_EQ (p.slotCount, 0);
        EXPECT_EQ (p.getInstance (0), nullptr);
        EXPECT_EQ (p.getInstance (1), nullptr);
        EXPECT_EQ (changes.exchanges, 1) << "the hosted plug-in is taken out by one exchange";
        EXPECT_EQ (p.getStatusText(), "VantrelFixture " + juce::String (c.error));
        EXPECT_TRUE (p.pluginSet);
        EXPECT_EQ (p.getHostedPluginName(), "VantrelFixture");
        EXPECT_EQ (p.mode, c.mode);
        EXPECT_EQ (p.getLatencySamples(), 0);

        output = rig.process (input);
        EXPECT_LT (worstDifference (output, input, midOnly (1.0f)), 1.0e-5f);
    }
}

// Extra buses are disabled in the first layout offered; the side-chain fixture takes it.
TEST (HostedLoading, SidechainFixtureRunsWithItsExtraBusDisabled)
{
    for (const auto mode : { Stereo, DualMono })
    {
        SCOPED_TRACE (mode == Stereo ? "Stereo" : "Dual mono");
        Rig rig;
        rig.load (testsupport::fixtureDescription ("Sidechain"), mode);
        auto& p = rig.processor;
        ASSERT_EQ (p.slotCount, mode == Stereo ? 1 : 2) << p.getStatusText();

        for (int s = 0; s < p.slotCount; ++s)
        {
            auto* instance = p.getInstance (s);
            ASSERT_EQ (instance->getBusCount (true), 2);
            EXPECT_FALSE (instance->getBus (true, 1)->isEnabled());
            EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
            EXPECT_EQ (ProcessorAccess::slots (p)[(size_t) s].numIns, 2);
            EXPECT_EQ (ProcessorAccess::slots (p)[(size_t) s].numOuts, 2);
        }

        juce::AudioBuffer<float> input;
        const auto output = rig.process (input);
        EXPECT_LT (testsupport::maxStereoDifference (output, input), 1.0e-5f);
    }
}

// A synchronous load (as from a saved state) is complete when loadPlugin returns; without a
// preparation by the host the instance is prepared for 44100 Hz and 512 samples.
TEST (HostedLoading, SynchronousLoadIsLiveOnReturn)
{
    struct Case
    {
        bool hostPrepared;
        double rate;
        int block;
    };

    for (const auto& c : { Case { false, 44100.0, 512 }, Case { true, 96000.0, 64 } })
    {
        SCOPED_TRACE (c.hostPrepared ? "prepared by the host" : "never prepared");
        VantrelProcessor processor;

        if (c.hostPrepared)
            processor.prepareToPlay (c.rate, c.block);

        processor.loadPlugin (testsupport::fixtureDescription ("Stereo"), Stereo, {}, {}, true);

        EXPECT_FALSE (ProcessorAccess::loading (processor));
        ASSERT_EQ (processor.slotCount, 1) << processor.getStatusText();
        ASSERT_NE (processor.getInstance (0), nullptr);
        EXPECT_EQ (processor.getStatusText(), "");
        EXPECT_EQ (processor.getInstance (0)->getSampleRate(), c.rate);
        EXPECT_EQ (processor.getInstance (0)->getBlockSize(), c.block);
        EXPECT_EQ (ProcessorAccess::currentDescription (processor).name, "VantrelFixture");
        EXPECT_EQ (ProcessorAccess::currentDescription (processor).pluginFormatName, "VST3");
    }
}

// A second load while the first still waits for its instance: only the second goes live, in one
// exchange. An unload while a load waits leaves nothing hosted and the status empty.
TEST (HostedLoading, LaterLoadOrUnloadSupersedesAWaitingLoad)
{
    const auto stereo = testsupport::fixtureDescription ("Stereo");

    {
        SCOPED_TRACE ("second load");
        Rig rig;
        testsupport::ChangeRecorder changes (rig.processor);
        rig.processor.loadPlugin (stereo, Stereo, testsupport::fixtureState ("first"), {}, false);
        rig.processor.loadPlugin (stereo, Stereo, testsupport::fixtureState ("second"), {}, false);
        EXPECT_EQ (rig.processor.slotCount, 0) << "asynchronous creation has not run yet";

        ASSERT_TRUE (testsupport::pumpUntil ([&] { return rig.processor.slotCount == 1 && ! ProcessorAccess::loading (rig.processor); }));
        testsupport::pumpMessagesFor (200);

        EXPECT_EQ (testsupport::fixtureTag (*rig.processor.getInstance (0)), "second");
        EXPECT_EQ (changes.exchanges, 1);
        EXPECT_EQ (rig.processor.getStatusText(), "");
    }

    {
        SCOPED_TRACE ("unload");
        Rig rig;
        rig.processor.loadPlugin (stereo, Stereo, {}, {}, false);
        rig.processor.unloadPlugin();
        testsupport::ChangeRecorder changes (rig.processor);
        testsupport::pumpMessagesFor (300);

        EXPECT_EQ (rig.processor.slotCount, 0);
        EXPECT_FALSE (rig.processor.pluginSet);
        EXPECT_FALSE (ProcessorAccess::loading (rig.processor));
        EXPECT_EQ (rig.processor.getStatusText(), "");
        EXPECT_EQ (rig.processor.getHostedPluginName(), "");
        EXPECT_EQ (changes.exchanges, 0);
    }
}

// Counted through a format that creates real VST3 instances: Dual mono asks for the second
// instance only once the first has arrived, and not at all when the first fails.
TEST (HostedLoading, DualMonoAsksForTheSecondInstanceOnlyAfterTheFirstArrived)
{
    struct Case
    {
        const char* personality;
        int requests;
        int slotCount;
        const char* status;
    };

    const Case cases[] = {
        { "Mono",    2, 2, "" },
        { "Garbage", 1, 0, "VantrelFixture Unable to load VST-3 plug-in file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.personality);
        Rig rig;
        auto* counting = new testsupport::FakePluginFormat ("CountedVST3");
        counting->factory = testsupport::vst3Factory();
        rig.processor.formatManager.addFormat (counting);

        rig.load (withFormat (testsupport::fixtureDescription (c.personality), "CountedVST3"), DualMono);

        EXPECT_EQ (counting->requests->count, c.requests);
        EXPECT_EQ (rig.processor.slotCount, c.slotCount);
        EXPECT_EQ (rig.processor.getStatusText(), c.status);
    }
}

//==============================================================================
TEST (ThirdPartyHosting, ZamStereoEffectRunsInBothModes)
{
    const auto bundle = testsupport::unpackedZamBundle();

    if (bundle == juce::File())
        GTEST_SKIP() << testsupport::zamPluginsUnavailableReason();

    const auto found = testsupport::describeVst3Bundle (bundle);
    ASSERT_FALSE (found.isEmpty());

    for (const auto mode : { Stereo, DualMono })
    {
        SCOPED_TRACE (mode == Stereo ? "Stereo" : "Dual mono");
        Rig rig;
        rig.load (found[0], mode);
        auto& p = rig.processor;
        ASSERT_EQ (p.slotCount, mode == Stereo ? 1 : 2) << p.getStatusText();
        EXPECT_EQ (p.getHostedPluginName(), testsupport::stereoZamPlugin);

        for (int s = 0; s < p.slotCount; ++s)
        {
            EXPECT_EQ (ProcessorAccess::slots (p)[(size_t) s].numIns, 2);
            EXPECT_EQ (ProcessorAccess::slots (p)[(size_t) s].numOuts, 2);
        }

        juce::AudioBuffer<float> input;
        float loudest = 0.0f;

        for (int b = 0; b < 8; ++b)
        {
            const auto output = rig.process (input);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_TRUE (std::isfinite (output.getSample (ch, i)));

            loudest = std::max (loudest, output.getMagnitude (0, blockSize));
        }

        EXPECT_GT (loudest, 0.01f) << "the hosted effect let nothing through";
    }
}
