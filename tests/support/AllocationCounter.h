#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace testsupport
{
    /** Counts the heap allocations and frees made on the calling thread while it exists, through any
        route: every form of the global operator new and delete (plain, array, nothrow, aligned,
        sized) and the C allocation functions (malloc, calloc, realloc, free and the aligned ones),
        which is where the framework's buffers get their memory. Other threads are not counted.
        Counters may be nested; each reports what happened during its own lifetime.

        Linking AllocationCounter.cpp replaces those functions for the whole program, and every
        module loaded into it binds to them when the program exports its symbols (so hosted
        plug-ins are counted too). In a sanitizer build the allocator is the sanitizer's: there the
        counter installs the sanitizer's allocation hooks instead, which count but cannot tell
        where an allocation was made. It belongs only in a test program of its own. */
    class AllocationCounter
    {
    public:
        AllocationCounter() noexcept;
        ~AllocationCounter();

        std::size_t allocations() const noexcept;
        std::size_t deallocations() const noexcept;

        /** The size of the largest allocation counted so far. */
        std::size_t largestAllocation() const noexcept;

        /** Where an allocation was made: the module (executable or shared library) of the code that
            asked for it, skipping the C and C++ runtime libraries, and the call stack. */
        struct Site
        {
            std::string module;
            std::size_t size = 0;
            std::vector<std::string> stack;
        };

        /** The sites of the allocations counted so far, where sites are recorded: the first 4096
            allocations counted on one thread at a time (the first thread to start a counter while
            no other thread's counter records). Counting pauses while it runs. */
        std::vector<Site> sites() const;

        /** How many of the counted allocations were not made by code in a module whose path
            contains the given text; allocations without a recorded site count as not made there. */
        std::size_t allocationsOutsideModules (const std::string& pathFragment) const;

        /** False when this build cannot count (the sanitizer refused the hooks). */
        static bool isActive() noexcept;

        /** False where the allocation functions are the sanitizer's: there no sites are recorded. */
        static bool recordsSites() noexcept;

    private:
        friend struct AllocationNotes;

        AllocationCounter* const outer;
        std::size_t allocationCount = 0, deallocationCount = 0, largest = 0;
        const bool claimedRecords;
        const int firstRecord; // -1: this counter's thread records no sites

        AllocationCounter (const AllocationCounter&) = delete;
        AllocationCounter& operator= (const AllocationCounter&) = delete;
    };
}
