/*
 * Checks the conversion of a biquad section, five normalised coefficients, into its gain, two
 * zeros and two poles, and the way back. Root 0 holds the gain, 1 and 2 the zeros, 3 and 4 the
 * poles. Sections with a root at 0 or a double root are factored against known values, and random
 * ones go through both directions.
 */
#include "zu/BiquadRoots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace
{

using Complex = std::complex<double>;

// The two roots of one quadratic, in either order.
void expectRootPair(Complex r1, Complex r2, Complex e1, Complex e2, const char* what)
{
    // The sequence within a pair is left open here, so both pairings are measured and the closer
    // one counts.
    const double direct = std::abs(r1 - e1) + std::abs(r2 - e2);
    const double swapped = std::abs(r1 - e2) + std::abs(r2 - e1);
    EXPECT_LT(std::min(direct, swapped), 1e-6) << what << ": " << r1 << " " << r2;
}

struct FactorCase
{
    const char* name;
    std::array<float, 5> coefficients; // b0 b1 b2 a1 a2
    double gain;
    Complex zero1, zero2, pole1, pole2;
};

TEST(BiquadRoots, FactorsDegenerateAndOrdinarySections)
{
    // The real poles, for example, come from z * z - 0.1 z - 0.2 = (z - 0.5)(z + 0.4). Missing
    // trailing coefficients put roots at 0, where a careless division would give NaN.
    const FactorCase cases[] = {
        {"identity", {1, 0, 0, 0, 0}, 1, 0, 0, 0, 0},
        {"a2 = 0 gives the poles 0 and -a1", {1, 0, 0, 0.5f, 0}, 1, 0, 0, 0, -0.5},
        {"a2 = 0 with negative a1", {1, 0, 0, -0.75f, 0}, 1, 0, 0, 0, 0.75},
        {"b2 = 0 gives the zeros 0 and -b1/b0", {2, 1, 0, 0, 0}, 2, 0, -0.5, 0, 0},
        {"double real pole", {1, 0, 0, -1, 0.25f}, 1, 0, 0, 0.5, 0.5},
        {"real poles", {1, 0, 0, -0.1f, -0.2f}, 1, 0, 0, 0.5, -0.4},
        {"conjugate zeros and poles",
         {0.5f, 0, 0.5f * 0.81f, 0, 0.25f},
         0.5,
         {0, 0.9},
         {0, -0.9},
         {0, 0.5},
         {0, -0.5}},
    };

    for (const auto& c : cases)
    {
        const auto roots = zu::biquadToRoots(c.coefficients.data());
        EXPECT_TRUE(zu::areFinite(roots)) << c.name;
        EXPECT_EQ(roots[0], Complex(c.gain, 0.0)) << c.name;
        expectRootPair(roots[1], roots[2], c.zero1, c.zero2, c.name);
        expectRootPair(roots[3], roots[4], c.pole1, c.pole2, c.name);
    }
}

TEST(BiquadRoots, RebuildingFromTheRootsGivesTheSectionBack)
{
    // The fixed seed repeats the same 200 sections in each run.
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> value(-1.9f, 1.9f);
    for (int trial = 0; trial < 200; ++trial)
    {
        // The offset of 2 keeps b0 between 0.1 and 3.9, away from 0, because the zeros depend on
        // b1 / b0 and b2 / b0.
        const std::array<float, 5> section{value(engine) + 2.0f, value(engine), value(engine), value(engine),
                                           value(engine) * 0.5f};
        const auto rebuilt = zu::rootsToBiquad(zu::biquadToRoots(section.data()));
        for (size_t k = 0; k < section.size(); ++k)
            EXPECT_NEAR(rebuilt[k], section[k], 1e-5f) << trial << " coefficient " << k;
    }
}

TEST(BiquadRoots, ConjugatePairsComeInAFixedOrder)
{
    // The glide moves root 1 to root 1: both conjugate pairs must list the
    // lower half-plane root first, whatever the radius and angle.
    for (double angle : {0.3, 1.2, 2.9})
        for (double radius : {0.2, 0.99})
        {
            // Poles at radius r and angle w give a1 = -2 r cos(w) and a2 = r * r. The angles stay
            // between 0 and pi, so both imaginary parts differ from 0.
            const std::array<float, 5> section{1, 0, 0, (float)(-2 * radius * std::cos(angle)),
                                               (float)(radius * radius)};
            const auto roots = zu::biquadToRoots(section.data());
            EXPECT_LT(roots[3].imag(), 0.0);
            EXPECT_GT(roots[4].imag(), 0.0);
        }
}

} // namespace
