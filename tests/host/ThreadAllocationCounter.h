#pragma once

#include <cstddef>
#include <string>
#include <vector>

/** Counts heap allocations made on the calling thread while a ThreadAllocationCounter exists,
    and records where each of them was made. Only one counter may exist at a time.

    ThreadAllocationCounter.cpp replaces the global operator new and delete and the C allocation
    functions for the whole program, and every module loaded into it (hosted plug-ins included)
    binds to them, so it belongs only in a test program of its own. Sanitizer builds bring their
    own allocator; there nothing is replaced and isAvailable is false. */
class ThreadAllocationCounter
{
public:
    ThreadAllocationCounter() noexcept;
    ~ThreadAllocationCounter();

    std::size_t allocations() const noexcept;
    std::size_t largestAllocation() const noexcept;

    /** Where an allocation was made: the module (executable or shared library) of the code that
        asked for it, skipping the C and C++ runtime libraries, and the call stack. */
    struct Site
    {
        std::string module;
        std::size_t size = 0;
        std::vector<std::string> stack;
    };

    /** The sites of the allocations counted so far; the first 4096 are recorded. Call it with
        counting paused (it allocates), e.g. after the counter has gone out of use. */
    std::vector<Site> sites() const;

    /** How many of the counted allocations were not made by code in a module whose path
        contains the given text; allocations beyond the recorded ones count as not made there. */
    std::size_t allocationsOutsideModules (const std::string& pathFragment) const;

    static bool isAvailable() noexcept;

private:
    ThreadAllocationCounter (const ThreadAllocationCounter&) = delete;
    ThreadAllocationCounter& operator= (const ThreadAllocationCounter&) = delete;
};
