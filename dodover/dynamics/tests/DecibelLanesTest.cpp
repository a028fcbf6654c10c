/*
 * Checks the lane-wise conversions between levels and decibels against long double references and
 * the scalar conversion. Random inputs go through loadLanes, the conversion and storeLanes, and
 * the worst error is kept in units in the last place. Fixed seeds make a failure repeatable.
 */
#include "dynamics/DecibelLanes.h"
#include "zu/Decibels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{

using namespace zu::dynamics;

// Units in the last place between a result and the exact value rounded to the type.
template <typename Real>
double ulpsFrom(Real value, long double exact)
{
    const Real rounded = (Real)exact;
    // The step towards +infinity is the unit: for an exact value of 1 in float it is 2^-23, so a
    // result of 1 + 2^-22 counts as 2.
    const Real ulp = std::nextafter(rounded, std::numeric_limits<Real>::infinity()) - rounded;
    return (double)(std::abs((long double)value - (long double)rounded) / ulp);
}

template <typename Real>
void expectFaithfulDecibels(double allowedUlps)
{
    std::mt19937 rng(11);
    // 10^-37 to 10^38 keeps the levels within float's normal range; those below 10^-5 exercise the
    // -100 dB floor.
    std::uniform_real_distribution<double> exponent(-37.0, 38.0);
    double worst = 0.0;
    for (int i = 0; i < 200000; i += zu::laneCount<Real>)
    {
        Real levels[zu::laneCount<Real>];
        for (auto& level : levels)
            level = (Real)std::pow(10.0, exponent(rng));
        Real decibels[zu::laneCount<Real>];
        zu::storeLanes(decibels, levelsToDecibels<Real>(zu::loadLanes(levels)));
        for (int k = 0; k < zu::laneCount<Real>; ++k)
        {
            const long double exact = std::max(-100.0L, 20.0L * std::log10((long double)levels[k]));
            if (std::abs(exact) >
                0.01L) // near 0 dB the last place is tiny; the absolute error is what counts
                worst = std::max(worst, ulpsFrom(decibels[k], exact));
            // Near 760 dB a float's last place is about 6e-5, so this bound is tighter there than
            // 4 units.
            EXPECT_NEAR((double)decibels[k], (double)exact, 1e-4) << levels[k];
        }
    }
    EXPECT_LE(worst, allowedUlps);
}

TEST(DecibelLanes, LevelsInDecibelsAreFaithfulToAFewUnitsInTheLastPlace)
{
    expectFaithfulDecibels<float>(4.0);
    expectFaithfulDecibels<double>(4.0);
}

TEST(DecibelLanes, GainsFromDecibelsAreFaithfulOverTheRangeTheRoadUses)
{
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> decibels(-99.99f, 48.0f);
    double worst = 0.0;
    for (int i = 0; i < 200000; i += 4)
    {
        float db[4];
        for (auto& d : db)
            d = decibels(rng);
        float gains[4];
        zu::storeLanes(gains, decibelsToGains(zu::loadLanes(db)));
        // The reference starts from the float product db * 0.05f, so rounding in that product does
        // not count as an error of the power.
        for (int k = 0; k < 4; ++k)
            worst = std::max(worst, ulpsFrom(gains[k], std::pow(10.0L, (long double)(db[k] * 0.05f))));
    }
    EXPECT_LE(worst, 3.0);
}

TEST(DecibelLanes, KeepTheFloorsOfTheScalarConversions)
{
    // Zero and a negative level have no logarithm, 1e-38 is subnormal in float, and 1e-5 sits at
    // the -100 dB floor.
    const float levels[4] = {0.0f, -1.0f, 1e-38f, 1e-5f};
    float decibels[4];
    zu::storeLanes(decibels, levelsToDecibels<float>(zu::loadLanes(levels)));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(decibels[k], zu::gainToDecibels(levels[k])) << levels[k];

    const float floors[4] = {-100.0f, -120.0f, -1000.0f, 0.0f};
    float gains[4];
    zu::storeLanes(gains, decibelsToGains(zu::loadLanes(floors)));
    EXPECT_EQ(gains[0], 0.0f);
    EXPECT_EQ(gains[1], 0.0f);
    EXPECT_EQ(gains[2], 0.0f);
    EXPECT_EQ(gains[3], 1.0f);
}

} // namespace
