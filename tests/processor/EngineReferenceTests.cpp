// The engine's arithmetic written out plainly, one sample at a time, as the oracle that the
// processor's optimised loops must match bit for bit: with ramps moving, host blocks longer than the
// prepared size, latency changes, and nothing, one or two hosted instances.

#include "processor/Parameters.h"
#include "processor/VantrelProcessor.h"
#include "support/EngineDriver.h"
#include "support/ProcessorAccess.h"
#include "support/TestInstances.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

using namespace testsupport;

namespace
{
    // A delay line over one ring of samples and one write index. Each call to step stores a sample
    // and moves on, so the history stays right only if step runs exactly once per sample, even
    // while the delay is 0.
    struct ReferenceDelay
    {
        std::vector<float> ring = std::vector<float> (262144, 0.0f);
        int writePos = 0;

        // The sample is written before the read, so a delay of 0 returns x itself. A read index
        // below 0 wraps once: with writePos 2 and delay 5, r is -3 and becomes 262141.
        float step (float x, int delay)
        {
            const int size = (int) ring.size();
            // The longest delay is one less than the ring size. One more would land on the slot
            // just written and act as no delay at all.
            delay = std::clamp (delay, 0, size - 1);
            ring[(size_t) writePos] = x;
            int r = writePos - delay;
            if (r < 0)
                r += size;
            const float y = ring[(size_t) r];
            writePos = (writePos + 1) % size;
            return y;
        }
    };

    // Runs its own instances, built from the same settings as the processor's, but reads the
    // parameters live from that processor. Both sides must therefore process a block before any
    // parameter changes again.
    class ReferenceEngine
    {
    public:
        ReferenceEngine (VantrelProcessor& parametersOf, double rate, int blockSize, HostingMode hostingMode,
                         const std::vector<TestInstanceSettings>& settings)
            : p (parametersOf), maxBlock (std::max (1, blockSize)), mode (hostingMode), count ((int) settings.size())
        {
            // There are two slots for instances and buffers, so settings may hold at most two
            // entries.
            for (size_t i = 0; i < settings.size(); ++i)
            {
                instances[i] = std::make_unique<TestInstance> (settings[i]);
                instances[i]->prepareToPlay (rate, maxBlock);
                // At least two channels, because the Stereo path fills channels 0 and 1 whatever
                // the layout. A 1 in, 2 out instance also needs the second channel for its output.
                buffers[i].setSize (std::max ({ 2, settings[i].numIns, settings[i].numOuts }), maxBlock);
            }

            const std::pair<juce::SmoothedValue<float>*, float> initial[] = {
                { &inMid, dbToGain (*ProcessorAccess::inMidParam (p)) },   { &inSide, dbToGain (*ProcessorAccess::inSideParam (p)) },
                { &outMid, dbToGain (*ProcessorAccess::outMidParam (p)) }, { &outSide, dbToGain (*ProcessorAccess::outSideParam (p)) },
                { &bypassMix, switchOf (*ProcessorAccess::bypassParam (p)) }, { &msMix, switchOf (*ProcessorAccess::msParam (p)) },
            };
            for (auto [ramp, value] : initial)
            {
                // The ramp length is set first, 960 steps at 48000 Hz, then the value is placed
                // without a ramp, so that the first block starts at rest on the current
                // parameters.
                ramp->reset (rate, 0.02);
                ramp->setCurrentAndTargetValue (value);
            }

            // The delayed copy of the ms ramp must begin with the mode already in force. A ring of
            // zeros would decode the first samples as left and right even with ms on.
            std::fill (rampDelay.ring.begin(), rampDelay.ring.end(), msMix.getCurrentValue());
            mid.resize ((size_t) maxBlock);
            side.resize ((size_t) maxBlock);
            updateLatency();
        }

        TestInstance& instance (int i) { return *instances[(size_t) i]; }

        // Call this after an instance's latency changes, since chunk uses only the stored results.
        // Latencies of 64 and 200 give a total of 200 and alignments of 136 and 0. With one
        // instance the total is its own latency and nothing is aligned.
        void updateLatency()
        {
            int lat[2] = { 0, 0 };
            for (int i = 0; i < count; ++i)
                lat[i] = std::clamp (instances[(size_t) i]->getLatencySamples(), 0, 262143);
            total = std::max (lat[0], lat[1]);
            align[0] = count >= 2 ? total - lat[0] : 0;
            align[1] = count >= 2 ? total - lat[1] : 0;
        }

        // Cuts a host block into chunks that fit the prepared buffers: 1300 samples at a size of
        // 512 become 512, 512 and 276. Parameters are read again for each chunk, while ramps and
        // delays carry on across the cuts.
        void process (float* L, float* R, int n)
        {
            for (int pos = 0; pos < n; pos += maxBlock)
                chunk (L + pos, R + pos, std::min (maxBlock, n - pos));
        }

    private:
        static float switchOf (float raw) { return raw > 0.5f ? 1.0f : 0.0f; }

        // A new target starts a full-length ramp from wherever the value is now, so a change in
        // mid-ramp causes no jump.
        static void retarget (juce::SmoothedValue<float>& ramp, float target)
        {
            if (! juce::approximatelyEqual (target, ramp.getTargetValue()))
                ramp.setTargetValue (target);
        }

        void chunk (float* L, float* R, int n)
        {
            const int d = total;
            std::vector<float> dryL ((size_t) n), dryR ((size_t) n), m ((size_t) n), a ((size_t) n);

            // The dry delays run whether or not bypass is on, so their history is ready when it is
            // switched. The input has to be taken here because the last loop overwrites L and R.
            for (int i = 0; i < n; ++i)
            {
                dryL[(size_t) i] = dryDelay[0].step (L[i], d);
                dryR[(size_t) i] = dryDelay[1].step (R[i], d);
            }

            retarget (msMix, switchOf (*ProcessorAccess::msParam (p)));
            // m encodes the samples going in and a, the same ramp delayed by the total latency,
            // decodes those coming out. A sample is thus decoded with the mix it was encoded with,
            // even while ms is moving.
            for (int i = 0; i < n; ++i)
            {
                m[(size_t) i] = msMix.getNextValue();
                a[(size_t) i] = rampDelay.step (m[(size_t) i], d);
            }

            retarget (inMid, dbToGain (*ProcessorAccess::inMidParam (p)));
            retarget (inSide, dbToGain (*ProcessorAccess::inSideParam (p)));
            for (int i = 0; i < n; ++i)
            {
                const float mi = m[(size_t) i];
                // At mi = 0 this pair is L and R, at mi = 1 it is half the sum and half the
                // difference: 0.8 and 0.2 become 0.5 and 0.3. The order of operations decides the
                // float rounding, so rearranging the formula can break the bit-exact match.
                mid[(size_t) i] = (((L[i] + R[i]) * 0.5f - L[i]) * mi + L[i]) * inMid.getNextValue();
                side[(size_t) i] = (((L[i] - R[i]) * 0.5f - R[i]) * mi + R[i]) * inSide.getNextValue();
            }

            hostedStage (n);

            // Listen acts on the output gains: 1 fades Side out and 2 fades Mid out, through the
            // same ramps as the gain parameters.
            const int k = juce::roundToInt (ProcessorAccess::listenParam (p)->load());
            retarget (outMid, k == 2 ? 0.0f : dbToGain (*ProcessorAccess::outMidParam (p)));
            retarget (outSide, k == 1 ? 0.0f : dbToGain (*ProcessorAccess::outSideParam (p)));
            retarget (bypassMix, switchOf (*ProcessorAccess::bypassParam (p)));

            for (int i = 0; i < n; ++i)
            {
                // All three ramps advance once per sample whatever their values, which keeps them
                // in step with the processor's.
                const float gM = outMid.getNextValue();
                const float gS = outSide.getNextValue();
                const float e = bypassMix.getNextValue();
                const float ai = a[(size_t) i];
                const float M = gM * mid[(size_t) i];
                const float S = gS * side[(size_t) i];
                const float wetL = M + ai * S;
                // With ai = 1 the pair decodes to M + S and M - S, so 0.5 and 0.3 give 0.8 and 0.2
                // again. With ai = 0 it is M and S unchanged.
                const float wetR = (M - (S + S)) * ai + S;
                // Crossfades from wet at e = 0 to the delayed dry signal at e = 1.
                L[i] = (dryL[(size_t) i] - wetL) * e + wetL;
                R[i] = (dryR[(size_t) i] - wetR) * e + wetR;
            }
        }

        // Replaces mid and side in place. A mode and count that match neither branch leave both as
        // they are, which is also how the case with nothing hosted passes through.
        void hostedStage (int n)
        {
            juce::MidiBuffer midi;

            if (mode == Stereo && count == 1)
            {
                // The view shares the slot's memory and only shortens it to n samples, so the
                // instance sees the chunk's true length.
                juce::AudioBuffer<float> view (buffers[0].getArrayOfWritePointers(), buffers[0].getNumChannels(), n);
                view.clear();
                view.copyFrom (0, 0, mid.data(), n);
                view.copyFrom (1, 0, side.data(), n);
                instances[0]->processBlock (view, midi);
                std::copy (view.getReadPointer (0), view.getReadPointer (0) + n, mid.begin());
                std::copy (view.getReadPointer (1), view.getReadPointer (1) + n, side.begin());
            }
            else if (mode == DualMono && count == 2)
            {
                float* signals[] = { mid.data(), side.data() };
                for (size_t s = 0; s < 2; ++s)
                {
                    auto& inst = *instances[s];
                    float* x = signals[s];
                    juce::AudioBuffer<float> view (buffers[s].getArrayOfWritePointers(), buffers[s].getNumChannels(), n);
                    // The buffer still holds the previous chunk's output. Without clearing,
                    // channels beyond the instance's inputs would pass that old audio in.
                    view.clear();
                    for (int ch = 0; ch < inst.settings.numIns; ++ch)
                        view.copyFrom (ch, 0, x, n);
                    inst.processBlock (view, midi);
                    for (int i = 0; i < n; ++i)
                    {
                        // A stereo output is averaged, so 0.6 and 0.2 give 0.4. A mono output
                        // comes from channel 0 alone.
                        const float y = inst.settings.numOuts < 2 ? view.getSample (0, i)
                                                                  : (view.getSample (0, i) + view.getSample (1, i)) * 0.5f;
                        // The alignment delay is stepped even at 0, so that a later latency change
                        // finds real history in it.
                        x[i] = alignDelay[s].step (y, align[s]);
                    }
                }
            }
        }

        VantrelProcessor& p;
        const int maxBlock;
        const HostingMode mode;
        const int count;
        std::array<std::unique_ptr<TestInstance>, 2> instances;
        std::array<juce::AudioBuffer<float>, 2> buffers;
        std::vector<float> mid, side;
        juce::SmoothedValue<float> inMid, inSide, outMid, outSide, bypassMix, msMix;
        ReferenceDelay dryDelay[2], rampDelay, alignDelay[2];
        int total = 0;
        int align[2] = { 0, 0 };
    };

    struct ReferenceCase
    {
        const char* name;
        HostingMode mode;
        std::vector<TestInstanceSettings> instances;
        double rate;
        int blockSize;

        // GoogleTest finds this function by argument lookup and prints the case's name in its
        // messages.
        friend void PrintTo (const ReferenceCase& c, std::ostream* os) { *os << c.name; }
    };

    TestInstanceSettings instanceWith (int ins, int outs, int latency, float g0, float g1)
    {
        TestInstanceSettings s;
        s.numIns = ins;
        s.numOuts = outs;
        s.latency = latency;
        s.gain0 = g0;
        s.gain1 = g1;
        return s;
    }

    class EngineMatchesReference : public ::testing::TestWithParam<ReferenceCase> {};

    // Random host blocks (many longer than the prepared size), random parameter changes that keep
    // ramps starting and restarting, and now and then a change of the hosted latency.
    TEST_P (EngineMatchesReference, BitForBit)
    {
        const auto& c = GetParam();
        VantrelProcessor processor;
        processor.prepareToPlay (c.rate, c.blockSize);
        auto live = hostTestInstances (processor, c.mode, c.instances);
        // Built before any parameter moves, so both engines start with their ramps at the same
        // values.
        ReferenceEngine reference (processor, c.rate, c.blockSize, c.mode, c.instances);

        // The fixed seed repeats the same run each time, so a reported block and sample can be
        // reached again.
        std::mt19937 random (20240611);
        const float gains[] = { -60.0f, -59.9f, -24.0f, -6.0f, 0.0f, 3.5f, 12.0f };
        const char* gainIDs[] = { ParamIDs::inMid, ParamIDs::inSide, ParamIDs::outMid, ParamIDs::outSide };
        auto pick = [&random] (int n) { return (int) (random() % (unsigned) n); };

        juce::MidiBuffer midi;
        int position = 0;

        for (int block = 0; block < 400; ++block)
        {
            if (pick (3) == 0)
            {
                switch (pick (4))
                {
                    case 0:  setParameter (processor, gainIDs[pick (4)], gains[pick (7)]); break;
                    case 1:  setParameter (processor, ParamIDs::listen, (float) pick (3)); break;
                    case 2:  setParameter (processor, ParamIDs::bypass, (float) pick (2)); break;
                    default: setParameter (processor, ParamIDs::ms, (float) pick (2)); break;
                }
            }

            // The size check comes first because pick (0) would divide by zero.
            if (c.instances.size() > 0 && pick (20) == 0)
            {
                const int slot = pick ((int) c.instances.size());
                const int latency = pick (700);
                // Both copies of the instance get the new latency and both engines refresh their
                // totals before the next block. Leaving out either side would shift its delays
                // against the other's.
                live[(size_t) slot]->setLatencySamples (latency);
                reference.instance (slot).setLatencySamples (latency);
                ProcessorAccess::updateLatency (processor);
                reference.updateLatency();
            }

            // One block in four, on average, draws its length from 1 to 1500 and the others from 1
            // to 300.
            const int n = 1 + pick (pick (4) == 0 ? 1500 : 300);
            auto input = StereoSignal::noise (n, block);
            // Both engines work in place, so the reference needs its own copy of the input.
            auto expected = input;
            reference.process (expected.left.data(), expected.right.data(), n);

            float* channels[] = { input.left.data(), input.right.data() };
            juce::AudioBuffer<float> buffer (channels, 2, n);
            processor.processBlock (buffer, midi);

            for (int i = 0; i < n; ++i)
            {
                // Comparing bytes is stricter than ==: it tells 0.0 from -0.0, and it accepts a
                // NaN only if its bits are the same.
                if (std::memcmp (&input.left[(size_t) i], &expected.left[(size_t) i], sizeof (float)) != 0
                    || std::memcmp (&input.right[(size_t) i], &expected.right[(size_t) i], sizeof (float)) != 0)
                {
                    FAIL() << "first difference at sample " << position + i << " (block " << block << "): engine ("
                           << input.left[(size_t) i] << ", " << input.right[(size_t) i] << "), reference ("
                           << expected.left[(size_t) i] << ", " << expected.right[(size_t) i] << ")";
                }
            }

            position += n;
        }
    }

    // The cases cover a latency longer than the block (300 against 256), mixed channel layouts
    // with unequal latencies, and a block size of 1, where each sample is a chunk of its own. The
    // names become test names, so they must be unique and made of letters and digits.
    INSTANTIATE_TEST_SUITE_P (
        Engine, EngineMatchesReference,
        ::testing::Values (
            ReferenceCase { "NothingHosted", Stereo, {}, 44100.0, 512 },
            ReferenceCase { "StereoPassThrough", Stereo, { instanceWith (2, 2, 0, 1.0f, 1.0f) }, 48000.0, 512 },
            ReferenceCase { "StereoWithLatency", Stereo, { instanceWith (2, 2, 300, 0.5f, -2.0f) }, 48000.0, 256 },
            ReferenceCase { "DualMonoMixedLayouts", DualMono,
                            { instanceWith (1, 1, 64, 2.0f, 1.0f), instanceWith (2, 2, 200, 0.5f, 3.0f) }, 44100.0, 512 },
            ReferenceCase { "DualMonoMonoToStereo", DualMono,
                            { instanceWith (1, 2, 10, 1.0f, -1.0f), instanceWith (2, 1, 0, 0.25f, 1.0f) }, 96000.0, 64 },
            ReferenceCase { "BlockSizeOne", Stereo, { instanceWith (2, 2, 5, 1.0f, 1.0f) }, 44100.0, 1 }),
        [] (const auto& info) { return std::string (info.param.name); });
}
