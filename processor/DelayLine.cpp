#include "processor/DelayLine.h"

#include <algorithm>

void DelayLine::prepare()
{
    buffer.assign ((size_t) capacity, 0.0f);
    writePos = 0;
}

void DelayLine::clear()
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
}

void DelayLine::process (float* data, int n, int delay) noexcept
{
    const int size = (int) buffer.size();

    if (size == 0)
        return;

    delay = std::clamp (delay, 0, size - 1);
    float* const ring = buffer.data();

    for (int i = 0; i < n; ++i)
    {
        ring[writePos] = data[i];

        int readPos = writePos - delay;
        if (readPos < 0)
            readPos += size;

        data[i] = ring[readPos];

        if (++writePos == size)
            writePos = 0;
    }
}
