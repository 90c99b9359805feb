/*
 * Checks a delay line by exact comparison with plain index arithmetic: output sample i must equal
 * input sample i − delay, or zero until the first input comes through. The signals are ramps of
 * whole numbers, so a wrong value also tells which sample was read. A prepared line carries its
 * ring and write position from one call to the next, and the tests rely on that by feeding one
 * line several blocks. Some also read or set the write position, to compare it or to force a wrap.
 */
#include "processor/DelayLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace
{
    // The default start of 1 keeps every input sample distinct from the zeros a line gives before
    // its first delayed sample.
    std::vector<float> ramp (int n, float start = 1.0f)
    {
        std::vector<float> v ((size_t) n);
        std::iota (v.begin(), v.end(), start);
        return v;
    }

    DelayLine preparedLine()
    {
        DelayLine line;
        line.prepare();
        return line;
    }

    // A working line would put zeros in the first ten places, so unchanged data shows that the
    // call did nothing.
    TEST (DelayLine, UnpreparedLineLeavesTheDataAlone)
    {
        DelayLine line;
        auto data = ramp (64);
        line.process (data.data(), 64, 10);
        EXPECT_EQ (data, ramp (64));
    }

    struct DelayCase
    {
        // `effective` is `delay` after clamping, and is what the expected output is computed from.
        int delay, effective, chunk;
    };

    class DelayLineDelays : public ::testing::TestWithParam<DelayCase> {};

    // Each sample comes back `delay` samples later (zeros before that), whatever the chunk size;
    // a delay outside 0..capacity − 1 is clamped into it.
    TEST_P (DelayLineDelays, EachSampleComesBackDelaySamplesLater)
    {
        const auto [delay, effective, chunk] = GetParam();
        auto line = preparedLine();
        // Runs past the delay in every case: delay 1000 gives 4000 samples, and capacity − 1 gives
        // capacity + 1000, so 1001 samples come back.
        const int total = std::min (effective, DelayLine::capacity - 2000) + 3000;
        const auto input = ramp (total);
        auto data = input;

        for (int pos = 0; pos < total; pos += chunk)
            line.process (data.data() + pos, std::min (chunk, total - pos), delay);

        for (int i = 0; i < total; ++i)
            ASSERT_EQ (data[(size_t) i], i >= effective ? input[(size_t) (i - effective)] : 0.0f) << "sample " << i;
    }

    INSTANTIATE_TEST_SUITE_P (
        DelayLine, DelayLineDelays,
        ::testing::Values (DelayCase { 0, 0, 512 }, DelayCase { 1, 1, 1 }, DelayCase { 7, 7, 64 },
                           DelayCase { 512, 512, 512 }, DelayCase { 1000, 1000, 333 },
                           DelayCase { DelayLine::capacity - 1, DelayLine::capacity - 1, 4096 },
                           DelayCase { DelayLine::capacity, DelayLine::capacity - 1, 4096 },
                           DelayCase { std::numeric_limits<int>::max(), DelayLine::capacity - 1, 4096 },
                           DelayCase { -3, 0, 100 }),
        [] (const auto& info)
        {
            // Test names may not contain a minus sign, so delay −3 in chunks of 100 becomes
            // Minus3InChunksOf100.
            const int d = info.param.delay;
            return (d < 0 ? "Minus" + std::to_string (-d) : std::to_string (d)) + "InChunksOf" + std::to_string (info.param.chunk);
        });

    TEST (DelayLine, ChangeOfDelayTakesEffectAtOnce)
    {
        auto line = preparedLine();
        const auto input = ramp (200);
        auto data = input;
        line.process (data.data(), 100, 0);
        // Sample 100 must be input 90, which went in during the first call, so history has to be
        // stored even while the delay is 0.
        line.process (data.data() + 100, 100, 10);

        for (int i = 100; i < 200; ++i)
            ASSERT_EQ (data[(size_t) i], input[(size_t) (i - 10)]) << "sample " << i;
    }

    // Chunks long enough to wrap past what they still have to read take the sample-by-sample
    // path; any mix of chunk lengths and delays gives what one sample at a time gives.
    TEST (DelayLine, AnyChunkingMatchesSampleBySample)
    {
        auto chunked = preparedLine();
        std::vector<float> ring ((size_t) DelayLine::capacity, 0.0f);
        int writePos = 0;

        std::mt19937 random (7);
        const int chunkLengths[] = { 1, 17, 512, 4096, 200000, 262144, 300000 };
        const int delays[] = { 0, 1, 63, 4095, 100000, 262143 };
        // At most 40 × 300000 = 12 million samples are made, below 2^24, so every float here is a
        // distinct whole number.
        float next = 1.0f;

        for (int round = 0; round < 40; ++round)
        {
            const int n = chunkLengths[random() % std::size (chunkLengths)];
            const int delay = delays[random() % std::size (delays)];
            std::vector<float> data ((size_t) n), expected ((size_t) n);
            for (auto& x : data)
                x = next++;

            for (int i = 0; i < n; ++i)
            {
                // Writing before reading lets delay 0 return the sample just written.
                ring[(size_t) writePos] = data[(size_t) i];
                const int r = writePos - delay < 0 ? writePos - delay + DelayLine::capacity : writePos - delay;
                expected[(size_t) i] = ring[(size_t) r];
                writePos = (writePos + 1) % DelayLine::capacity;
            }

            chunked.process (data.data(), n, delay);
            ASSERT_EQ (data, expected) << "round " << round << ": " << n << " samples, delay " << delay;
            ASSERT_EQ (chunked.writePos, writePos);
        }
    }

    // Out of place the line gives what it gives in place, and leaves its input alone; samples
    // written through its write pointer read back as if processed.
    TEST (DelayLine, OutOfPlaceAndWrittenDirectlyAgreeWithInPlace)
    {
        auto inPlace = preparedLine(), outOfPlace = preparedLine(), direct = preparedLine();

        // Start near the end of the ring, so that the writes wrap.
        for (auto* line : { &inPlace, &outOfPlace, &direct })
            line->writePos = DelayLine::capacity - 100;

        // From capacity − 100, the second chunk starts at capacity − 10 and wraps; after 360
        // samples the position is 260.
        for (int chunk = 0; chunk < 4; ++chunk)
        {
            const auto input = ramp (90, (float) (chunk * 1000));
            auto expected = input;
            inPlace.process (expected.data(), 90, 37);

            // No expected sample is negative, so a place left unwritten shows up.
            std::vector<float> output (90, -1.0f);
            outOfPlace.process (input.data(), output.data(), 90, 37);
            EXPECT_EQ (output, expected) << "chunk " << chunk;

            for (int done = 0; done < 90;)
            {
                // The wrapping chunk has to go in as 10 samples and then 80, since a single copy
                // would run past the end of the ring.
                const int n = std::min (90 - done, direct.spaceBeforeWrap());
                std::copy (input.begin() + done, input.begin() + done + n, direct.writePointer());
                direct.advance (n);
                done += n;
            }
        }

        EXPECT_EQ (direct.writePos, inPlace.writePos);
        EXPECT_EQ (direct.buffer, inPlace.buffer);
    }
}
