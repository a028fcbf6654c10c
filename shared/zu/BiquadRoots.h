#pragma once

#include <array>
#include <complex>

namespace zu
{

/** A normalised biquad factored as gain, zeros and poles:
    H(z) = g (1 - z1/z)(1 - z2/z) / ((1 - p1/z)(1 - p2/z)).
    Entries in the order gain, zero 1, zero 2, pole 1, pole 2; the gain is real (b0). */
using BiquadRoots = std::array<std::complex<double>, 5>;

/** Factors the normalised set {b0, b1, b2, a1, a2} (a0 divided out). Each
    quadratic is solved in the form that stays finite when its constant term
    is 0: the identity set gives gain 1 and four roots at 0, a2 = 0 gives the
    poles 0 and -a1. b0 must not be 0 (the zeros are then not finite). */
BiquadRoots biquadToRoots(const float* coefficients) noexcept;

/** The inverse, for finite roots: the set {b0, b1, b2, a1, a2} with real
    coefficients built from the real parts of the polynomial products, in
    double precision. */
std::array<float, 5> rootsToBiquad(const BiquadRoots& roots) noexcept;

/** True when every root is finite. */
bool areFinite(const BiquadRoots& roots) noexcept;

} // namespace zu
