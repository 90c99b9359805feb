#include "processor/DelayLine.h"

#include <algorithm>

void DelayLine::prepare()
{
    buffer.assign ((size_t) capacity, 0.0f);
    writePos = 0;
}

void DelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
}

void DelayLine::process (const float* input, float* output, int n, int delay) noexcept
{
    const int size = (int) buffer.size();

    if (n <= 0)
        return;

    if (size == 0)
    {
        if (output != input)
            std::copy (input, input + n, output);
        return;
    }

    delay = std::clamp (delay, 0, size - 1);
    float* const ring = buffer.data();

    // Each sample is written before the sample `delay` positions back is read. Writing the whole
    // chunk first and then reading it gives the same samples, unless the chunk is so long that it
    // overwrites positions it still has to read: then it goes one sample at a time.
    if (n + delay > size)
    {
        for (int i = 0; i < n; ++i)
        {
            ring[writePos] = input[i];

            int readPos = writePos - delay;
            if (readPos < 0)
                readPos += size;

            output[i] = ring[readPos];

            if (++writePos == size)
                writePos = 0;
        }
        return;
    }

    const int start = writePos;
    const int firstWrite = std::min (n, size - start);
    std::copy (input, input + firstWrite, ring + start);
    std::copy (input + firstWrite, input + n, ring);

    writePos = start + n;
    if (writePos >= size)
        writePos -= size;

    if (delay == 0)
    {
        // every sample reads back what it has just written
        if (output != input)
            std::copy (input, input + n, output);
        return;
    }

    int readPos = start - delay;
    if (readPos < 0)
        readPos += size;

    const int firstRead = std::min (n, size - readPos);
    std::copy (ring + readPos, ring + readPos + firstRead, output);
    std::copy (ring, ring + (n - firstRead), output + firstRead);
}

void DelayLine::advance (int n) noexcept
{
    const int size = (int) buffer.size();

    if (size == 0 || n <= 0)
        return;

    writePos += std::min (n, size - writePos);
    if (writePos >= size)
        writePos -= size;
}
