#pragma once

#include <cmath>

namespace zu
{

/** An angle in degrees wrapped into [-180, 180) in the precision of T:
    fmod(x + 180, 360) - 180, a negative remainder taken up by 360. */
template <typename T>
T wrapDegrees(T degrees) noexcept
{
    T r = std::fmod(degrees + T(180), T(360));
    if (r < T(0))
        r += T(360);
    return r - T(180);
}

} // namespace zu
