/*
 * Replaces the program's C and C++ allocation functions with versions that note a request and then
 * hand it to the C library. An operator new goes through malloc or posix_memalign, so
 * noteAllocation runs once per request, while AllocatorEntry keeps the address of the code that
 * made the outermost call. A ThreadAllocationCounter holds no data itself: its constructor clears
 * and switches on thread-local state, and its destructor switches it off. Counting stores raw
 * addresses in a fixed array, and the queries turn them into module names and symbols later, with
 * counting paused because that work allocates.
 */
#include "ThreadAllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define VANTREL_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  // Compilers without __has_feature could not parse these calls, so they sit in an inner #if that
  // is reached only once the name is known to exist.
  #define VANTREL_COUNT_ALLOCATIONS 0
 #endif
#endif

#ifndef VANTREL_COUNT_ALLOCATIONS
 #define VANTREL_COUNT_ALLOCATIONS 1
#endif

namespace
{
    constexpr int maxRecords = 4096;
    // For deeper stacks the outermost frames are the ones dropped.
    constexpr int maxFrames = 48;

    // Fixed-size, so that filling one in never needs the heap while an allocation is under way.
    struct Record
    {
        void* frames[maxFrames];
        int depth;
        std::size_t size;
        void* caller;
    };

    // Plain thread-local values: no constructor runs for them, so they are safe inside malloc.
    thread_local bool counting = false;
    // True while backtrace runs, so that an allocation it makes is neither counted nor recorded
    // and cannot recurse into another backtrace.
    thread_local bool recording = false;
    // How many allocation functions are active on this thread: 1 inside a direct malloc, 2 inside
    // the malloc that an operator new calls.
    thread_local int allocatorDepth = 0;
    thread_local void* outerCaller = nullptr;
    thread_local std::size_t allocationCount = 0;
    thread_local std::size_t largest = 0;

    // Only one counter exists at a time, so the records need not be per thread.
    Record records[maxRecords];
    int numRecords = 0;

    /** Marks the outermost allocation function entered, so that an allocation is put down to
        the code that called operator new or malloc, not to the allocation functions themselves. */
    struct AllocatorEntry
    {
        explicit AllocatorEntry (void* caller) noexcept
        {
            if (allocatorDepth++ == 0)
                outerCaller = caller;
        }

        ~AllocatorEntry() { --allocatorDepth; }
    };

    // Must run after an AllocatorEntry has been made, since it copies outerCaller. The count and
    // the largest size go on rising once the records are full. Where the allocators are not
    // replaced nothing calls it, hence maybe_unused.
    [[maybe_unused]] void noteAllocation (std::size_t size) noexcept
    {
        if (! counting || recording)
            return;

        ++allocationCount;
        largest = std::max (largest, size);

        if (numRecords < maxRecords)
        {
            recording = true;
            auto& record = records[numRecords++];
            record.depth = backtrace (record.frames, maxFrames);
            record.size = size;
            record.caller = outerCaller;
            recording = false;
        }
    }

    bool isRuntimeLibrary (const std::string& path)
    {
        for (const char* runtime : { "libstdc++", "libc.so", "libgcc_s", "libm.so" })
            if (path.find (runtime) != std::string::npos)
                return true;

        return false;
    }

    // An address that belongs to no loaded module gives an empty string, which isRuntimeLibrary
    // does not match, so the search in allocatingModule ends there.
    std::string moduleOf (const void* address)
    {
        Dl_info info {};

        if (dladdr (address, &info) == 0 || info.dli_fname == nullptr)
            return {};

        return info.dli_fname;
    }

    /** The module of the first code outside the runtime libraries on the way to the allocation. */
    std::string allocatingModule (const Record& record)
    {
        auto module = moduleOf (record.caller);

        if (! isRuntimeLibrary (module))
            return module;

        // The innermost frames are this file's own functions, so the walk first finds the recorded
        // caller and starts one frame beyond it. If libstdc++ called operator new and is frame 3,
        // the search begins at frame 4. If the caller is not among the frames, the second loop
        // does not run and the runtime library itself is the answer.
        int k = 0;

        while (k < record.depth && record.frames[k] != record.caller)
            ++k;

        for (++k; k < record.depth; ++k)
        {
            module = moduleOf (record.frames[k]);

            if (! isRuntimeLibrary (module))
                return module;
        }

        return module;
    }

   #if VANTREL_COUNT_ALLOCATIONS
    // backtrace loads its unwinder (and allocates) on first use: do that before anything counts.
    [[maybe_unused]] const int unwinderLoaded = []
    {
        void* frames[2];
        return backtrace (frames, 2);
    }();
   #endif
}

ThreadAllocationCounter::ThreadAllocationCounter() noexcept
{
    allocationCount = 0;
    largest = 0;
    numRecords = 0;
    // Switched on last, once the old totals and records are gone.
    counting = true;
}

ThreadAllocationCounter::~ThreadAllocationCounter()
{
    counting = false;
}

// Both values are thread-local, so they must be read on the thread that was counted; another
// thread would see its own.
std::size_t ThreadAllocationCounter::allocations() const noexcept  { return allocationCount; }
std::size_t ThreadAllocationCounter::largestAllocation() const noexcept { return largest; }

std::vector<ThreadAllocationCounter::Site> ThreadAllocationCounter::sites() const
{
    const bool wasCounting = counting;
    counting = false;

    std::vector<Site> result;

    for (int i = 0; i < numRecords; ++i)
    {
        const auto& record = records[i];
        Site site;
        site.module = allocatingModule (record);
        site.size = record.size;

        // The array and its strings are one malloc block, so a single free releases them all. On
        // failure the site is kept with an empty stack.
        if (char** symbols = backtrace_symbols (record.frames, record.depth))
        {
            for (int f = 0; f < record.depth; ++f)
                site.stack.emplace_back (symbols[f]);

            std::free (symbols);
        }

        result.push_back (std::move (site));
    }

    // Puts back the earlier value instead of true, so a query made while counting was off does not
    // turn it on.
    counting = wasCounting;
    return result;
}

std::size_t ThreadAllocationCounter::allocationsOutsideModules (const std::string& pathFragment) const
{
    const bool wasCounting = counting;
    counting = false;

    std::size_t inside = 0;

    for (int i = 0; i < numRecords; ++i)
        if (allocatingModule (records[i]).find (pathFragment) != std::string::npos)
            ++inside;

    counting = wasCounting;
    // With 5000 counted, 4096 recorded and 1000 of those inside, the result is 4000. Each record
    // follows an increment of the count, so this cannot drop below zero.
    return allocationCount - inside;
}

bool ThreadAllocationCounter::isAvailable() noexcept
{
    // When this is false, a count of zero means that nothing was observed, not that nothing was
    // allocated.
    return VANTREL_COUNT_ALLOCATIONS != 0;
}

#if VANTREL_COUNT_ALLOCATIONS
//==============================================================================
// The C allocation functions, forwarded to the C library's own implementation. Dynamically
// loaded modules resolve malloc and operator new to these definitions in the executable.
extern "C"
{
    // Calling malloc by its ordinary name in the replacements below would only re-enter them;
    // these names reach the C library directly.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void* __libc_valloc (std::size_t);
    void* __libc_pvalloc (std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size) noexcept
    {
        const AllocatorEntry entry (__builtin_return_address (0));
        noteAllocation (size);
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        const AllocatorEntry entry (__builtin_return_address (0));
        // One call is one allocation of the whole block: calloc (16, 8) is noted as 128 bytes.
        noteAllocation (count * size);
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, std::size_t size) noexcept
    {
        const AllocatorEntry entry (__builtin_return_address (0));
        // Every call counts as a new allocation of the full new size, even when a block shrinks:
        // going from 100 to 40 bytes notes 40.
        noteAllocation (size);
        return __libc_realloc (pointer, size);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        const AllocatorEntry entry (__builtin_return_address (0));
        noteAllocation (size);
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        const AllocatorEntry entry (__builtin_return_address (0));
        noteAllocation (size);
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        const AllocatorEntry entry (__builtin_return_address (0));
        noteAllocation (size);

        // A power of two shares no bit with the number below it: 16 & 15 is 0 and passes, 24 & 23
        // is 16 and is refused. The request has already been noted by then, and *result stays
        // untouched on failure.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        void* pointer = __libc_memalign (alignment, size);

        if (pointer == nullptr)
            return ENOMEM;

        *result = pointer;
        return 0;
    }

    void* valloc (std::size_t size) noexcept
    {
        const AllocatorEntry entry (__builtin_return_address (0));
        noteAllocation (size);
        return __libc_valloc (size);
    }

    void* pvalloc (std::size_t size) noexcept
    {
        const AllocatorEntry entry (__builtin_return_address (0));
        noteAllocation (size);
        return __libc_pvalloc (size);
    }

    // Releases are not tracked, so the count never goes down.
    void free (void* pointer) noexcept
    {
        __libc_free (pointer);
    }
}

//==============================================================================
namespace
{
    void* allocateOrNull (std::size_t size) noexcept
    {
        // malloc (0) may return null, which orThrow would take for a failure, so an empty request
        // asks for one byte.
        return std::malloc (size == 0 ? 1 : size);
    }

    void* allocateAlignedOrNull (std::size_t size, std::align_val_t alignment) noexcept
    {
        void* pointer = nullptr;
        // posix_memalign refuses alignments below the size of a pointer, so with 8-byte pointers a
        // request for 4 is raised to 8.
        const auto a = std::max ((std::size_t) alignment, sizeof (void*));
        return posix_memalign (&pointer, a, size == 0 ? 1 : size) == 0 ? pointer : nullptr;
    }

    void* orThrow (void* pointer)
    {
        if (pointer == nullptr)
            throw std::bad_alloc();

        return pointer;
    }
}

// A macro and not a function, because the return address has to be taken in the operator itself;
// in a helper it would point back into the operator.
#define VANTREL_ALLOCATOR_ENTRY const AllocatorEntry entry (__builtin_return_address (0))

void* operator new (std::size_t size)                                 { VANTREL_ALLOCATOR_ENTRY; return orThrow (allocateOrNull (size)); }
void* operator new[] (std::size_t size)                               { VANTREL_ALLOCATOR_ENTRY; return orThrow (allocateOrNull (size)); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept   { VANTREL_ALLOCATOR_ENTRY; return allocateOrNull (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { VANTREL_ALLOCATOR_ENTRY; return allocateOrNull (size); }
void* operator new (std::size_t size, std::align_val_t a)             { VANTREL_ALLOCATOR_ENTRY; return orThrow (allocateAlignedOrNull (size, a)); }
void* operator new[] (std::size_t size, std::align_val_t a)           { VANTREL_ALLOCATOR_ENTRY; return orThrow (allocateAlignedOrNull (size, a)); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept   { VANTREL_ALLOCATOR_ENTRY; return allocateAlignedOrNull (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { VANTREL_ALLOCATOR_ENTRY; return allocateAlignedOrNull (size, a); }

// Every form can end in free, because the plain and the aligned operators both take their memory
// from the C library's heap. The size and alignment arguments are not needed.
void operator delete (void* pointer) noexcept                                            { std::free (pointer); }
void operator delete[] (void* pointer) noexcept                                          { std::free (pointer); }
void operator delete (void* pointer, std::size_t) noexcept                               { std::free (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept                             { std::free (pointer); }
void operator delete (void* pointer, const std::nothrow_t&) noexcept                     { std::free (pointer); }
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept                   { std::free (pointer); }
void operator delete (void* pointer, std::align_val_t) noexcept                          { std::free (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept                        { std::free (pointer); }
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept             { std::free (pointer); }
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept           { std::free (pointer); }
void operator delete (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept   { std::free (pointer); }
void operator delete[] (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { std::free (pointer); }
#endif
