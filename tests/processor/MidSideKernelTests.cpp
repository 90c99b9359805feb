// The Mid/Side kernels and the block ramps without a processor, bit for bit against the same
// arithmetic written out one sample at a time: every mix of steady and per-sample controls,
// lengths around the vector width, the dry signal in place or apart, and the recording of the
// input for the delay lines.

#include "processor/MidSideKernels.h"
#include "processor/RampBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
    // Compares the bytes instead of using ==, which would call 0 and -0 equal and would never
    // match a NaN with itself.
    bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }

    ::testing::AssertionResult identical (const std::vector<float>& actual, const std::vector<float>& expected)
    {
        // Unequal sizes end the comparison first, because the loop below reads both vectors by the
        // same index.
        if (actual.size() != expected.size())
            return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size();

        for (size_t i = 0; i < actual.size(); ++i)
            if (! sameBits (actual[i], expected[i]))
                return ::testing::AssertionFailure() << "first difference at " << i << ": " << actual[i] << " against "
                                                     << expected[i];

        return ::testing::AssertionSuccess();
    }

    // The seed fixes the values, so two calls with the same arguments agree and a failure can be
    // repeated. The default range goes past full scale on both sides, and a length of 0 gives an
    // empty vector.
    std::vector<float> noise (int n, unsigned seed, float low = -1.5f, float high = 1.5f)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> value (low, high);
        std::vector<float> v ((size_t) n);
        for (auto& x : v)
            x = value (random);
        return v;
    }

    // One control for a test: steady, or its own values.
    struct TestControl
    {
        // When steady is set, only the single value counts and the vector stays empty; otherwise
        // the vector holds one value for each sample and the single value is ignored.
        bool steady;
        float value;
        std::vector<float> values;

        float at (int i) const { return steady ? value : values[(size_t) i]; }
        // A per-sample control is a pointer into this object's vector, so the object must stay
        // alive and unchanged while a kernel uses it.
        midside::Control control() const
        {
            return steady ? midside::Control::constant (value) : midside::Control::values (values.data());
        }
    };

    // Per-sample values lie between 0 and 1 whatever steady value is passed, so the larger gains,
    // such as 1.5 and 2.0, are tried only as steady ones.
    TestControl makeControl (bool steady, float value, int n, unsigned seed)
    {
        return { steady, value, steady ? std::vector<float>() : noise (n, seed, 0.0f, 1.0f) };
    }

    struct KernelCase
    {
        int n;
        bool msSteady, gainsSteady, delayed, record, recordMs;
    };

    // Each length gets 16 cases. The four undelayed, unrecorded mixes and the four delayed ones
    // count once each, and the four recorded ones twice, without and with the mix, so the seven
    // lengths make 112.
    std::vector<KernelCase> kernelCases()
    {
        std::vector<KernelCase> cases;
        // The lengths cover an empty block, blocks just under, at and just over eight samples, and
        // longer ones that leave a remainder: 517 is 64 times 8 plus 5.
        for (int n : { 0, 1, 7, 8, 9, 31, 517 })
            for (int bits = 0; bits < 16; ++bits)
            {
                // Bits 0 and 1 choose a steady mix and steady gains, bit 2 the delayed dry signal
                // and bit 3 the recording. For example, 9 is a steady mix with gains per sample,
                // undelayed and recorded; 12 to 15 are skipped below.
                const bool delayed = (bits & 4) != 0, record = (bits & 8) != 0;
                if (delayed && record)
                    continue; // a delayed signal is recorded by its delay lines
                // Recording the mix means nothing without a recording, so that combination is left
                // out instead of running the same case twice.
                for (bool recordMs : { false, true })
                    if (record || ! recordMs)
                        cases.push_back ({ n, (bits & 1) != 0, (bits & 2) != 0, delayed, record, recordMs });
            }
        return cases;
    }

    // Holds the input, the dry signal and the controls for one case. Each has its own seed, so a
    // kernel that swapped two channels or two controls would give different numbers. A delayed
    // case always has a per-sample decoder mix, even where the encoder's mix is steady, which
    // makes the two mixes independent of each other.
    struct Rig
    {
        explicit Rig (const KernelCase& c)
            : n (c.n),
              left (noise (c.n, 1)), right (noise (c.n, 2)), dryL (noise (c.n, 3)), dryR (noise (c.n, 4)),
              ms (makeControl (c.msSteady, 0.75f, c.n, 5)), decoderMs (makeControl (c.msSteady && ! c.delayed, 0.75f, c.n, 6)),
              inMid (makeControl (c.gainsSteady, 1.5f, c.n, 7)), inSide (makeControl (c.gainsSteady, 0.3f, c.n, 8)),
              outMid (makeControl (c.gainsSteady, 0.9f, c.n, 9)), outSide (makeControl (c.gainsSteady, 2.0f, c.n, 10)),
              bypass (makeControl (c.gainsSteady, 0.25f, c.n, 11))
        {
            if (! c.delayed)
                decoderMs = ms; // undelayed, the decoder's ramp is the encoder's
        }

        // The returned controls may point into this object's vectors, so they are valid only as
        // long as the rig is.
        midside::EncoderControls encoder() const { return { ms.control(), inMid.control(), inSide.control() }; }
        midside::DecoderControls decoder() const
        {
            return { decoderMs.control(), outMid.control(), outSide.control(), bypass.control() };
        }

        // The arithmetic one sample at a time, as the kernels' header writes it.
        void reference (std::vector<float>& L, std::vector<float>& R, bool delayed) const
        {
            // With left 1, right 0, mix 1 and unit gains, Mid and Side are both 0.5; decoding
            // gives 0.5 + 0.5 = 1 on the left and (0.5 - 1) + 0.5 = 0 on the right. With mix 0,
            // Mid is simply left and Side is right, and both come back unchanged.
            for (int i = 0; i < n; ++i)
            {
                const float l = left[(size_t) i], r = right[(size_t) i], m = ms.at (i);
                // The grouping of each expression is part of what is tested: a form that is equal
                // on paper can round differently and would fail the bitwise comparison.
                const float mid = (((l + r) * 0.5f - l) * m + l) * inMid.at (i);
                const float side = (((l - r) * 0.5f - r) * m + r) * inSide.at (i);
                const float a = decoderMs.at (i);
                const float M = outMid.at (i) * mid;
                const float S = outSide.at (i) * side;
                const float wetL = M + a * S;
                const float wetR = (M - (S + S)) * a + S;
                const float e = bypass.at (i);
                // Bypass blends from wet to dry. A dry sample of 1.0 and a wet one of 0.6 at 0.25
                // give 0.4 * 0.25 + 0.6 = 0.7.
                L[(size_t) i] = ((delayed ? dryL[(size_t) i] : l) - wetL) * e + wetL;
                R[(size_t) i] = ((delayed ? dryR[(size_t) i] : r) - wetR) * e + wetR;
            }
        }

        int n;
        std::vector<float> left, right, dryL, dryR;
        TestControl ms, decoderMs, inMid, inSide, outMid, outSide, bypass;
    };

    std::string nameOf (const KernelCase& c)
    {
        return std::to_string (c.n) + (c.msSteady ? " steady mix" : " mix per sample")
             + (c.gainsSteady ? ", steady gains" : ", gains per sample") + (c.delayed ? ", delayed" : ", undelayed")
             + (c.record ? ", recorded" : "") + (c.recordMs ? " with mix" : "");
    }
}

TEST (MidSideKernels, MatchThePerSampleArithmeticBitForBit)
{
    for (const auto& c : kernelCases())
    {
        SCOPED_TRACE (nameOf (c));
        const Rig rig (c);

        std::vector<float> expectedL ((size_t) c.n), expectedR ((size_t) c.n);
        rig.reference (expectedL, expectedR, c.delayed);

        // No input or control takes the value -9, so a sample that the kernel failed to write, or
        // wrote without being asked to, stands out.
        std::vector<float> recL ((size_t) c.n, -9.0f), recR ((size_t) c.n, -9.0f), recMs ((size_t) c.n, -9.0f);
        midside::Recording recording;
        // Without recording, the default Recording is passed. A null third pointer asks for left
        // and right without the mix.
        if (c.record)
            recording = { recL.data(), recR.data(), c.recordMs ? recMs.data() : nullptr };

        // In one pass, in place.
        auto L = rig.left, R = rig.right;
        // Undelayed, the dry pointers are the very buffers that receive the output, so the kernel
        // has to read each dry sample before it overwrites it. Delayed, they point to separate
        // signals.
        const midside::DryLeftRight dry = c.delayed ? midside::DryLeftRight { rig.dryL.data(), rig.dryR.data() }
                                                    : midside::DryLeftRight { L.data(), R.data() };
        midside::encodeDecode ({ L.data(), R.data() }, dry, rig.encoder(), rig.decoder(), c.n, recording);
        EXPECT_TRUE (identical (L, expectedL));
        EXPECT_TRUE (identical (R, expectedR));

        if (c.record)
        {
            // The recording must hold the input as it was before the pass, although the same call
            // overwrote the input buffers with its result.
            EXPECT_TRUE (identical (recL, rig.left));
            EXPECT_TRUE (identical (recR, rig.right));

            // If the mix was not requested, the expected vector stays at -9 throughout, which
            // checks that the mix buffer was left alone.
            std::vector<float> mixes ((size_t) c.n, -9.0f);
            if (c.recordMs)
                for (int i = 0; i < c.n; ++i)
                    mixes[(size_t) i] = rig.ms.at (i);
            EXPECT_TRUE (identical (recMs, mixes));
        }

        // Encoded into buffers of their own (the input untouched), then decoded.
        auto L2 = rig.left, R2 = rig.right;
        std::vector<float> mid ((size_t) c.n), side ((size_t) c.n);
        midside::encode ({ L2.data(), R2.data() }, { mid.data(), side.data() }, rig.encoder(), c.n);
        EXPECT_TRUE (identical (L2, rig.left));
        EXPECT_TRUE (identical (R2, rig.right));

        // The encoder left the input buffers as they were, so they can still serve as the
        // undelayed dry signal while the decoder writes its output over them.
        const midside::DryLeftRight dry2 = c.delayed ? midside::DryLeftRight { rig.dryL.data(), rig.dryR.data() }
                                                     : midside::DryLeftRight { L2.data(), R2.data() };
        // The two separate steps are held to the same expected bits as the single pass, so the two
        // routes cannot drift apart.
        midside::decode ({ mid.data(), side.data() }, dry2, { L2.data(), R2.data() }, rig.decoder(), c.n);
        EXPECT_TRUE (identical (L2, expectedL));
        EXPECT_TRUE (identical (R2, expectedR));
    }
}

TEST (MidSideKernels, PassThroughAtTheEdgesOfTheMatrix)
{
    // Pass-through (mix 0, unit gains) leaves left and right exactly as they were; the full
    // matrix with a signal only on the left gives Mid and Side of half of it each.
    const auto one = midside::Control::constant (1.0f), zero = midside::Control::constant (0.0f);
    auto L = noise (40, 12), R = noise (40, 13);
    const auto originalL = L, originalR = R;
    // Bypass is 0, so the output is entirely the wet signal: the exact pass-through has to come
    // from the matrix and is not supplied by the dry blend.
    midside::encodeDecode ({ L.data(), R.data() }, { L.data(), R.data() }, { zero, one, one }, { zero, one, one, zero }, 40);
    EXPECT_TRUE (identical (L, originalL));
    EXPECT_TRUE (identical (R, originalR));

    std::vector<float> left (9, 1.0f), right (9, 0.0f), mid (9), side (9);
    // For each sample Mid is ((1 + 0) * 0.5 - 1) * 1 + 1 = 0.5, and Side is ((1 - 0) * 0.5 - 0) *
    // 1 + 0 = 0.5. These values are exact in binary, so the bits can be compared.
    midside::encode ({ left.data(), right.data() }, { mid.data(), side.data() }, { one, one, one }, 9);
    EXPECT_TRUE (identical (mid, std::vector<float> (9, 0.5f)));
    EXPECT_TRUE (identical (side, std::vector<float> (9, 0.5f)));
}

//==============================================================================
namespace
{
    struct RampCase
    {
        int length;    // ramp length in samples; 0 jumps
        float start, target;
        int stepsTaken; // steps taken before the block, so that ramps end at different samples
    };

    // Builds a ramp already part of the way along. The length is set first because setTargetValue
    // uses it to work out the step; with length 0 the ramp jumps to its target, and with an equal
    // start and target it never begins.
    juce::SmoothedValue<float> makeRamp (const RampCase& s)
    {
        juce::SmoothedValue<float> ramp;
        ramp.reset (s.length);
        ramp.setCurrentAndTargetValue (s.start);
        ramp.setTargetValue (s.target);
        for (int i = 0; i < s.stepsTaken; ++i)
            ramp.getNextValue();
        return ramp;
    }
}

TEST (RampBlock, ValuesAndStateAreThoseOfOneCallPerSample)
{
    // The steps taken beforehand move the end of the ramp within the block. The ramp with 955 of
    // 960 steps gone has 5 left and ends inside a block of 7; the one with 3 of 20 gone has 17
    // left and ends exactly with a block of 17; the one with 782 left ends in the second block of
    // 512.
    const RampCase cases[] = {
        { 960, 0.0f, 1.0f, 0 }, { 960, 1.0f, 0.0f, 955 }, { 882, 0.5f, 0.25f, 100 }, { 1, 0.0f, 3.0f, 0 },
        { 2, 1.0f, 0.0f, 0 },   { 0, 0.2f, 0.7f, 0 },     { 20, 0.1f, 0.9f, 3 },    { 960, 1.0f, 1.0f, 0 },
    };

    // Runs every group of neighbouring cases for each count, so that ramps of different lengths
    // share a call. Three ramps at a time, for example, start at cases 0 to 5.
    for (int count = 1; count <= rampblock::maxRamps; ++count)
        for (int first = 0; first + count <= (int) std::size (cases); ++first)
            for (int n : { 1, 7, 8, 9, 17, 512, 1000 })
            {
                SCOPED_TRACE (std::to_string (count) + " ramps from case " + std::to_string (first) + ", "
                              + std::to_string (n) + " samples");

                // Two equal sets of ramps: one is advanced by the block call and the other one
                // sample at a time, so each has to keep its own state.
                std::vector<juce::SmoothedValue<float>> blockRamps, referenceRamps;
                for (int r = 0; r < count; ++r)
                {
                    blockRamps.push_back (makeRamp (cases[first + r]));
                    referenceRamps.push_back (makeRamp (cases[first + r]));
                }

                // Filled with -1, which no ramp here reaches, so a sample left unwritten shows up.
                std::vector<std::vector<float>> values ((size_t) count, std::vector<float> ((size_t) n, -1.0f));
                std::vector<rampblock::RampOutput> outputs;
                // The outputs store pointers into both vectors, so neither may grow from here on.
                for (int r = 0; r < count; ++r)
                    outputs.push_back ({ &blockRamps[(size_t) r], values[(size_t) r].data() });

                // Two blocks in a row: the second starts where the first left the ramps.
                for (int block = 0; block < 2; ++block)
                {
                    rampblock::takeValues (outputs.data(), count, n);

                    for (int r = 0; r < count; ++r)
                    {
                        std::vector<float> expected ((size_t) n);
                        // The reference ramp advances by exactly one block, which keeps it level
                        // with the block ramp for the second round.
                        for (auto& v : expected)
                            v = referenceRamps[(size_t) r].getNextValue();

                        EXPECT_TRUE (identical (values[(size_t) r], expected)) << "ramp " << r << ", block " << block;
                        // The values alone would not show a wrong remaining state until a later
                        // block, so the state is compared after each block too.
                        EXPECT_EQ (blockRamps[(size_t) r].isSmoothing(), referenceRamps[(size_t) r].isSmoothing());
                        EXPECT_TRUE (sameBits (blockRamps[(size_t) r].getCurrentValue(),
                                               referenceRamps[(size_t) r].getCurrentValue()));
                    }
                }

                // And the next single step agrees too.
                for (int r = 0; r < count; ++r)
                    EXPECT_TRUE (sameBits (blockRamps[(size_t) r].getNextValue(), referenceRamps[(size_t) r].getNextValue()));
            }
}
