// The hosted stage with in-process test instances in the live slots: what the instances receive
// and what comes back in Stereo and Dual mono, latency alignment and its report, the tail, the
// try-lock, and preparation and release of live instances.

#include "processor/Parameters.h"
#include "processor/VantrelProcessor.h"
#include "support/EngineDriver.h"
#include "support/MessagePump.h"
#include "support/ProcessorAccess.h"
#include "support/TestInstances.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testsupport;

namespace
{
    TestInstanceSettings instance (int ins, int outs, float g0 = 1.0f, float g1 = 1.0f, int latency = 0)
    {
        TestInstanceSettings s;
        s.numIns = ins;
        s.numOuts = outs;
        s.gain0 = g0;
        s.gain1 = g1;
        s.latency = latency;
        s.recordCapacity = 4096;
        s.valueBeyondOutputs = 100.0f; // shows up loudly if the engine read a channel it should not
        return s;
    }

    struct FixedPlayHead final : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return PositionInfo {}; }
    };

    //==============================================================================
    // Stereo: the instance gets Mid on channel 0 and Side on channel 1 (left and right with "ms"
    // off), after the input gains, and its two outputs are decoded.
    TEST (HostedStage, StereoInstanceGetsMidAndSideOrLeftAndRight)
    {
        for (bool ms : { true, false })
        {
            VantrelProcessor p;
            setParameter (p, ParamIDs::ms, ms ? 1.0f : 0.0f);
            setParameter (p, ParamIDs::inMid, -6.0f);
            setParameter (p, ParamIDs::inSide, 3.0f);
            p.prepareToPlay (48000.0, 512);
            FixedPlayHead playHead;
            p.setPlayHead (&playHead);

            auto* hosted = hostTestInstances (p, Stereo, { instance (2, 2, 2.0f, 0.5f) })[0];
            const auto input = StereoSignal::noise (1024, 11);
            const auto output = process (p, input, 512);

            EXPECT_EQ (hosted->processCalls.load(), 2);
            EXPECT_EQ (hosted->lastBufferChannels, 2);
            EXPECT_EQ (hosted->lastPlayHead, &playHead);

            const double gIn[] = { std::pow (10.0, -6.0 / 20.0), std::pow (10.0, 3.0 / 20.0) };

            for (int i = 0; i < input.size(); ++i)
            {
                const double L = input.left[(size_t) i], R = input.right[(size_t) i];
                const double a = ms ? (L + R) * 0.5 * gIn[0] : L * gIn[0];
                const double b = ms ? (L - R) * 0.5 * gIn[1] : R * gIn[1];
                ASSERT_NEAR (hosted->received[0][(size_t) i], a, 1.0e-6) << "channel 0, sample " << i;
                ASSERT_NEAR (hosted->received[1][(size_t) i], b, 1.0e-6) << "channel 1, sample " << i;

                const double a2 = 2.0 * a, b2 = 0.5 * b;
                ASSERT_NEAR (output.left[(size_t) i], ms ? a2 + b2 : a2, 1.0e-5) << "sample " << i;
                ASSERT_NEAR (output.right[(size_t) i], ms ? a2 - b2 : b2, 1.0e-5) << "sample " << i;
            }
        }
    }

    //==============================================================================
    struct DualCase
    {
        int ins, outs;
        friend void PrintTo (const DualCase& c, std::ostream* os) { *os << c.ins << " in, " << c.outs << " out"; }
    };

    class DualMonoLayouts : public ::testing::TestWithParam<DualCase> {};

    // Each instance gets its signal on each of its main inputs (the other channels of its buffer
    // cleared); a mono output is taken as it is, a stereo output as the average of its two channels.
    TEST_P (DualMonoLayouts, SignalOnEveryInputAndOutputsAveraged)
    {
        const auto [ins, outs] = GetParam();
        VantrelProcessor p;
        setParameter (p, ParamIDs::ms, 0.0f);
        p.prepareToPlay (48000.0, 512);

        auto hosted = hostTestInstances (p, DualMono, { instance (ins, outs, 2.0f, 0.5f), instance (ins, outs, 2.0f, 0.5f) });
        const auto input = StereoSignal::noise (1024, 12);
        const auto output = process (p, input, 512);

        // Mono out: 2x; stereo out: (2x + 0.5x) / 2.
        const double factor = outs == 1 ? 2.0 : 1.25;
        const std::vector<float>* signals[] = { &input.left, &input.right };
        const std::vector<float>* results[] = { &output.left, &output.right };

        for (size_t s = 0; s < 2; ++s)
        {
            EXPECT_EQ (hosted[s]->processCalls.load(), 2);
            EXPECT_EQ (hosted[s]->lastBufferChannels, 2);

            for (int i = 0; i < input.size(); ++i)
            {
                const float x = (*signals[s])[(size_t) i];
                ASSERT_EQ (hosted[s]->received[0][(size_t) i], x) << "slot " << s << ", sample " << i;
                ASSERT_EQ (hosted[s]->received[1][(size_t) i], ins == 2 ? x : 0.0f) << "slot " << s << ", sample " << i;
                ASSERT_NEAR ((*results[s])[(size_t) i], factor * x, 1.0e-6) << "slot " << s << ", sample " << i;
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P (HostedStage, DualMonoLayouts,
                              ::testing::Values (DualCase { 1, 1 }, DualCase { 1, 2 }, DualCase { 2, 1 }, DualCase { 2, 2 }),
                              [] (const auto& info)
                              {
                                  return std::string (info.param.ins == 1 ? "MonoIn" : "StereoIn")
                                       + (info.param.outs == 1 ? "MonoOut" : "StereoOut");
                              });

    // With "ms" on, slot 0 works on Mid and slot 1 on Side, and the results are decoded.
    TEST (HostedStage, DualMonoSlotsGetMidAndSide)
    {
        VantrelProcessor p;
        p.prepareToPlay (48000.0, 512);
        auto hosted = hostTestInstances (p, DualMono, { instance (1, 1, 2.0f), instance (1, 1, -1.0f) });
        const auto input = StereoSignal::noise (512, 13);
        const auto output = process (p, input, 512);

        for (int i = 0; i < input.size(); ++i)
        {
            const double L = input.left[(size_t) i], R = input.right[(size_t) i];
            const double mid = (L + R) * 0.5, side = (L - R) * 0.5;
            ASSERT_NEAR (hosted[0]->received[0][(size_t) i], mid, 1.0e-6);
            ASSERT_NEAR (hosted[1]->received[0][(size_t) i], side, 1.0e-6);
            ASSERT_NEAR (output.left[(size_t) i], 2.0 * mid - side, 1.0e-5);
            ASSERT_NEAR (output.right[(size_t) i], 2.0 * mid + side, 1.0e-5);
        }
    }

    //==============================================================================
    struct AlignCase
    {
        int latency0, latency1;
        friend void PrintTo (const AlignCase& c, std::ostream* os) { *os << c.latency0 << " and " << c.latency1; }
    };

    class DualMonoAlignment : public ::testing::TestWithParam<AlignCase> {};

    // The faster instance is delayed to the slower one, so Mid, Side and the dry path all arrive
    // max (latencies) late: an impulse on the left comes out whole, on the left only.
    TEST_P (DualMonoAlignment, BothSignalsAndTheDryPathArriveTogether)
    {
        const auto [lat0, lat1] = GetParam();
        const int total = std::max (lat0, lat1);
        VantrelProcessor p;
        p.prepareToPlay (48000.0, 512);
        hostTestInstances (p, DualMono, { instance (1, 1, 1.0f, 1.0f, lat0), instance (1, 1, 1.0f, 1.0f, lat1) });

        EXPECT_EQ (p.totalLatency.load(), total);
        EXPECT_EQ (p.getLatencySamples(), total);
        EXPECT_EQ (ProcessorAccess::alignDelay (p)[0].load(), total - lat0);
        EXPECT_EQ (ProcessorAccess::alignDelay (p)[1].load(), total - lat1);

        constexpr int at = 300;
        for (bool bypass : { false, true })
        {
            setParameter (p, ParamIDs::bypass, bypass ? 1.0f : 0.0f);
            process (p, StereoSignal::silence (4096), 512); // the bypass ramp runs out in silence

            const auto out = process (p, StereoSignal::impulse (2048, at, 1.0f, 0.0f), 512);
            for (int i = 0; i < out.size(); ++i)
            {
                ASSERT_NEAR (out.left[(size_t) i], i == at + total ? 1.0f : 0.0f, 1.0e-6)
                    << (bypass ? "dry" : "wet") << " left, sample " << i;
                ASSERT_NEAR (out.right[(size_t) i], 0.0f, 1.0e-6) << (bypass ? "dry" : "wet") << " right, sample " << i;
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P (HostedStage, DualMonoAlignment,
                              ::testing::Values (AlignCase { 64, 128 }, AlignCase { 128, 64 }, AlignCase { 0, 700 },
                                                 AlignCase { 37, 37 }),
                              [] (const auto& info)
                              {
                                  return "Latencies" + std::to_string (info.param.latency0) + "And"
                                       + std::to_string (info.param.latency1);
                              });

    //==============================================================================
    // While the slot lock is held elsewhere the chunk goes on without the hosted plug-in and
    // without alignment; the dry delay still runs, so bypass still gives the delayed input.
    TEST (HostedStage, BusyLockPassesTheChunkOnWithoutTheInstance)
    {
        VantrelProcessor p;
        p.prepareToPlay (48000.0, 512);
        TestInstanceSettings s = instance (2, 2, 0.25f, 0.25f, 100);
        s.tailSeconds = 1.5;
        auto* hosted = hostTestInstances (p, Stereo, { s })[0];

        const auto input = StereoSignal::noise (1024, 14);
        {
            const juce::SpinLock::ScopedLockType heldElsewhere (ProcessorAccess::slotLock (p));
            EXPECT_EQ (p.getTailLengthSeconds(), 0.0);

            const auto output = process (p, input, 512);
            EXPECT_EQ (hosted->processCalls.load(), 0);
            for (int i = 0; i < input.size(); ++i)
            {
                ASSERT_NEAR (output.left[(size_t) i], input.left[(size_t) i], 1.0e-6) << "not delayed, sample " << i;
                ASSERT_NEAR (output.right[(size_t) i], input.right[(size_t) i], 1.0e-6) << "not delayed, sample " << i;
            }
        }

        EXPECT_EQ (p.getTailLengthSeconds(), 1.5);
        process (p, input, 512);
        EXPECT_EQ (hosted->processCalls.load(), 2);

        // Bypass with the lock held: the dry path is still delayed by the latency.
        setParameter (p, ParamIDs::bypass, 1.0f);
        process (p, StereoSignal::silence (2048), 512);
        const juce::SpinLock::ScopedLockType heldElsewhere (ProcessorAccess::slotLock (p));
        const auto dry = process (p, StereoSignal::impulse (512, 10, 1.0f, -1.0f), 512);
        EXPECT_NEAR (dry.left[110], 1.0f, 1.0e-6);
        EXPECT_NEAR (dry.right[110], -1.0f, 1.0e-6);
        EXPECT_NEAR (dry.left[10], 0.0f, 1.0e-6);
    }

    //==============================================================================
    struct ClampCase
    {
        int latency, reported;
    };

    class LatencyClamp : public ::testing::TestWithParam<ClampCase> {};

    TEST_P (LatencyClamp, ReportedAndUsedLatencyStaysWithinTheDelayLines)
    {
        const auto [latency, reported] = GetParam();
        VantrelProcessor p;
        setParameter (p, ParamIDs::bypass, 1.0f);
        p.prepareToPlay (48000.0, 4096);
        TestInstanceSettings s;
        s.latency = latency;
        hostTestInstances (p, Stereo, { s });

        EXPECT_EQ (p.totalLatency.load(), reported);
        EXPECT_EQ (p.getLatencySamples(), reported);

        // The dry path uses the same clamped value.
        const auto out = process (p, StereoSignal::impulse (reported + 1024, 0, 1.0f, 1.0f), 4096);
        EXPECT_EQ (out.left[(size_t) reported], 1.0f);
        EXPECT_EQ (out.right[(size_t) reported], 1.0f);
        if (reported > 0)
        {
            EXPECT_EQ (out.left[(size_t) reported - 1], 0.0f);
        }
    }

    INSTANTIATE_TEST_SUITE_P (HostedStage, LatencyClamp,
                              ::testing::Values (ClampCase { 300000, 262143 }, ClampCase { 262144, 262143 },
                                                 ClampCase { 262143, 262143 }, ClampCase { 5, 5 },
                                                 ClampCase { -5, 0 }, ClampCase { std::numeric_limits<int>::min(), 0 }),
                              [] (const auto& info)
                              {
                                  const int l = info.param.latency;
                                  return (l < 0 ? "Minus" + std::to_string (-(long long) l) : std::to_string (l));
                              });

    TEST (HostedStage, DualMonoAlignmentUsesTheClampedLatencies)
    {
        VantrelProcessor p;
        p.prepareToPlay (48000.0, 512);
        TestInstanceSettings slow, fast;
        slow.latency = 300000;
        fast.latency = 10;
        hostTestInstances (p, DualMono, { slow, fast });

        EXPECT_EQ (p.totalLatency.load(), 262143);
        EXPECT_EQ (ProcessorAccess::alignDelay (p)[0].load(), 0);
        EXPECT_EQ (ProcessorAccess::alignDelay (p)[1].load(), 262133);
    }

    //==============================================================================
    struct LatencyChangeCounter final : juce::AudioProcessorListener
    {
        int latencyChanges = 0;

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.latencyChanged)
                ++latencyChanges;
        }
    };

    TEST (HostedStage, HostIsToldOfALatencyChangeOnlyWhenTheTotalChanges)
    {
        VantrelProcessor p;
        LatencyChangeCounter counter;
        p.addListener (&counter);
        p.prepareToPlay (48000.0, 512);
        EXPECT_EQ (counter.latencyChanges, 0) << "0 stays 0";

        auto hosted = hostTestInstances (p, DualMono, { instance (1, 1, 1.0f, 1.0f, 64), instance (1, 1, 1.0f, 1.0f, 128) });
        EXPECT_EQ (counter.latencyChanges, 1);

        ProcessorAccess::updateLatency (p);
        p.prepareToPlay (48000.0, 512);
        EXPECT_EQ (counter.latencyChanges, 1) << "same total again";

        // The faster instance changes; the alignment follows, the total does not.
        hosted[0]->setLatencySamples (100);
        ProcessorAccess::updateLatency (p);
        EXPECT_EQ (ProcessorAccess::alignDelay (p)[0].load(), 28);
        EXPECT_EQ (counter.latencyChanges, 1);

        hosted[1]->setLatencySamples (90);
        ProcessorAccess::updateLatency (p);
        EXPECT_EQ (p.getLatencySamples(), 100);
        EXPECT_EQ (counter.latencyChanges, 2);

        removeHostedInstances (p);
        EXPECT_EQ (p.getLatencySamples(), 0);
        EXPECT_EQ (counter.latencyChanges, 3);

        p.removeListener (&counter);
    }

    //==============================================================================
    TEST (HostedStage, TailIsTheLongestOfTheLiveInstances)
    {
        VantrelProcessor p;
        p.prepareToPlay (48000.0, 512);
        EXPECT_EQ (p.getTailLengthSeconds(), 0.0);

        TestInstanceSettings shortTail, longTail, negativeTail;
        shortTail.tailSeconds = 0.25;
        longTail.tailSeconds = 2.0;
        negativeTail.tailSeconds = -1.0;

        hostTestInstances (p, DualMono, { shortTail, longTail });
        EXPECT_EQ (p.getTailLengthSeconds(), 2.0);

        hostTestInstances (p, Stereo, { negativeTail });
        EXPECT_EQ (p.getTailLengthSeconds(), 0.0) << "never below 0";

        removeHostedInstances (p);
        EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    }

    //==============================================================================
    // A slot whose buffer is shorter than the chunk is skipped; in Dual mono the other slot still runs.
    TEST (HostedStage, SlotWithTooShortABufferIsSkipped)
    {
        VantrelProcessor p;
        setParameter (p, ParamIDs::ms, 0.0f);
        p.prepareToPlay (48000.0, 512);
        auto hosted = hostTestInstances (p, DualMono, { instance (1, 1, 2.0f), instance (1, 1, 2.0f) });

        {
            const juce::SpinLock::ScopedLockType lock (ProcessorAccess::slotLock (p));
            ProcessorAccess::slots (p)[0].channelBuffer.setSize (2, 16);
        }

        const auto input = StereoSignal::noise (512, 15);
        const auto output = process (p, input, 512);
        EXPECT_EQ (hosted[0]->processCalls.load(), 0);
        EXPECT_EQ (hosted[1]->processCalls.load(), 1);

        for (int i = 0; i < input.size(); ++i)
        {
            ASSERT_NEAR (output.left[(size_t) i], input.left[(size_t) i], 1.0e-6);
            ASSERT_NEAR (output.right[(size_t) i], 2.0f * input.right[(size_t) i], 1.0e-6);
        }

        // Chunks that fit the short buffer are processed.
        process (p, StereoSignal::noise (16, 16), 16);
        EXPECT_EQ (hosted[0]->processCalls.load(), 1);

        // So is a Stereo slot.
        auto* stereo = hostTestInstances (p, Stereo, { instance (2, 2, 2.0f, 2.0f) })[0];
        {
            const juce::SpinLock::ScopedLockType lock (ProcessorAccess::slotLock (p));
            ProcessorAccess::slots (p)[0].channelBuffer.setSize (2, 100);
        }
        process (p, input, 512);
        EXPECT_EQ (stereo->processCalls.load(), 0);
    }

    // Slot counts and modes that do not go together leave Mid and Side unchanged.
    TEST (HostedStage, MismatchedModeAndCountLeaveTheSignalUnchanged)
    {
        for (auto [mode, count] : { std::pair { Stereo, 2 }, std::pair { DualMono, 1 } })
        {
            VantrelProcessor p;
            p.prepareToPlay (48000.0, 512);
            std::vector<TestInstanceSettings> settings ((size_t) count, instance (2, 2, 2.0f, 2.0f));
            auto hosted = hostTestInstances (p, mode, settings);

            const auto input = StereoSignal::noise (512, 17);
            const auto output = process (p, input, 512);
            for (auto* h : hosted)
            {
                if (h != nullptr)
                {
                    EXPECT_EQ (h->processCalls.load(), 0);
                }
            }
            for (int i = 0; i < input.size(); ++i)
                ASSERT_NEAR (output.left[(size_t) i], input.left[(size_t) i], 1.0e-6);
        }
    }

    //==============================================================================
    TEST (HostedStage, PreparationPreparesLiveInstancesAndReleaseSkipsThem)
    {
        VantrelProcessor p;
        setParameter (p, ParamIDs::inMid, -6.0f);
        auto* hosted = hostTestInstances (p, DualMono, { instance (2, 1), instance (1, 2) })[0];
        EXPECT_EQ (hosted->prepareCalls.load(), 1) << "prepared as it went live";

        // Every preparation is preceded by a release, so that an instance that is still active
        // (a hosted VST3 ignores a second prepare with details it already knows) really takes
        // the new rate and block size.
        p.prepareToPlay (96000.0, 256);
        EXPECT_EQ (hosted->prepareCalls.load(), 2);
        EXPECT_EQ (hosted->releaseCalls.load(), 2) << "released before each preparation";
        EXPECT_EQ (hosted->preparedRate, 96000.0);
        EXPECT_EQ (hosted->preparedBlockSize, 256);
        EXPECT_EQ (ProcessorAccess::slots (p)[0].channelBuffer.getNumChannels(), 2);
        EXPECT_EQ (ProcessorAccess::slots (p)[0].channelBuffer.getNumSamples(), 256);

        p.prepareToPlay (44100.0, 1024);
        EXPECT_EQ (hosted->releaseCalls.load(), 3) << "released before it is prepared again";
        EXPECT_EQ (hosted->prepareCalls.load(), 3);
        EXPECT_EQ (ProcessorAccess::slots (p)[1].channelBuffer.getNumSamples(), 1024);

        p.releaseResources();
        EXPECT_FALSE (ProcessorAccess::prepared (p).load());
        EXPECT_EQ (hosted->releaseCalls.load(), 4);

        // Released: the chunk is still encoded with its gains and decoded, without the instances.
        const int callsBefore = hosted->processCalls.load();
        const auto input = StereoSignal::constant (256, 1.0f, 1.0f);
        const auto output = process (p, input, 256);
        EXPECT_EQ (hosted->processCalls.load(), callsBefore);
        EXPECT_NEAR (output.left[100], std::pow (10.0, -6.0 / 20.0), 1.0e-6);

        p.prepareToPlay (44100.0, 1024);
        EXPECT_EQ (hosted->releaseCalls.load(), 5);
        EXPECT_EQ (hosted->prepareCalls.load(), 4);
        process (p, input, 256);
        EXPECT_GT (hosted->processCalls.load(), callsBefore);
    }

    // A host may prepare and release from a thread of its own; the framework's message-thread lock
    // is then taken first, so that the instances' own calls never wait on the message thread while
    // the slot lock is held.
    TEST (HostedStage, PreparationOffTheMessageThreadHoldsTheMessageThreadLock)
    {
        VantrelProcessor p;
        auto* hosted = hostTestInstances (p, Stereo, { instance (2, 2) })[0];

        for (bool prepare : { true, false })
        {
            std::atomic<bool> done { false };
            std::thread host ([&]
            {
                if (prepare)
                    p.prepareToPlay (48000.0, 512);
                else
                    p.releaseResources();
                done = true;
            });

            EXPECT_TRUE (pumpUntil ([&] { return done.load(); }, 10000));
            host.join();
        }

        EXPECT_TRUE (hosted->preparedWithMessageLock.load());
        EXPECT_TRUE (hosted->releasedWithMessageLock.load());
        EXPECT_EQ (hosted->prepareCalls.load(), 2);
        EXPECT_EQ (hosted->releaseCalls.load(), 3);
    }
}

namespace
{
    // An offline render reaches the hosted instances: those live when the host switches (the
    // framework's VST3 wrapper passes the mode before every block, without a new preparation)
    // and those prepared afterwards.
    TEST (HostedStage, NonRealtimeModeReachesTheHostedInstances)
    {
        VantrelProcessor p;
        p.prepareToPlay (48000.0, 512);
        auto hosted = hostTestInstances (p, DualMono, { instance (1, 1), instance (1, 2) });
        EXPECT_FALSE (hosted[0]->isNonRealtime());

        p.setNonRealtime (true);
        EXPECT_TRUE (hosted[0]->isNonRealtime());
        EXPECT_TRUE (hosted[1]->isNonRealtime());

        p.setNonRealtime (false);
        EXPECT_FALSE (hosted[0]->isNonRealtime());
        EXPECT_FALSE (hosted[1]->isNonRealtime());

        p.setNonRealtime (true);
        auto* later = hostTestInstances (p, Stereo, { instance (2, 2) })[0];
        EXPECT_TRUE (later->isNonRealtime());
    }
}
