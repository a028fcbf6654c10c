#pragma once

#include "zu/Decibels.h"
#include "zu/Lanes.h"

#include <cstdint>

namespace zu::dynamics
{

/** Level to decibels and decibels to gain for a register of samples at a
    time, as the dynamics processing needs them once per sample: lane by lane
    gainToDecibels() and decibelsToGain() of zu/Decibels.h, the logarithm
    and the power by polynomials of the project's own instead of the C
    library's, faithful to a few units in the last place (the C library's
    own results differ from one library to the next in the last place too).
    Each lane's result depends on that lane alone, whatever the others hold. */

namespace detail
{
using FloatLanes = Lanes<float>;
using IntLanes = Lanes<std::int32_t>;
using DoubleLanes = Lanes<double>;
using UnsignedLongLanes = Lanes<std::uint64_t>;

// log10(2) split so that a whole multiple of the high part is exact.
inline constexpr float log10TwoHighF = 0x1.344p-2f;
inline constexpr float log10TwoLowF = 0x1.3509f8p-18f;
inline constexpr double log10TwoHigh = 0x1.34413p-2;
inline constexpr double log10TwoLow = 0x1.427de7fcp-24;

// log10 of positive normal values. x = 2^k m with m in [sqrt(1/2), sqrt(2)),
// ln m = 2 atanh(s) = 2s + s z P(z) with s = (m - 1)/(m + 1), z = s^2 <=
// 0.0295, and P a polynomial fitted to (ln m - 2s)/(s z) on that range
// (Chebyshev, mpmath), its error far below the last place; log10 x =
// k log10(2) + ln(m) log10(e). Terms in pairs (Estrin's scheme), so that
// they do not wait on each other.
inline FloatLanes log10Lanes(FloatLanes x) noexcept
{
    const IntLanes offset = (IntLanes)x - 0x3f3504f3; // the bits of sqrt(1/2)
    const IntLanes k = offset >> 23;
    const FloatLanes m = (FloatLanes)((offset & 0x007fffff) + 0x3f3504f3);
    const FloatLanes f = m - 1.0f;
    const FloatLanes s = f / (f + 2.0f);
    const FloatLanes z = s * s;
    const FloatLanes p = (0.6666668505f + z * 0.3998877828f) + (z * z) * 0.2958005304f;
    const FloatLanes kf = __builtin_convertvector(k, FloatLanes);
    return kf * log10TwoHighF + (kf * log10TwoLowF + (s * (2.0f + z * p)) * 0x1.bcb7b2p-2f);
}

inline DoubleLanes log10Lanes(DoubleLanes x) noexcept
{
    // The exponent taken from the bits shifted so that it steps at sqrt(1/2),
    // made a double by placing it in the mantissa of 2^52.
    constexpr std::uint64_t sqrtHalf = 0x3fe6a09e667f3bcd, one = 0x3ff0000000000000,
                            twoTo52 = 0x4330000000000000;
    const UnsignedLongLanes shifted = (UnsignedLongLanes)x + (one - sqrtHalf);
    const DoubleLanes kd = (DoubleLanes)((shifted >> 52) | twoTo52) - (0x1p52 + 1023.0);
    const DoubleLanes m = (DoubleLanes)((shifted & 0x000fffffffffffff) + sqrtHalf);
    const DoubleLanes f = m - 1.0;
    const DoubleLanes s = f / (f + 2.0);
    const DoubleLanes z = s * s, z2 = z * z, z4 = z2 * z2;
    const DoubleLanes p =
        ((0.6666666666666669686 + z * 0.3999999999989950449) +
         z2 * (0.2857142862597548492 + z * 0.2222221113479507986)) +
        z4 * ((0.1818288912526172208 + z * 0.1533172160055604127) + z2 * 0.1461644968504340586);
    return kd * log10TwoHigh + (kd * log10TwoLow + (s * (2.0 + z * p)) * 0x1.bcb7b1526e50ep-2);
}

// 10^y for |y| up to 30: 2^n 10^r with n the nearest whole number to
// y log2(10) and r = y - n log10(2), |r| <= 0.151, 10^r by a polynomial of
// degree 6 fitted on that range (Chebyshev, mpmath; relative error 2e-9),
// terms in pairs as above.
inline FloatLanes exp10Lanes(FloatLanes y) noexcept
{
    y = y > 30.0f ? FloatLanes{} + 30.0f : y;
    y = y < -30.0f ? FloatLanes{} - 30.0f : y;
    constexpr float roundingShift = 0x1.8p23f; // adding and taking it away rounds to a whole number
    const FloatLanes n = (y * 0x1.a934f0p1f + roundingShift) - roundingShift;
    const FloatLanes r = (y - n * log10TwoHighF) - n * log10TwoLowF;
    const FloatLanes r2 = r * r, r4 = r2 * r2;
    const FloatLanes power = ((1.0f + r * 2.30258518f) + r2 * (2.65094908f + r * 2.034647919f)) +
                             r4 * ((1.171246325f + r * 0.5420885673f) + r2 * 0.2077742691f);
    const FloatLanes scale = (FloatLanes)((__builtin_convertvector(n, IntLanes) + 127) << 23);
    return power * scale;
}
} // namespace detail

/** gainToDecibels() lane by lane: 20 log10(level), floored at -100 dB, and
    -100 dB for a level of 0 or less. */
template <typename Real>
Lanes<Real> levelsToDecibels(Lanes<Real> level) noexcept
{
    constexpr Real floorDb = Real(silenceFloorDb);
    const Lanes<Real> tiny = Lanes<Real>{} + Real(1e-30); // far below the floor, and normal
    const Lanes<Real> decibels = Real(20) * detail::log10Lanes(level > tiny ? level : tiny);
    return decibels > floorDb ? decibels : Lanes<Real>{} + floorDb;
}

/** decibelsToGain() lane by lane: 10^(dB / 20) as 10^(dB * 0.05), and 0 at
    or below -100 dB. */
inline Lanes<float> decibelsToGains(Lanes<float> decibels) noexcept
{
    const Lanes<float> gains = detail::exp10Lanes(decibels * 0.05f);
    return decibels > (float)silenceFloorDb ? gains : Lanes<float>{};
}

} // namespace zu::dynamics
