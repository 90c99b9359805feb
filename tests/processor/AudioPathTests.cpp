// The Mid/Side path without a hosted plug-in, and with a pass-through one where its latency
// matters: steady-state matrices, ramps, bypass, chunking and the guards of processBlock.
// Expected values come from the closed forms of the encoder and decoder, not from the engine.

#include "processor/Parameters.h"
#include "processor/VantrelProcessor.h"
#include "support/EngineDriver.h"
#include "support/ProcessorAccess.h"
#include "support/TestInstances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace testsupport;

namespace
{
    // Lies just below the mute threshold of -59.95 dB, so gainOf turns it into exactly 0.
    constexpr float offDb = -60.0f;

    // Works in double to keep its own rounding well under the engine's. The comparison is made in
    // float, so -59.95f itself counts as muted, while -59.9f gives a factor of about 0.001.
    double gainOf (float db) { return db <= -59.95f ? 0.0 : std::pow (10.0, (double) db / 20.0); }

    // The defaults match those of the plug-in: gains at 0 dB, listen on stereo, M/S on and bypass
    // off. An empty Settings therefore describes a processor that passes its input through.
    struct Settings
    {
        float inMid = 0.0f, inSide = 0.0f, outMid = 0.0f, outSide = 0.0f;
        int listen = 0;
        bool ms = true;
        bool bypass = false;
        bool throughRawValues = false; // gains written to the raw values, so off-grid ones reach the engine
    };

    void apply (VantrelProcessor& p, const Settings& s)
    {
        setParameter (p, ParamIDs::inMid, s.inMid);
        setParameter (p, ParamIDs::inSide, s.inSide);
        setParameter (p, ParamIDs::outMid, s.outMid);
        setParameter (p, ParamIDs::outSide, s.outSide);
        setParameter (p, ParamIDs::listen, (float) s.listen);
        setParameter (p, ParamIDs::ms, s.ms ? 1.0f : 0.0f);
        setParameter (p, ParamIDs::bypass, s.bypass ? 1.0f : 0.0f);

        if (s.throughRawValues)
        {
            ProcessorAccess::inMidParam (p)->store (s.inMid);
            ProcessorAccess::inSideParam (p)->store (s.inSide);
            ProcessorAccess::outMidParam (p)->store (s.outMid);
            ProcessorAccess::outSideParam (p)->store (s.outSide);
        }
    }

    // The steady output for one input sample: at "ms" on Mid = (L + R) / 2, Side = (L − R) / 2,
    // L = M + S, R = M − S; at "ms" off the Mid gains act on left and the Side gains on right.
    // Listen 1 mutes the Side output, listen 2 the Mid output.
    std::pair<double, double> steadyOutput (const Settings& s, double L, double R)
    {
        // The listen mute replaces only the output gain, so the input gain no longer matters for
        // the muted side. Bypass has no part in this formula; a case that sets it cannot be
        // checked here.
        const double outM = s.listen == ListenSide ? 0.0 : gainOf (s.outMid);
        const double outS = s.listen == ListenMid ? 0.0 : gainOf (s.outSide);

        if (! s.ms)
            return { L * gainOf (s.inMid) * outM, R * gainOf (s.inSide) * outS };

        // Example with the gains of "GainsMsOn" and input (1, 0): Mid is 0.5 x 0.501 x 1.189 =
        // 0.298 and Side 0.5 x 1.413 x 0.251 = 0.177, so the output is (0.475, 0.120).
        const double M = (L + R) * 0.5 * gainOf (s.inMid) * outM;
        const double S = (L - R) * 0.5 * gainOf (s.inSide) * outS;
        return { M + S, M - S };
    }

    struct SteadyCase
    {
        const char* name;
        Settings settings;
        // GoogleTest finds this through the argument type and prints the case name; without it a
        // failure would show the raw bytes of the struct.
        friend void PrintTo (const SteadyCase& c, std::ostream* os) { *os << c.name; }
    };

    // Starts from the defaults and lets the caller change single fields, so each case in the table
    // names only what differs.
    Settings with (std::function<void (Settings&)> change)
    {
        Settings s;
        change (s);
        return s;
    }

    class SteadyMatrix : public ::testing::TestWithParam<SteadyCase> {};

    TEST_P (SteadyMatrix, OutputFollowsTheClosedForm)
    {
        const auto& s = GetParam().settings;
        VantrelProcessor p;
        // Applied before preparation, so that the gain and M/S ramps start at their targets and
        // only the listen mute still has to move.
        apply (p, s);
        p.prepareToPlay (48000.0, 512);

        // The listen mute ramps in after preparation; 2048 samples let it settle.
        process (p, StereoSignal::noise (2048, 1), 512);
        const auto input = StereoSignal::noise (4096, 2);
        const auto output = process (p, input, 512);

        for (int i = 0; i < input.size(); ++i)
        {
            const auto [l, r] = steadyOutput (s, input.left[(size_t) i], input.right[(size_t) i]);
            // The expected value is computed in double and the engine delivers float samples, so a
            // few rounding steps are allowed for.
            ASSERT_NEAR (output.left[(size_t) i], l, 4.0e-6) << "sample " << i;
            ASSERT_NEAR (output.right[(size_t) i], r, 4.0e-6) << "sample " << i;
        }
    }

    // The names become part of the test names and may therefore hold only letters, digits and
    // underscores. In the threshold cases a gain that was not muted would be about 0.001, some 250
    // times the tolerance per unit of input. "JustAboveThresholdIsNotMuted" adds 12 dB at the
    // output, which raises the expected gain to about 0.004.
    INSTANTIATE_TEST_SUITE_P (
        AudioPath, SteadyMatrix,
        ::testing::Values (
            SteadyCase { "IdentityAtDefaultsMsOn", {} },
            SteadyCase { "IdentityAtDefaultsMsOff", with ([] (Settings& s) { s.ms = false; }) },
            SteadyCase { "GainsMsOn", with ([] (Settings& s) { s.inMid = -6.0f; s.inSide = 3.0f; s.outMid = 1.5f; s.outSide = -12.0f; }) },
            SteadyCase { "GainsMsOffMidIsLeftSideIsRight", with ([] (Settings& s) { s.inMid = -6.0f; s.inSide = 3.0f; s.outMid = 1.5f; s.outSide = -12.0f; s.ms = false; }) },
            SteadyCase { "ListenMidMsOn", with ([] (Settings& s) { s.listen = ListenMid; s.inMid = -3.0f; }) },
            SteadyCase { "ListenSideMsOn", with ([] (Settings& s) { s.listen = ListenSide; s.outSide = 2.0f; }) },
            SteadyCase { "ListenMidMsOffMutesRight", with ([] (Settings& s) { s.listen = ListenMid; s.ms = false; }) },
            SteadyCase { "ListenSideMsOffMutesLeft", with ([] (Settings& s) { s.listen = ListenSide; s.ms = false; }) },
            SteadyCase { "MidInOff", with ([] (Settings& s) { s.inMid = offDb; }) },
            SteadyCase { "SideOutOffMsOff", with ([] (Settings& s) { s.outSide = offDb; s.ms = false; }) },
            SteadyCase { "MidInAtThresholdMutes", with ([] (Settings& s) { s.inMid = -59.95f; s.throughRawValues = true; }) },
            SteadyCase { "SideInAtThresholdMutes", with ([] (Settings& s) { s.inSide = -59.95f; s.throughRawValues = true; }) },
            SteadyCase { "MidOutAtThresholdMutes", with ([] (Settings& s) { s.outMid = -59.95f; s.throughRawValues = true; s.ms = false; }) },
            SteadyCase { "SideOutAtThresholdMutes", with ([] (Settings& s) { s.outSide = -59.95f; s.throughRawValues = true; s.ms = false; }) },
            SteadyCase { "JustAboveThresholdIsNotMuted", with ([] (Settings& s) { s.inMid = -59.9f; s.outMid = 12.0f; s.throughRawValues = true; s.ms = false; }) }),
        [] (const auto& info) { return std::string (info.param.name); });

    // At or below the threshold the signal is exactly zero, not merely small.
    TEST (AudioPath, GainAtThresholdSilencesExactly)
    {
        for (float db : { -59.95f, -60.0f, -1000.0f })
        {
            VantrelProcessor p;
            setParameter (p, ParamIDs::ms, 0.0f);
            p.prepareToPlay (48000.0, 512);
            ProcessorAccess::inMidParam (p)->store (db);
            ProcessorAccess::outSideParam (p)->store (db);
            process (p, StereoSignal::noise (2048, 3), 512); // lets the 20 ms ramps run out
            const auto out = process (p, StereoSignal::noise (1024, 4), 512);

            for (int i = 0; i < out.size(); ++i)
            {
                ASSERT_EQ (out.left[(size_t) i], 0.0f) << db << " dB, sample " << i;
                ASSERT_EQ (out.right[(size_t) i], 0.0f) << db << " dB, sample " << i;
            }
        }
    }

    //==============================================================================
    // One M/S ramp step of 0.5: at 100 Hz a 20 ms ramp is two samples long.
    TEST (AudioPath, RampValueHalfEncodesAndDecodesAsWritten)
    {
        for (bool switchOn : { false, true })
        {
            VantrelProcessor p;
            // Starts in the opposite state of the one being switched to. The middle of a two-step
            // ramp is 0.5 in both directions, so the same numbers are expected for both.
            setParameter (p, ParamIDs::ms, switchOn ? 0.0f : 1.0f);
            p.prepareToPlay (100.0, 16);
            TestInstanceSettings passThrough;
            passThrough.recordCapacity = 16;
            auto* recorder = hostTestInstances (p, Stereo, { passThrough })[0];

            // Four settled samples come first, so index 4 of the recording is the first sample
            // after the switch.
            process (p, StereoSignal::constant (4, 1.0f, 0.0f), 16);
            setParameter (p, ParamIDs::ms, switchOn ? 1.0f : 0.0f);
            const auto out = process (p, StereoSignal::constant (2, 1.0f, 0.0f), 16);

            // At m = 0.5 the input (1, 0) is encoded to Mid 1 - m/2 = 0.75 and Side m/2 = 0.25.
            // Decoding gives 0.75 + 0.5 x 0.25 = 0.875 on the left and (0.75 - 2 x 0.25) x 0.5 +
            // 0.25 = 0.375 on the right. All of these are exact in binary, so equality can be
            // demanded.
            EXPECT_EQ (out.left[0], 0.875f) << "switching " << (switchOn ? "on" : "off");
            EXPECT_EQ (out.right[0], 0.375f);
            EXPECT_EQ (recorder->received[0][4], 0.75f) << "Mid on the way";
            EXPECT_EQ (recorder->received[1][4], 0.25f) << "Side on the way";

            // One step later the ramp has arrived: (1, 0) comes out unchanged either way.
            EXPECT_EQ (out.left[1], 1.0f);
            EXPECT_EQ (out.right[1], 0.0f);
        }
    }

    //==============================================================================
    struct RampCase
    {
        const char* name;
        // The input is picked so that only the ramp under test can be heard: (1, 1) has no Side
        // and (1, -1) has no Mid.
        float inputL, inputR;
        std::function<void (VantrelProcessor&)> before; // applied before preparation
        std::function<void (VantrelProcessor&)> change; // applied at a block boundary
        float finalL, finalR;
        friend void PrintTo (const RampCase& c, std::ostream* os) { *os << c.name; }
    };

    struct RampLength
    {
        double rate;
        // The whole number of samples in 20 ms: 44100 x 0.02 = 882 and 48000 x 0.02 = 960.
        int samples;
    };

    class RampLengths : public ::testing::TestWithParam<std::tuple<RampCase, RampLength>> {};

    // A ramp moves from the first sample after the change and lands exactly on its target at
    // sample floor (rate × 0.02) − 1, then stays.
    TEST_P (RampLengths, RampRunsForTwentyMilliseconds)
    {
        const auto& [c, length] = GetParam();
        VantrelProcessor p;
        // A case without preliminary settings holds an empty function, and calling that would
        // throw.
        if (c.before)
            c.before (p);
        p.prepareToPlay (length.rate, 512);

        const auto settled = process (p, StereoSignal::constant (4096, c.inputL, c.inputR), 512);
        c.change (p);
        // The 600 extra samples show that the output stays on its target once it has arrived.
        const auto out = process (p, StereoSignal::constant (length.samples + 600, c.inputL, c.inputR), 512);

        // Ends up as the last index at which either channel is off its final value. A ramp that is
        // too short gives a smaller number; one that is too long, or an output that leaves the
        // target again, gives a larger one.
        int lastMoving = -1;
        for (int i = 0; i < out.size(); ++i)
            if (out.left[(size_t) i] != c.finalL || out.right[(size_t) i] != c.finalR)
                lastMoving = i;

        // For 882 samples the target is reached at index 881, so 880 is the last one still moving.
        // The comparison above is exact, so a ramp that only comes close to its target fails too.
        EXPECT_EQ (lastMoving, length.samples - 2);
        EXPECT_TRUE (out.left[0] != settled.left.back() || out.right[0] != settled.right.back())
            << "the ramp starts with the first sample after the change";
    }

    // "BypassOn" first mutes both inputs, so the processed path is silent and the final (1, 1) can
    // only be the dry signal fading in. The two M/S cases begin and end at (1, 0) and leave it
    // only on the way: at m the left dips by m(1 - m)/2 and the right rises by 1.5m(1 - m).
    const RampCase rampCases[] = {
        { "MidIn", 1.0f, 1.0f, nullptr, [] (VantrelProcessor& p) { setParameter (p, ParamIDs::inMid, offDb); }, 0.0f, 0.0f },
        { "SideIn", 1.0f, -1.0f, nullptr, [] (VantrelProcessor& p) { setParameter (p, ParamIDs::inSide, offDb); }, 0.0f, 0.0f },
        { "MidOut", 1.0f, 1.0f, nullptr, [] (VantrelProcessor& p) { setParameter (p, ParamIDs::outMid, offDb); }, 0.0f, 0.0f },
        { "SideOut", 1.0f, -1.0f, nullptr, [] (VantrelProcessor& p) { setParameter (p, ParamIDs::outSide, offDb); }, 0.0f, 0.0f },
        { "ListenMidMutesSide", 1.0f, -1.0f, nullptr, [] (VantrelProcessor& p) { setParameter (p, ParamIDs::listen, 1.0f); }, 0.0f, 0.0f },
        { "ListenSideMutesMid", 1.0f, 1.0f, nullptr, [] (VantrelProcessor& p) { setParameter (p, ParamIDs::listen, 2.0f); }, 0.0f, 0.0f },
        { "BypassOn", 1.0f, 1.0f,
          [] (VantrelProcessor& p) { setParameter (p, ParamIDs::inMid, offDb); setParameter (p, ParamIDs::inSide, offDb); },
          [] (VantrelProcessor& p) { setParameter (p, ParamIDs::bypass, 1.0f); }, 1.0f, 1.0f },
        { "MsOff", 1.0f, 0.0f, nullptr, [] (VantrelProcessor& p) { setParameter (p, ParamIDs::ms, 0.0f); }, 1.0f, 0.0f },
        { "MsOn", 1.0f, 0.0f, [] (VantrelProcessor& p) { setParameter (p, ParamIDs::ms, 0.0f); },
          [] (VantrelProcessor& p) { setParameter (p, ParamIDs::ms, 1.0f); }, 1.0f, 0.0f },
    };

    // Each of the nine ramps runs at both rates, which makes 18 tests with names such as
    // "MidInAt44100".
    INSTANTIATE_TEST_SUITE_P (AudioPath, RampLengths,
                              ::testing::Combine (::testing::ValuesIn (rampCases),
                                                  ::testing::Values (RampLength { 44100.0, 882 }, RampLength { 48000.0, 960 })),
                              [] (const auto& info)
                              {
                                  return std::string (std::get<0> (info.param).name) + "At"
                                       + std::to_string ((int) std::get<1> (info.param).rate);
                              });

    //==============================================================================
    // "ms" switched off while (1, 0) plays through a hosted pass-through of latency D: the decoder
    // uses the ramp value the hosted output was encoded with, D samples earlier. So the output stays
    // exactly (1, 0) for D samples and then follows the matrix at the encoder's ramp values.
    class DelayedDecoderRamp : public ::testing::TestWithParam<int> {};

    TEST_P (DelayedDecoderRamp, DecoderRampStartsLatencySamplesLater)
    {
        const int latency = GetParam();
        constexpr double rate = 48000.0;
        VantrelProcessor p;
        p.prepareToPlay (rate, 512);
        TestInstanceSettings passThrough;
        passThrough.latency = latency;
        hostTestInstances (p, Stereo, { passThrough });
        // The indexes below all count from this latency, so a wrong total would make every later
        // comparison meaningless.
        ASSERT_EQ (p.totalLatency.load(), latency);

        // The extra samples fill the delay through the hosted plug-in, so what leaves it during
        // the next call was encoded in the steady state.
        process (p, StereoSignal::constant (latency + 4096, 1.0f, 0.0f), 512);
        setParameter (p, ParamIDs::ms, 0.0f);
        const auto out = process (p, StereoSignal::constant (latency + 960 + 300, 1.0f, 0.0f), 512);

        // The encoder is already ramping during these samples, but what arrives at the decoder was
        // still encoded at m = 1 and has to be decoded that way.
        for (int i = 0; i < latency; ++i)
        {
            ASSERT_NEAR (out.left[(size_t) i], 1.0f, 1.0e-6) << "sample " << i;
            ASSERT_NEAR (out.right[(size_t) i], 0.0f, 1.0e-6) << "sample " << i;
        }

        juce::SmoothedValue<float> encoderRamp;
        // The ramp length is set first, because setTargetValue spreads the change over the steps
        // known at that moment: here 960 steps from 1 down to 0.
        encoderRamp.reset (rate, 0.02);
        encoderRamp.setCurrentAndTargetValue (1.0f);
        encoderRamp.setTargetValue (0.0f);

        // The reference ramp takes its first step at output index latency, so output sample
        // latency + n is paired with the ramp value the encoder used for input sample n.
        for (int i = latency; i < out.size(); ++i)
        {
            // Input (1, 0) encoded at m: Mid = 1 − m/2, Side = m/2; decoded at the same m.
            const double m = encoderRamp.getNextValue();
            const double mid = 1.0 - m / 2.0, side = m / 2.0;
            // The two ends of the ramp check out: m = 1 gives Mid and Side 0.5 and the output (1,
            // 0), and m = 0 gives Mid 1, Side 0 and again (1, 0).
            ASSERT_NEAR (out.left[(size_t) i], mid + m * side, 1.0e-6) << "sample " << i;
            ASSERT_NEAR (out.right[(size_t) i], (mid - 2.0 * side) * m + side, 1.0e-6) << "sample " << i;
        }
    }

    // The latencies are chosen around the block of 512 and the ramp of 960 samples: none, less
    // than a block, between block and ramp, and longer than the ramp. At 1500 the encoder has
    // finished before the decoder begins.
    INSTANTIATE_TEST_SUITE_P (AudioPath, DelayedDecoderRamp, ::testing::Values (0, 100, 700, 1500),
                              [] (const auto& info) { return "Latency" + std::to_string (info.param); });

    //==============================================================================
    // Once bypass has ramped in, the output is the input delayed by the total latency, whatever the
    // hosted plug-in, the gains and the listen control do.
    class BypassDelay : public ::testing::TestWithParam<std::tuple<int, bool>> {};

    TEST_P (BypassDelay, OutputIsTheInputDelayedByTheLatency)
    {
        const auto [latency, ms] = GetParam();
        VantrelProcessor p;
        setParameter (p, ParamIDs::ms, ms ? 1.0f : 0.0f);
        // These settings and the gains of the hosted instance would clearly change the sound, so
        // any part of the processed path left in the output after the bypass ramp would show.
        setParameter (p, ParamIDs::listen, 1.0f);
        setParameter (p, ParamIDs::inMid, -12.0f);
        p.prepareToPlay (48000.0, 512);

        TestInstanceSettings transform;
        transform.latency = latency;
        transform.gain0 = 0.3f;
        transform.gain1 = -2.0f;
        hostTestInstances (p, Stereo, { transform });

        // Four whole blocks of 512, so the switch falls on a block boundary.
        constexpr int switchAt = 2048;
        const auto input = StereoSignal::noise (switchAt + 960 + latency + 4096, 5);
        auto output = process (p, input.slice (0, switchAt), 512);
        setParameter (p, ParamIDs::bypass, 1.0f);
        // Joining both parts keeps input and output on one common index for the comparison below.
        output = output.then (process (p, input.slice (switchAt, input.size()), 512));

        // Begins where the 960-sample bypass ramp has ended. At latency 1000 the first sample
        // compared is input sample 2008, from before the switch, so the dry delay must be fed even
        // while bypass is off.
        for (int i = switchAt + 960; i < input.size(); ++i)
        {
            ASSERT_NEAR (output.left[(size_t) i], input.left[(size_t) (i - latency)], 1.0e-6) << "sample " << i;
            ASSERT_NEAR (output.right[(size_t) i], input.right[(size_t) (i - latency)], 1.0e-6) << "sample " << i;
        }
    }

    INSTANTIATE_TEST_SUITE_P (AudioPath, BypassDelay,
                              ::testing::Combine (::testing::Values (0, 64, 1000), ::testing::Bool()),
                              [] (const auto& info)
                              {
                                  return "Latency" + std::to_string (std::get<0> (info.param))
                                       + (std::get<1> (info.param) ? "MsOn" : "MsOff");
                              });

    //==============================================================================
    struct ChunkCase
    {
        int prepared;
        int hostBlock;
        // The sizes the hosted instance should be called with, in order; they add up to hostBlock.
        std::vector<int> chunks;
    };

    class Chunking : public ::testing::TestWithParam<ChunkCase> {};

    // A host block longer than the prepared size is processed in chunks of at most that size, and
    // gives the same samples as host blocks of those chunk sizes would.
    TEST_P (Chunking, LongBlocksAreSplitIntoPreparedSizeChunks)
    {
        const auto& c = GetParam();
        const auto input = StereoSignal::noise (c.hostBlock, 6);
        StereoSignal outputs[2];

        // The first run hands over the whole host block and the second hands over blocks of the
        // prepared size. Each has a new processor, so both begin from the same state.
        for (int run = 0; run < 2; ++run)
        {
            VantrelProcessor p;
            p.prepareToPlay (44100.0, c.prepared);
            TestInstanceSettings recorder;
            // A few samples of latency make the delayed signal cross from one chunk into the next,
            // so history lost at a chunk boundary would show.
            recorder.latency = 3;
            auto* instance = hostTestInstances (p, Stereo, { recorder })[0];

            // Ramps moving through the block, so that each chunk's parameter reading shows.
            setParameter (p, ParamIDs::inMid, -6.0f);
            setParameter (p, ParamIDs::ms, 0.0f);

            if (run == 0)
            {
                outputs[run] = process (p, input, c.hostBlock);
                // The number of calls is asserted before the loop, which reads one recorded size
                // for each expected chunk.
                ASSERT_EQ (instance->processCalls.load(), (int) c.chunks.size());
                for (size_t i = 0; i < c.chunks.size(); ++i)
                    EXPECT_EQ (instance->callSizes[i], c.chunks[i]) << "chunk " << i;
            }
            else
            {
                outputs[run] = process (p, input, c.prepared);
            }
        }

        // Compared bit for bit, without tolerance: both runs should do the same arithmetic on the
        // same chunks, so there is no rounding difference to allow for.
        EXPECT_EQ (0, std::memcmp (outputs[0].left.data(), outputs[1].left.data(), sizeof (float) * (size_t) input.size()));
        EXPECT_EQ (0, std::memcmp (outputs[0].right.data(), outputs[1].right.data(), sizeof (float) * (size_t) input.size()));
    }

    INSTANTIATE_TEST_SUITE_P (
        AudioPath, Chunking,
        ::testing::Values (ChunkCase { 512, 1000, { 512, 488 } }, ChunkCase { 512, 512, { 512 } },
                           ChunkCase { 512, 5000, { 512, 512, 512, 512, 512, 512, 512, 512, 512, 392 } },
                           ChunkCase { 256, 257, { 256, 1 } }, ChunkCase { 1, 3, { 1, 1, 1 } }),
        [] (const auto& info) { return std::to_string (info.param.hostBlock) + "In" + std::to_string (info.param.prepared); });

    // Preparation with a block size below 2 gives chunks of one sample, with work buffers to match.
    TEST (AudioPath, BlockSizeBelowTwoAtPreparationGivesOneSampleChunks)
    {
        for (int blockSize : { 1, 0, -5 })
        {
            VantrelProcessor p;
            p.prepareToPlay (48000.0, blockSize);
            EXPECT_EQ (ProcessorAccess::maxBlockSize (p), 1);
            EXPECT_EQ (ProcessorAccess::midSideBuffer (p).getNumSamples(), 1);
            EXPECT_EQ (ProcessorAccess::dryBuffer (p).getNumSamples(), 1);
            EXPECT_EQ (ProcessorAccess::msRamp (p).size(), 1u);
            EXPECT_EQ (ProcessorAccess::msRampDelayed (p).size(), 1u);

            auto* instance = hostTestInstances (p, Stereo, { TestInstanceSettings {} })[0];
            EXPECT_EQ (instance->preparedBlockSize, 1);
            EXPECT_EQ (ProcessorAccess::slots (p)[0].channelBuffer.getNumSamples(), 1);

            const auto input = StereoSignal::noise (64, 7);
            const auto output = process (p, input, 64);
            EXPECT_EQ (instance->processCalls.load(), 64);

            for (int i = 0; i < input.size(); ++i)
            {
                ASSERT_NEAR (output.left[(size_t) i], input.left[(size_t) i], 1.0e-6);
                ASSERT_NEAR (output.right[(size_t) i], input.right[(size_t) i], 1.0e-6);
            }
        }
    }

    //==============================================================================
    // Preparation resets every ramp to its parameter's value except the listen mute, which then
    // ramps in, and clears the delay history.
    TEST (AudioPath, PreparationStopsRampsAndClearsHistory)
    {
        VantrelProcessor p;
        setParameter (p, ParamIDs::listen, 1.0f);
        setParameter (p, ParamIDs::inMid, -6.0f);
        p.prepareToPlay (48000.0, 512);

        // Input (1, -1): Mid 0, Side 1; the Side output starts at full gain and falls to 0.
        const auto side = process (p, StereoSignal::constant (1200, 1.0f, -1.0f), 512);
        // The listen mute takes its first step at once, so sample 0 is already 1/960 below full
        // gain. After 960 steps, at index 959, it is exactly 0.
        EXPECT_NEAR (side.left[0], 1.0f - 1.0f / 960.0f, 1.0e-5);
        EXPECT_NEAR (side.right[0], -(1.0f - 1.0f / 960.0f), 1.0e-5);
        EXPECT_EQ (side.left[959], 0.0f);

        // In the middle of a ramp towards "Off", a new preparation jumps to it.
        setParameter (p, ParamIDs::listen, 0.0f);
        setParameter (p, ParamIDs::inMid, offDb);
        // 100 of the 960 ramp samples have passed when the processor is prepared again, so a ramp
        // that merely carried on would still let the signal through.
        process (p, StereoSignal::constant (100, 1.0f, 1.0f), 512);
        p.prepareToPlay (48000.0, 512);
        const auto jumped = process (p, StereoSignal::constant (16, 1.0f, 1.0f), 512);
        // The input (1, 1) has no Side, so the listen control, which was changed too, cannot
        // affect this value; only the muted Mid gain counts.
        EXPECT_EQ (jumped.left[0], 0.0f);
        EXPECT_EQ (jumped.right[0], 0.0f);

        // An impulse on its way through the dry delay is gone after a new preparation.
        setParameter (p, ParamIDs::bypass, 1.0f);
        TestInstanceSettings delayed;
        delayed.latency = 50;
        hostTestInstances (p, Stereo, { delayed });
        // Needed to make bypass start fully on, so that only the dry delay is heard from here.
        p.prepareToPlay (48000.0, 512);
        // With a delay of 50, the impulse is still 30 samples from the output when this call ends.
        // Without clearing it would come out at sample 30 of the next one, inside the 100 that are
        // checked.
        process (p, StereoSignal::impulse (20, 0, 1.0f, 1.0f), 512);
        p.prepareToPlay (48000.0, 512);
        const auto cleared = process (p, StereoSignal::silence (100), 512);
        for (int i = 0; i < cleared.size(); ++i)
            ASSERT_EQ (cleared.left[(size_t) i], 0.0f) << "sample " << i;
    }

    //==============================================================================
    bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;
        return true;
    }

    // Samples lie from -0.5 up to but not including 0.5. The fixed seed makes every call with the
    // same sizes return the same noise, so failures can be repeated.
    juce::AudioBuffer<float> noiseBuffer (int channels, int samples)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        juce::Random random (8);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
        return buffer;
    }

    TEST (AudioPath, BlockBeforeFirstPreparationIsLeftUntouched)
    {
        VantrelProcessor p;
        // Both settings would change the block audibly, so an untouched buffer proves that nothing
        // was processed.
        setParameter (p, ParamIDs::inMid, -12.0f);
        setParameter (p, ParamIDs::listen, 2.0f);
        juce::MidiBuffer midi;

        for (int samples : { 1, 512, 4096 })
        {
            auto buffer = noiseBuffer (2, samples);
            const auto original = buffer;
            p.processBlock (buffer, midi);
            EXPECT_TRUE (identical (buffer, original)) << samples << " samples";
        }
    }

    TEST (AudioPath, WorkBuffersSmallerThanThePreparedSizeLeaveTheBlockUntouched)
    {
        const std::pair<const char*, std::function<void (VantrelProcessor&)>> shrinks[] = {
            { "midSideBuffer", [] (VantrelProcessor& p) { ProcessorAccess::midSideBuffer (p).setSize (2, 16); } },
            { "dryBuffer", [] (VantrelProcessor& p) { ProcessorAccess::dryBuffer (p).setSize (2, 16); } },
            { "msRamp", [] (VantrelProcessor& p) { ProcessorAccess::msRamp (p).resize (16); } },
            { "msRampDelayed", [] (VantrelProcessor& p) { ProcessorAccess::msRampDelayed (p).resize (16); } },
        };

        for (const auto& [name, shrink] : shrinks)
        {
            VantrelProcessor p;
            setParameter (p, ParamIDs::inMid, -12.0f);
            p.prepareToPlay (48000.0, 512);
            shrink (p);

            juce::MidiBuffer midi;
            auto buffer = noiseBuffer (2, 512);
            const auto original = buffer;
            p.processBlock (buffer, midi);
            EXPECT_TRUE (identical (buffer, original)) << name;
        }
    }

    TEST (AudioPath, OnlyTheFirstTwoChannelsOfAtLeastTwoAreProcessed)
    {
        VantrelProcessor p;
        setParameter (p, ParamIDs::inMid, -12.0f);
        p.prepareToPlay (48000.0, 512);
        juce::MidiBuffer midi;

        auto mono = noiseBuffer (1, 256);
        const auto monoOriginal = mono;
        p.processBlock (mono, midi);
        EXPECT_TRUE (identical (mono, monoOriginal));

        // A block without samples only has to return; there is nothing to compare afterwards.
        juce::AudioBuffer<float> empty (2, 0);
        p.processBlock (empty, midi);

        auto four = noiseBuffer (4, 256);
        const auto fourOriginal = four;
        p.processBlock (four, midi);
        // The first channel must have changed, otherwise the untouched channels 2 and 3 could
        // simply mean that the whole block was skipped.
        EXPECT_NE (0, std::memcmp (four.getReadPointer (0), fourOriginal.getReadPointer (0), 256 * sizeof (float)));
        for (int ch : { 2, 3 })
            EXPECT_EQ (0, std::memcmp (four.getReadPointer (ch), fourOriginal.getReadPointer (ch), 256 * sizeof (float)))
                << "channel " << ch;
    }

    TEST (AudioPath, EveryBlockRecordsWhenItStarted)
    {
        VantrelProcessor p;
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (1, 16); // even a block that is not processed

        const auto before = juce::Time::getMillisecondCounter();
        p.processBlock (buffer, midi);
        const auto after = juce::Time::getMillisecondCounter();

        EXPECT_GE (ProcessorAccess::lastProcessTime (p).load(), before);
        EXPECT_LE (ProcessorAccess::lastProcessTime (p).load(), after);
    }
}
