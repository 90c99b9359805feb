#pragma once

#include <vector>

/** A fixed-capacity ring buffer that delays a stream of samples in place. The capacity is set
    once when the engine is prepared, so a change of delay never reallocates. */
struct DelayLine
{
    static constexpr int capacity = 0x40000; // 262144 samples
    static constexpr int maxDelay = capacity - 1;

    std::vector<float> buffer;
    int writePos = 0;

    /** Sizes the line to its full capacity and clears its history. Not real-time safe. */
    void prepare();

    /** Zeroes the history, keeping the write position. */
    void clear() noexcept;

    /** Delays n samples in place by the given number of samples, clamped to 0..size - 1.
        An unprepared (empty) line leaves the data unchanged. */
    void process (float* data, int n, int delay) noexcept;
};
