#include "zu/testing/AllocationGuard.h"

#include <cerrno>
#include <cstdlib>

namespace
{
// Plain data only: read and written from inside the allocator.
thread_local bool counting = false;
thread_local std::size_t allocationCount = 0;
thread_local std::size_t freeCount = 0;

void noteAllocation() noexcept
{
    if (counting)
        ++allocationCount;
}

void noteFree(const volatile void* block) noexcept
{
    if (counting && block != nullptr)
        ++freeCount;
}
} // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

// The sanitizer's runtime replaces the allocator and calls it before the
// program's own code can run, so it is not replaced again here; its hooks
// see every allocation and free, aligned ones and operator new included.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));

namespace
{
void onAllocation(const volatile void*, std::size_t) noexcept
{
    noteAllocation();
}

void installHooks()
{
    static const int installed = __sanitizer_install_malloc_and_free_hooks(onAllocation, noteFree);
    (void)installed;
}
} // namespace

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer's runtime runs no hook for the aligned C allocators (it
// does for operator new in all its forms): those are counted on their way
// to its own.
extern "C"
{
    void* __interceptor_memalign(std::size_t, std::size_t);
    void* __interceptor_aligned_alloc(std::size_t, std::size_t);
    int __interceptor_posix_memalign(void**, std::size_t, std::size_t);
    void* __interceptor_valloc(std::size_t);
    void* __interceptor_pvalloc(std::size_t);

    void* memalign(std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __interceptor_memalign(alignment, size);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __interceptor_aligned_alloc(alignment, size);
    }

    int posix_memalign(void** result, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __interceptor_posix_memalign(result, alignment, size);
    }

    void* valloc(std::size_t size)
    {
        noteAllocation();
        return __interceptor_valloc(size);
    }

    void* pvalloc(std::size_t size)
    {
        noteAllocation();
        return __interceptor_pvalloc(size);
    }
}
#endif

#else

// The C allocator is interposed for the whole program (JUCE's buffers
// allocate through malloc, operator new does too, its aligned forms through
// aligned_alloc), and for the libraries and modules it loads.
extern "C"
{
    void* __libc_malloc(std::size_t);
    void* __libc_calloc(std::size_t, std::size_t);
    void* __libc_realloc(void*, std::size_t);
    void* __libc_memalign(std::size_t, std::size_t);
    void* __libc_valloc(std::size_t);
    void* __libc_pvalloc(std::size_t);
    void __libc_free(void*);

    void* malloc(std::size_t size)
    {
        noteAllocation();
        return __libc_malloc(size);
    }

    void* calloc(std::size_t n, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc(n, size);
    }

    void* realloc(void* p, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc(p, size);
    }

    void* memalign(std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** result, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        void* p = __libc_memalign(alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }

    void* valloc(std::size_t size)
    {
        noteAllocation();
        return __libc_valloc(size);
    }

    void* pvalloc(std::size_t size)
    {
        noteAllocation();
        return __libc_pvalloc(size);
    }

    void free(void* p)
    {
        noteFree(p);
        __libc_free(p);
    }
}

namespace
{
void installHooks() {}
} // namespace

#endif

namespace zu::testing
{

AllocationGuard::AllocationGuard()
    : startAllocations(allocationCount), startFrees(freeCount), wasCounting(counting)
{
    installHooks();
    counting = true;
}

AllocationGuard::~AllocationGuard()
{
    counting = wasCounting;
}

std::size_t AllocationGuard::allocations() const
{
    return allocationCount - startAllocations;
}

std::size_t AllocationGuard::frees() const
{
    return freeCount - startFrees;
}

} // namespace zu::testing
