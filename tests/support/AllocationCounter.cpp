/*
 * Replaces the C and C++ allocation functions of the whole program, or hooks into the sanitizer's
 * allocator, to count what one thread allocates and frees. Each such call passes through
 * AllocationNotes, which updates every counter in the thread's linked list, starting at innermost,
 * and then the memory comes from glibc under its internal names. One thread at a time may also
 * store call stacks in a shared table, which sites() and allocationsOutsideModules() later resolve
 * to modules. Counters form a stack, so they must be destroyed in reverse order of construction,
 * on the thread that made them.
 */
#include "support/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <malloc.h>
#include <new>

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define VANTREL_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  // This test is nested rather than joined to the #elif with &&, because a preprocessor without
  // __has_feature could not parse the call.
  #define VANTREL_SANITIZED_ALLOCATOR 1
 #endif
#endif

namespace
{
    using testsupport::AllocationCounter;

    // Thread-local and in the executable's static TLS block, so that reaching them never allocates;
    // plain values that need no constructor, so they are safe inside malloc.
    __attribute__ ((tls_model ("initial-exec"))) thread_local AllocationCounter* innermost = nullptr;
    __attribute__ ((tls_model ("initial-exec"))) thread_local int paused = 0;
    // True while a counter on this thread owns the record table. Only then are records and
    // numRecords touched, so they need no lock.
    __attribute__ ((tls_model ("initial-exec"))) thread_local bool recordsHere = false;
    __attribute__ ((tls_model ("initial-exec"))) thread_local void* outerCaller = nullptr;

    constexpr int maxRecords = 4096;
    constexpr int maxFrames = 48;

    // One recorded allocation, kept as raw addresses. Turning them into names allocates, so that
    // waits until the sites are read back.
    struct Record
    {
        void* frames[maxFrames];
        int depth;
        std::size_t size;
        // Return address of the outermost allocation function; allocatingModule looks for it again
        // among frames.
        void* caller;
    };

    // The records are too large to keep for every thread: one thread at a time records into them.
    std::atomic<bool> recordsClaimed { false };
    // Static storage, so that recording an allocation needs no allocation of its own.
    Record records[maxRecords];
    int numRecords = 0;

    /** Stops the calling thread's counting, for the counter's own work (recording a site, reading
        the sites back). */
    struct PauseCounting
    {
        // A count rather than a flag, so that pauses can nest: counting resumes when the last one
        // ends.
        PauseCounting() noexcept { ++paused; }
        ~PauseCounting() { --paused; }
    };

    bool claimRecords() noexcept
    {
        // The order of the tests matters. A nested counter stops at recordsHere and leaves the
        // claim with the outer counter, and the exchange comes last because it takes the table as
        // soon as it runs. Its acquire pairs with the release in the destructor, so the previous
        // owner is done with the table before this thread resets it.
        if (! AllocationCounter::recordsSites() || recordsHere || recordsClaimed.exchange (true, std::memory_order_acquire))
            return false;

        recordsHere = true;
        numRecords = 0;
        return true;
    }

    // Matches by substring, so versioned names count too: "libc.so" also finds "libc.so.6".
    bool isRuntimeLibrary (const std::string& path)
    {
        for (const char* runtime : { "libstdc++", "libc.so", "libgcc_s", "libm.so" })
            if (path.find (runtime) != std::string::npos)
                return true;

        return false;
    }

    std::string moduleOf (const void* address)
    {
        Dl_info info {};

        // An address in no loaded module gives an empty path. That is not a runtime library, so
        // allocatingModule stops there and returns it.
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

        int k = 0;

        // Skips the frames of the counting code and the allocation functions. If frames 0 to 2
        // belong to those and frame 3 equals the caller in libstdc++, k stops at 3 and the search
        // goes on from frame 4. If the caller is not among the frames, the loop below does not run
        // and the caller's own module is returned.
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
}

namespace testsupport
{
    /** What the allocation functions tell every counter alive on their thread. */
    struct AllocationNotes
    {
        static void allocation (std::size_t size) noexcept
        {
            // Almost all allocations of the program leave here, as does anything allocated during
            // a pause.
            if (innermost == nullptr || paused > 0)
                return;

            for (auto* counter = innermost; counter != nullptr; counter = counter->outer)
            {
                ++counter->allocationCount;
                counter->largest = std::max (counter->largest, size);
            }

            // Once the table is full, allocations are still counted but get no site.
            if (recordsHere && numRecords < maxRecords)
            {
                // Without the pause, an allocation inside backtrace would come back here and
                // record itself in turn.
                const PauseCounting pause; // the unwinder may allocate
                auto& record = records[numRecords++];
                record.depth = backtrace (record.frames, maxFrames);
                record.size = size;
                record.caller = outerCaller;
            }
        }

        // Counts any non-null pointer freed, including memory allocated before the counter
        // existed, so deallocations can exceed allocations.
        static void deallocation (const volatile void* p) noexcept
        {
            if (p == nullptr || innermost == nullptr || paused > 0)
                return;

            for (auto* counter = innermost; counter != nullptr; counter = counter->outer)
                ++counter->deallocationCount;
        }
    };

    // Relies on the members' declaration order: claimRecords() must run before firstRecord reads
    // recordsHere and numRecords. The counter that claims the table starts at 0; one nested in it
    // after 3 records starts at 3 and so sees only later ones.
    AllocationCounter::AllocationCounter() noexcept
        : outer (innermost), claimedRecords (claimRecords()), firstRecord (recordsHere ? numRecords : -1)
    {
        innermost = this;
    }

    AllocationCounter::~AllocationCounter()
    {
        innermost = outer;

        // Only the counter that claimed the table gives it up; a nested one leaves recording on
        // for the outer counter. The flag is cleared before the release store, after which another
        // thread may take the table.
        if (claimedRecords)
        {
            recordsHere = false;
            recordsClaimed.store (false, std::memory_order_release);
        }
    }

    std::size_t AllocationCounter::allocations() const noexcept       { return allocationCount; }
    std::size_t AllocationCounter::deallocations() const noexcept     { return deallocationCount; }
    std::size_t AllocationCounter::largestAllocation() const noexcept { return largest; }

    std::vector<AllocationCounter::Site> AllocationCounter::sites() const
    {
        // Covers the strings and vectors built here. The pause ends on return, so freeing the
        // result while a counter is alive counts as deallocations.
        const PauseCounting pause;
        std::vector<Site> result;

        // With firstRecord at -1 the loop does not run and the result is empty.
        for (int i = std::max (firstRecord, 0); firstRecord >= 0 && i < numRecords; ++i)
        {
            const auto& record = records[i];
            Site site;
            site.module = allocatingModule (record);
            site.size = record.size;

            // If the symbols cannot be had, the site is still added, with an empty stack.
            if (char** symbols = backtrace_symbols (record.frames, record.depth))
            {
                for (int f = 0; f < record.depth; ++f)
                    site.stack.emplace_back (symbols[f]);

                // backtrace_symbols returns one block holding both the array and its strings, so a
                // single free releases it all.
                std::free (symbols);
            }

            result.push_back (std::move (site));
        }

        return result;
    }

    std::size_t AllocationCounter::allocationsOutsideModules (const std::string& pathFragment) const
    {
        const PauseCounting pause;
        std::size_t inside = 0;

        for (int i = std::max (firstRecord, 0); firstRecord >= 0 && i < numRecords; ++i)
            if (allocatingModule (records[i]).find (pathFragment) != std::string::npos)
                ++inside;

        // Works from the full count, so unrecorded allocations land outside: of 5000 allocations
        // all made in the module, 4096 have records and 904 are reported as outside.
        return allocationCount - inside;
    }
}

using testsupport::AllocationNotes;

#if VANTREL_SANITIZED_ALLOCATOR

// The sanitizer runtimes' hook registration (GCC ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*onMalloc) (const volatile void*, std::size_t),
                                                         void (*onFree) (const volatile void*));

namespace
{
    void onMalloc (const volatile void*, std::size_t size) { AllocationNotes::allocation (size); }
    void onFree (const volatile void* p) { AllocationNotes::deallocation (p); }

    // The installer returns 0 when it fails, and isActive() passes that on.
    const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree) != 0;
}

bool testsupport::AllocationCounter::isActive() noexcept { return hooksInstalled; }
bool testsupport::AllocationCounter::recordsSites() noexcept { return false; }

#else

bool testsupport::AllocationCounter::isActive() noexcept { return true; }
bool testsupport::AllocationCounter::recordsSites() noexcept { return true; }

// glibc's own allocator under its internal names: the replacements below count, then forward.
// Dynamically loaded modules resolve malloc and operator new to these definitions when the
// program exports them.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);
    void* __libc_memalign (std::size_t, std::size_t);
}

// A macro, because __builtin_return_address (0) must be evaluated in the allocation function
// itself to give the address of its caller.
#define VANTREL_ALLOCATOR_ENTRY const AllocatorEntry entry (__builtin_return_address (0))

namespace
{
    __attribute__ ((tls_model ("initial-exec"))) thread_local int allocatorDepth = 0;

    /** Marks the outermost allocation function entered, so that an allocation is put down to
        the code that called operator new or malloc, not to the allocation functions themselves. */
    struct AllocatorEntry
    {
        explicit AllocatorEntry (void* caller) noexcept
        {
            // A nested entry, such as malloc called while operator new throws bad_alloc, keeps the
            // outer caller.
            if (allocatorDepth++ == 0)
                outerCaller = caller;
        }

        ~AllocatorEntry() { --allocatorDepth; }
    };

    // backtrace loads its unwinder (and allocates) on first use: do that before anything counts.
    [[maybe_unused]] const int unwinderLoaded = []
    {
        void* frames[2];
        return backtrace (frames, 2);
    }();

    std::size_t pageSize() noexcept { return (std::size_t) sysconf (_SC_PAGESIZE); }

    bool isValidAlignment (std::size_t alignment) noexcept
    {
        return alignment != 0 && (alignment & (alignment - 1)) == 0;
    }

    // Calls __libc_malloc rather than malloc, so that one operator new counts once. A request for
    // 0 bytes is noted as 0 but asks for 1, since operator new must not return null for it.
    void* allocateNoThrow (std::size_t size) noexcept
    {
        AllocationNotes::allocation (size);
        return __libc_malloc (size == 0 ? 1 : size);
    }

    void* allocateAlignedNoThrow (std::size_t size, std::align_val_t alignment) noexcept
    {
        AllocationNotes::allocation (size);
        return __libc_memalign ((std::size_t) alignment, size == 0 ? 1 : size);
    }

    void* orThrow (void* p)
    {
        if (p == nullptr)
            throw std::bad_alloc();

        return p;
    }

    void release (void* p) noexcept
    {
        AllocationNotes::deallocation (p);
        __libc_free (p);
    }
}

//==============================================================================
extern "C"
{
    void* malloc (std::size_t size) noexcept
    {
        VANTREL_ALLOCATOR_ENTRY;
        AllocationNotes::allocation (size);
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        VANTREL_ALLOCATOR_ENTRY;
        AllocationNotes::allocation (count * size);
        return __libc_calloc (count, size);
    }

    // Counts as one allocation of the full new size plus one free, even if the block stays in
    // place. A null p adds only the allocation.
    void* realloc (void* p, std::size_t size) noexcept
    {
        VANTREL_ALLOCATOR_ENTRY;
        AllocationNotes::allocation (size);
        AllocationNotes::deallocation (p);
        return __libc_realloc (p, size);
    }

    // Needs no AllocatorEntry, as frees record no caller.
    void free (void* p) noexcept
    {
        release (p);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        VANTREL_ALLOCATOR_ENTRY;
        AllocationNotes::allocation (size);
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        VANTREL_ALLOCATOR_ENTRY;
        AllocationNotes::allocation (size);
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        VANTREL_ALLOCATOR_ENTRY;
        AllocationNotes::allocation (size);

        // With 8-byte pointers, 16 passes, 4 fails as no multiple of 8, and 24 fails as no power
        // of two. On failure *result is left untouched.
        if (! isValidAlignment (alignment) || alignment % sizeof (void*) != 0)
            return EINVAL;

        void* p = __libc_memalign (alignment, size);

        if (p == nullptr)
            return ENOMEM;

        *result = p;
        return 0;
    }

    void* valloc (std::size_t size) noexcept
    {
        VANTREL_ALLOCATOR_ENTRY;
        AllocationNotes::allocation (size);
        return __libc_memalign (pageSize(), size);
    }

    void* pvalloc (std::size_t size) noexcept
    {
        VANTREL_ALLOCATOR_ENTRY;
        AllocationNotes::allocation (size);
        const std::size_t page = pageSize();
        // Rounds up to whole pages: with 4096-byte pages, 5000 becomes 8192, while the count above
        // notes 5000.
        return __libc_memalign (page, (size + page - 1) / page * page);
    }
}

//==============================================================================
void* operator new (std::size_t size)                                                  { VANTREL_ALLOCATOR_ENTRY; return orThrow (allocateNoThrow (size)); }
void* operator new[] (std::size_t size)                                                { VANTREL_ALLOCATOR_ENTRY; return orThrow (allocateNoThrow (size)); }
// The nothrow forms leave out orThrow, so a failure reaches the caller as null.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept                  { VANTREL_ALLOCATOR_ENTRY; return allocateNoThrow (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept                { VANTREL_ALLOCATOR_ENTRY; return allocateNoThrow (size); }
void* operator new (std::size_t size, std::align_val_t a)                              { VANTREL_ALLOCATOR_ENTRY; return orThrow (allocateAlignedNoThrow (size, a)); }
void* operator new[] (std::size_t size, std::align_val_t a)                            { VANTREL_ALLOCATOR_ENTRY; return orThrow (allocateAlignedNoThrow (size, a)); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept   { VANTREL_ALLOCATOR_ENTRY; return allocateAlignedNoThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { VANTREL_ALLOCATOR_ENTRY; return allocateAlignedNoThrow (size, a); }

// All forms can share release and ignore size and alignment, because glibc frees blocks from
// __libc_malloc and __libc_memalign alike.
void operator delete (void* p) noexcept                                            { release (p); }
void operator delete[] (void* p) noexcept                                          { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept                     { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept                   { release (p); }
void operator delete (void* p, std::size_t) noexcept                               { release (p); }
void operator delete[] (void* p, std::size_t) noexcept                             { release (p); }
void operator delete (void* p, std::align_val_t) noexcept                          { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept                        { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept   { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept             { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept           { release (p); }

#endif
