/*
 * Runs each way of taking heap memory from a table under a guard of its own, and checks that the
 * allocation shows before the release and the free after it. Two further tests pin down what must
 * stay out of the counts: stack memory, a free of null and the work of another thread.
 */
#include "zu/testing/AllocationGuard.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <thread>

namespace
{

using zu::testing::AllocationGuard;

// Kept where the optimiser cannot see that a block is never used.
void* volatile escaped = nullptr;

struct HeapCall
{
    const char* name;
    std::function<void*()> allocate;
    std::function<void(void*)> release;
};

// Each release has to match its allocation: delete[] for new[], and the aligned delete with the
// same 64. realloc starts from null, so it takes a block without giving one back and the check for
// zero frees holds.
const HeapCall heapCalls[] = {
    {"malloc", [] { return std::malloc(24); }, [](void* p) { std::free(p); }},
    {"calloc", [] { return std::calloc(3, 8); }, [](void* p) { std::free(p); }},
    {"realloc", [] { return std::realloc(nullptr, 24); }, [](void* p) { std::free(p); }},
    {"memalign", [] { return memalign(64, 100); }, [](void* p) { std::free(p); }},
    {"posix_memalign",
     []
     {
         // The block comes back through p and the result is an error code, so a failure is turned
         // into null for the caller's assertion.
         void* p = nullptr;
         return posix_memalign(&p, 64, 100) == 0 ? p : nullptr;
     },
     [](void* p) { std::free(p); }},
    {"aligned_alloc", [] { return std::aligned_alloc(64, 128); }, [](void* p) { std::free(p); }},
    {"valloc", [] { return valloc(100); }, [](void* p) { std::free(p); }},
    {"new", [] { return static_cast<void*>(new int(1)); }, [](void* p) { delete static_cast<int*>(p); }},
    {"new[]", [] { return static_cast<void*>(new int[5]); }, [](void* p) { delete[] static_cast<int*>(p); }},
    {"aligned new", [] { return ::operator new(100, std::align_val_t(64)); },
     [](void* p) { ::operator delete(p, std::align_val_t(64)); }},
};

TEST(AllocationGuard, CountsEveryWayOfTakingAndGivingBackHeapMemory)
{
    for (const auto& call : heapCalls)
    {
        // A new guard for each entry takes the running totals as its start, so earlier entries add
        // nothing.
        AllocationGuard guard;
        escaped = call.allocate();
        ASSERT_NE(escaped, nullptr) << call.name;
        // A lower bound, since one call may pass through more than one counted function.
        EXPECT_GE(guard.allocations(), 1u) << call.name;
        EXPECT_EQ(guard.frees(), 0u) << call.name;
        call.release(escaped);
        EXPECT_GE(guard.frees(), 1u) << call.name;
    }
}

TEST(AllocationGuard, CountsNothingWhenNothingIsAllocatedAndNotAFreeOfNull)
{
    AllocationGuard guard;
    int onTheStack[16] = {};
    escaped = onTheStack;
    std::free(nullptr);
    EXPECT_EQ(guard.heapCalls(), 0u);
}

TEST(AllocationGuard, CountsOnlyTheThreadItWasMadeOn)
{
    AllocationGuard guard;
    std::thread(
        []
        {
            // Counted here, these rounds would add 2000 calls, a malloc and a free each; the
            // counting flag is thread-local and starts false on the new thread.
            for (int i = 0; i < 1000; ++i)
                std::free(escaped = std::malloc(32));
        })
        .join();
    // Starting and joining the thread takes a few calls here, not a thousand.
    EXPECT_LT(guard.heapCalls(), 100u);
}

} // namespace
