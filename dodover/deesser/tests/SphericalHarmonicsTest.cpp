/*
 * Checks the real spherical harmonics and the in-phase weights that beams are built from. The same
 * nine directions go through three independent checks: closed Cartesian formulas up to order 3, a
 * second encoder up to order 10, and the rule that the squares within one degree sum to 1. The
 * weights are compared with exact fractions for orders 1 and 2.
 */
#include "deesser/SphericalHarmonics.h"
#include "zu/Acn.h"
#include "zu/RealSphericalHarmonics.h"
#include "zu/testing/Ambisonics.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{

using namespace zu::deesser;

struct Direction
{
    float azimuth, elevation;
};

// Both poles, the rear and fractional angles are among them; at a pole the azimuth must not matter
// to harmonics that vanish there.
constexpr std::array<Direction, 9> directions{
    {{0, 0}, {90, 0}, {-135, 20}, {37, -61}, {180, 45}, {12, 90}, {-77, -90}, {163.5f, 8.25f}, {-20, 70}}};

// The SN3D (AmbiX) harmonics of orders 1 to 3 in Cartesian form.
std::array<double, 16> closedForms(Direction d)
{
    const double r = 3.14159265358979323846 / 180.0;
    const double x = std::cos(d.elevation * r) * std::cos(d.azimuth * r);
    const double y = std::cos(d.elevation * r) * std::sin(d.azimuth * r);
    const double z = std::sin(d.elevation * r);
    const double s3 = std::sqrt(3.0), s15 = std::sqrt(15.0), s58 = std::sqrt(5.0 / 8.0),
                 s38 = std::sqrt(3.0 / 8.0);
    // Listed in ACN order, so y, z, x follow the constant. At azimuth 90, elevation 0 (x = 0, y =
    // 1, z = 0), entry 6 is -0.5, entry 8 is -0.866 and the rest of degree 2 is 0; their squares,
    // 0.25 + 0.75, sum to 1.
    return {1.0,
            y,
            z,
            x,
            s3 * x * y,
            s3 * y * z,
            0.5 * (3 * z * z - 1),
            s3 * x * z,
            0.5 * s3 * (x * x - y * y),
            s58 * y * (3 * x * x - y * y),
            s15 * x * y * z,
            s38 * y * (5 * z * z - 1),
            0.5 * z * (5 * z * z - 3),
            s38 * x * (5 * z * z - 1),
            0.5 * s15 * z * (x * x - y * y),
            s58 * x * (x * x - 3 * y * y)};
}

TEST(SphericalHarmonics, MatchTheClosedFormsUpToThirdOrder)
{
    for (const auto d : directions)
    {
        std::array<float, 16> harmonics{};
        zu::evaluateRealHarmonics(d.azimuth, d.elevation, 3, harmonics.data());
        const auto expected = closedForms(d);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(harmonics[(size_t)i], expected[(size_t)i], 2e-6)
                << "ACN " << i << " at " << d.azimuth << "/" << d.elevation;
    }
}

TEST(SphericalHarmonics, MatchAnIndependentEncoderUpToTenthOrder)
{
    for (const auto d : directions)
    {
        // Order 10 has (10 + 1)^2 = 121 channels.
        std::array<float, 121> harmonics{};
        zu::evaluateRealHarmonics(d.azimuth, d.elevation, 10, harmonics.data());
        const auto expected =
            zu::testing::encodeDirection(10, zu::testing::directionFromDegrees(d.azimuth, d.elevation));
        for (int i = 0; i < 121; ++i)
            EXPECT_NEAR(harmonics[(size_t)i], expected[(size_t)i], 1e-5) << "ACN " << i;
    }
}

TEST(SphericalHarmonics, SquaresOfEachDegreeSumToOneInEveryDirection)
{
    for (const auto d : directions)
    {
        std::array<float, 121> harmonics{};
        zu::evaluateRealHarmonics(d.azimuth, d.elevation, 10, harmonics.data());
        for (int n = 0; n <= 10; ++n)
        {
            double sum = 0.0;
            // Degree n covers the channels that order n adds to order n - 1, for example 4 to 8
            // for n = 2. For n = 0 the range has to start at 0, so channelsForOrder(-1) must be 0.
            for (int i = zu::channelsForOrder(n - 1); i < zu::channelsForOrder(n); ++i)
            {
                EXPECT_EQ(zu::orderOfChannel(i), n);
                sum += (double)harmonics[(size_t)i] * harmonics[(size_t)i];
            }
            EXPECT_NEAR(sum, 1.0, 1e-5) << "degree " << n;
        }
    }
}

TEST(SphericalHarmonics, InPhaseWeightsOfLowOrders)
{
    std::array<float, 3> first{}, second{};
    // These follow from N!(N+1)! / ((N+n+1)!(N-n)!): for N = 2, n = 1 that is 12 / 24 = 0.5, and
    // for n = 2 it is 12 / 120 = 0.1.
    inPhaseWeights(1, first.data());
    inPhaseWeights(2, second.data());
    EXPECT_FLOAT_EQ(first[0], 1.0f);
    EXPECT_FLOAT_EQ(first[1], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(second[0], 1.0f);
    EXPECT_FLOAT_EQ(second[1], 0.5f);
    EXPECT_FLOAT_EQ(second[2], 0.1f);

    std::array<float, 11> tenth{};
    inPhaseWeights(10, tenth.data());
    // The last weight is only about 2.8e-6, and 21! in its formula exceeds 64-bit integers, so
    // overflow or rounding to zero would show here.
    for (float w : tenth)
        EXPECT_TRUE(std::isfinite(w) && w > 0.0f);
}

} // namespace
