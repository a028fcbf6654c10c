#pragma once

#include <cstdint>
#include <cstring>

namespace zu
{

/** One SIMD register of T (float, double or a fixed-width integer) in the
    compiler's vector types: arithmetic on it works lane by lane, each lane
    exactly the scalar operation, and compiles to the target's vector
    instructions (SSE2 on baseline x86-64). Loads and stores take any
    alignment. GCC and Clang. */
template <typename T>
struct LaneType
{
    typedef T type __attribute__((vector_size(16)));
};

template <typename T>
using Lanes = typename LaneType<T>::type;

template <typename T>
inline constexpr int laneCount = (int)(sizeof(Lanes<T>) / sizeof(T));

template <typename T>
inline Lanes<T> loadLanes(const T* source) noexcept
{
    Lanes<T> lanes;
    std::memcpy(&lanes, source, sizeof lanes);
    return lanes;
}

template <typename T>
inline void storeLanes(T* destination, Lanes<T> lanes) noexcept
{
    std::memcpy(destination, &lanes, sizeof lanes);
}

} // namespace zu
