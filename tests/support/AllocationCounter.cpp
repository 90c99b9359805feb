/*
 * Counts heap allocations and frees made by the current thread while at least one
 * AllocationCounter is alive on it. In ordinary builds it replaces the C allocation functions and
 * the new and delete operators with versions that count and then forward to glibc; in sanitizer
 * builds, whose runtime has its own allocator, it registers hooks instead. Both routes end in the
 * same two note functions, which update thread-local totals. A counter remembers the totals at its
 * start and reports the difference.
 */
#include "support/AllocationCounter.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 // GCC announces sanitizers through these macros, Clang through __has_feature. The second test is
 // nested because a preprocessor without __has_feature could not parse it within one condition.
 #define VANTREL_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define VANTREL_SANITIZED_ALLOCATOR 1
 #endif
#endif

namespace
{
    // Thread-local and in the executable's static TLS block, so that reaching them never allocates.
    __attribute__ ((tls_model ("initial-exec"))) thread_local int countingDepth = 0;
    // The totals only grow and are never reset; each counter subtracts its own starting point,
    // which is what lets counters nest.
    __attribute__ ((tls_model ("initial-exec"))) thread_local std::size_t allocationCount = 0;
    __attribute__ ((tls_model ("initial-exec"))) thread_local std::size_t deallocationCount = 0;

    inline void noteAllocation() noexcept
    {
        if (countingDepth > 0)
            ++allocationCount;
    }

    // Freeing null releases nothing, so it is not counted.
    inline void noteDeallocation (const volatile void* p) noexcept
    {
        if (p != nullptr && countingDepth > 0)
            ++deallocationCount;
    }
}

namespace testsupport
{
    // If an outer counter starts at 5, sees two allocations, and an inner one then starts at 7 and
    // sees one more, the inner reports 1 and the outer 3.
    AllocationCounter::AllocationCounter() noexcept
        : allocationsAtStart (allocationCount), deallocationsAtStart (deallocationCount)
    {
        ++countingDepth;
    }

    // The depth is thread-local, so a counter must be destroyed on the thread that created it;
    // otherwise that thread would go on counting.
    AllocationCounter::~AllocationCounter() { --countingDepth; }

    std::size_t AllocationCounter::allocations() const noexcept { return allocationCount - allocationsAtStart; }
    std::size_t AllocationCounter::deallocations() const noexcept { return deallocationCount - deallocationsAtStart; }
}

#if VANTREL_SANITIZED_ALLOCATOR

// The sanitizer runtimes' hook registration (GCC ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*onMalloc) (const volatile void*, std::size_t),
                                                         void (*onFree) (const volatile void*));

namespace
{
    void onMalloc (const volatile void*, std::size_t) { noteAllocation(); }
    void onFree (const volatile void* p) { noteDeallocation (p); }

    // Runs during static initialisation, so the hooks are in place before main. A result of zero
    // means that registration failed, and isActive then tells tests that the counts mean nothing.
    const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree) != 0;
}

bool testsupport::AllocationCounter::isActive() noexcept { return hooksInstalled; }

#else

bool testsupport::AllocationCounter::isActive() noexcept { return true; }

// glibc's own allocator under its internal names: the replacements below count, then forward.
extern "C"
{
    // Forwarding to plain malloc or free from the replacements would call the replacements again
    // without end.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);
    void* __libc_memalign (std::size_t, std::size_t);
}

namespace
{
    std::size_t pageSize() noexcept { return (std::size_t) sysconf (_SC_PAGESIZE); }

    // A power of two has one bit set: 16 & 15 is 0, while 24 & 23 is 16. Zero would pass the bit
    // test, so it is excluded first.
    bool isValidAlignment (std::size_t alignment) noexcept
    {
        return alignment != 0 && (alignment & (alignment - 1)) == 0;
    }

    // operator new must return a non-null pointer even for size 0, hence the one byte. The request
    // is noted before it is tried, so a failed one counts too.
    void* allocateOrThrow (std::size_t size)
    {
        noteAllocation();
        if (void* p = __libc_malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }

    void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
    {
        noteAllocation();
        if (void* p = __libc_memalign ((std::size_t) alignment, size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }

    void* allocateNoThrow (std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size == 0 ? 1 : size);
    }

    void* allocateAlignedNoThrow (std::size_t size, std::align_val_t alignment) noexcept
    {
        noteAllocation();
        return __libc_memalign ((std::size_t) alignment, size == 0 ? 1 : size);
    }

    // One release serves free and every form of delete, because each block handed out here comes
    // from the same glibc allocator, aligned or not.
    void release (void* p) noexcept
    {
        noteDeallocation (p);
        __libc_free (p);
    }
}

//==============================================================================
extern "C"
{
    void* malloc (std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    // Counts as one allocation and one free, even if the block grows in place. With a null pointer
    // it acts as malloc and counts as an allocation only.
    void* realloc (void* p, std::size_t size) noexcept
    {
        noteAllocation();
        noteDeallocation (p);
        return __libc_realloc (p, size);
    }

    void free (void* p) noexcept
    {
        release (p);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();

        // Both conditions are needed: with 8-byte pointers, 4 is a power of two but too small, and
        // 24 is a multiple of 8 but no power of two. Errors are returned, and *result is written
        // only on success.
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
        noteAllocation();
        return __libc_memalign (pageSize(), size);
    }

    void* pvalloc (std::size_t size) noexcept
    {
        noteAllocation();
        const std::size_t page = pageSize();
        // Rounds the size up to whole pages: with 4096-byte pages, 5000 gives 9095 / 4096 = 2
        // pages, or 8192 bytes.
        return __libc_memalign (page, (size + page - 1) / page * page);
    }
}

//==============================================================================
void* operator new (std::size_t size) { return allocateOrThrow (size); }
// The operators go straight to the helpers and not through malloc above, so one new is counted
// once and not twice.
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAlignedNoThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAlignedNoThrow (size, alignment); }

// The size and alignment arguments of the later forms are ignored, since glibc finds the block
// from its pointer alone.
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }

#endif
