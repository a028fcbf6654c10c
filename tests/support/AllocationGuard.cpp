#include "zu/testing/AllocationGuard.h"

#include <cstdlib>

// The C allocator is interposed for the whole test program (JUCE's buffers
// allocate through malloc, operator new does too), counting calls on the
// threads that asked for it.
extern "C"
{
    void* __libc_malloc(std::size_t);
    void* __libc_calloc(std::size_t, std::size_t);
    void* __libc_realloc(void*, std::size_t);
    void __libc_free(void*);
}

namespace
{
thread_local bool counting = false;
thread_local std::size_t count = 0;

void note()
{
    if (counting)
        ++count;
}
} // namespace

extern "C"
{
    void* malloc(std::size_t size)
    {
        note();
        return __libc_malloc(size);
    }

    void* calloc(std::size_t n, std::size_t size)
    {
        note();
        return __libc_calloc(n, size);
    }

    void* realloc(void* p, std::size_t size)
    {
        note();
        return __libc_realloc(p, size);
    }

    void free(void* p)
    {
        __libc_free(p);
    }
}

namespace zu::testing
{

AllocationGuard::AllocationGuard() : startCount(count), wasCounting(counting)
{
    counting = true;
}

AllocationGuard::~AllocationGuard()
{
    counting = wasCounting;
}

std::size_t AllocationGuard::allocations() const
{
    return count - startCount;
}

} // namespace zu::testing
