#pragma once

#include <cstddef>

namespace zu::testing
{

/** Counts heap allocations made on the constructing thread while it lives,
    for tests of code that must not allocate (the audio path). */
class AllocationGuard
{
public:
    AllocationGuard();
    ~AllocationGuard();

    AllocationGuard(const AllocationGuard&) = delete;
    AllocationGuard& operator=(const AllocationGuard&) = delete;

    std::size_t allocations() const;

private:
    std::size_t startCount;
    bool wasCounting;
};

} // namespace zu::testing
