#pragma once

#include <cstddef>

namespace zu::testing
{

/** Counts the heap calls made on the constructing thread while it lives,
    for tests of code that must not allocate (the audio path): every
    allocation (malloc, calloc, realloc, the aligned allocators and each
    operator new, which go through them) and every free of a block.

    In a plain build the C allocator is replaced for the whole program; under
    AddressSanitizer or ThreadSanitizer, whose runtimes own the allocator,
    the calls are counted through the sanitizer's allocation hooks (and,
    under ThreadSanitizer, whose hooks miss them, the aligned C allocators
    on their way to its own). */
class AllocationGuard
{
public:
    AllocationGuard();
    ~AllocationGuard();

    AllocationGuard(const AllocationGuard&) = delete;
    AllocationGuard& operator=(const AllocationGuard&) = delete;

    std::size_t allocations() const;
    std::size_t frees() const;

    /** Allocations and frees together. */
    std::size_t heapCalls() const { return allocations() + frees(); }

private:
    std::size_t startAllocations, startFrees;
    bool wasCounting;
};

} // namespace zu::testing
