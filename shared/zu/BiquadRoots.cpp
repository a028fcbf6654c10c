#include "zu/BiquadRoots.h"

#include <cmath>

namespace zu
{
namespace
{

using Complex = std::complex<double>;

// The product as the library forms it for finite factors, (ac - bd) + (ad + bc)i,
// without the call it makes to handle infinities: a glide's roots are finite,
// and this runs at every sample of one.
Complex times(const Complex& x, const Complex& y) noexcept
{
    return {x.real() * y.real() - x.imag() * y.imag(), x.real() * y.imag() + x.imag() * y.real()};
}

// Roots of x^2 + c x + d as 2d / (s - c) and 2d / (-c - s): no cancellation
// between -c and s, and finite roots when d = 0.
void solveQuadratic(double c, double d, Complex& root1, Complex& root2) noexcept
{
    const Complex s = std::sqrt(Complex(c * c - 4.0 * d, 0.0));
    const Complex denominator1 = s - c;
    const Complex denominator2 = -c - s;
    const bool zero1 = denominator1 == 0.0;
    const bool zero2 = denominator2 == 0.0;

    if (zero1 && zero2)
    {
        root1 = root2 = 0.0;
        return;
    }

    if (!zero1)
        root1 = 2.0 * d / denominator1;
    if (!zero2)
        root2 = 2.0 * d / denominator2;
    if (zero1)
        root1 = -c - root2;
    if (zero2)
        root2 = -c - root1;
}

} // namespace

BiquadRoots biquadToRoots(const float* coefficients) noexcept
{
    const double b0 = coefficients[0];
    const double b1 = coefficients[1];
    const double b2 = coefficients[2];
    const double a1 = coefficients[3];
    const double a2 = coefficients[4];

    BiquadRoots roots;
    roots[0] = Complex(b0, 0.0);
    solveQuadratic(b1 / b0, b2 / b0, roots[1], roots[2]);
    solveQuadratic(a1, a2, roots[3], roots[4]);
    return roots;
}

std::array<float, 5> rootsToBiquad(const BiquadRoots& roots) noexcept
{
    const Complex g = roots[0];
    const Complex z1 = roots[1];
    const Complex z2 = roots[2];
    const Complex p1 = roots[3];
    const Complex p2 = roots[4];

    return {(float)g.real(), (float)times(g, -(z1 + z2)).real(), (float)times(times(g, z1), z2).real(),
            (float)-(p1.real() + p2.real()), (float)(p1.real() * p2.real() - p1.imag() * p2.imag())};
}

bool areFinite(const BiquadRoots& roots) noexcept
{
    for (const auto& root : roots)
        if (!std::isfinite(root.real()) || !std::isfinite(root.imag()))
            return false;
    return true;
}

} // namespace zu
