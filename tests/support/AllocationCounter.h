#pragma once

#include <cstddef>

namespace testsupport
{
    /** Counts the heap allocations and frees made on the calling thread while it exists, through any
        route: every form of the global operator new and delete (plain, array, nothrow, aligned,
        sized) and the C allocation functions (malloc, calloc, realloc, free and the aligned ones),
        which is where the framework's buffers get their memory. Other threads are not counted.
        Counters may be nested; each reports what happened during its own lifetime.

        Linking AllocationCounter.cpp replaces those functions for the whole program (in a sanitizer
        build it installs the sanitizer's allocation hooks instead), so it belongs only in a test
        program of its own. */
    class AllocationCounter
    {
    public:
        AllocationCounter() noexcept;
        ~AllocationCounter();

        std::size_t allocations() const noexcept;
        std::size_t deallocations() const noexcept;

        /** False when this build cannot count (the sanitizer refused the hooks). */
        static bool isActive() noexcept;

    private:
        std::size_t allocationsAtStart, deallocationsAtStart;

        AllocationCounter (const AllocationCounter&) = delete;
        AllocationCounter& operator= (const AllocationCounter&) = delete;
    };
}
