/*
 * Checks the compressor and expander gain computers, level in dB in and level in dB out, against
 * closed-form curves written out independently here. Two reference functions give the expected
 * level, and a table of threshold, knee and ratio sets is sampled densely and again close to the
 * knee edges. Further tests pin hand-computed figures, smooth joins at the knee edges, an output
 * no higher than the input, the zero-width knee and a ratio of 1. The expander also runs in single
 * precision, where the table test widens its tolerance with the size of the numbers.
 */
#include "zu/dynamics/GainComputers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using zu::dynamics::CompressorGainComputer;
using zu::dynamics::ExpanderGainComputer;

// The soft-knee compressor of Giannoulis, Massberg and Reiss (2012), eq. 4,
// in the paper's form: x and T in dB, W the knee width, R the ratio.
double referenceCompressor(double x, double T, double W, double R)
{
    if (2.0 * (x - T) < -W)
        return x;
    // With W = 0 this branch is reached just at x == T, where the quadratic would be 0 / 0, so x
    // is returned. For T = -20, W = 6, R = 4, a level of -20 gives -20 - 0.75 * 9 / 12 = -20.5625.
    if (2.0 * std::abs(x - T) <= W)
        return W == 0.0 ? x : x + (1.0 / R - 1.0) * std::pow(x - T + W / 2.0, 2.0) / (2.0 * W);
    return T + (x - T) / R;
}

// The same construction for a downward expander: slope R below the knee,
// unity above, a quadratic in between that meets both lines with their slopes.
double referenceExpander(double x, double T, double W, double R)
{
    if (2.0 * (x - T) < -W)
        return T + (x - T) * R;
    // The square is measured from the upper knee edge, so the term vanishes at T + W / 2 and the
    // curve joins the unity line. For T = -20, W = 6, R = 4, a level of -20 gives -20 - 3 * 9 / 12
    // = -22.25.
    if (2.0 * std::abs(x - T) <= W)
        return W == 0.0 ? x : x + (1.0 - R) * std::pow(x - T - W / 2.0, 2.0) / (2.0 * W);
    return x;
}

struct Curve
{
    double threshold, knee, ratio;
};

// Each row is threshold, knee, ratio. Among them are a hard knee, a very narrow one (0.1 dB), a
// ratio of 1, and a ratio of 200, which magnifies the expander's rounding errors.
const std::vector<Curve> curves{{-30, 0, 2},  {-30, 10, 2}, {-20, 6, 4},   {-60, 10, 20},
                                {0, 10, 1.5}, {-45, 3, 1},  {-12, 0.1, 8}, {-30, 4, 200}};

std::vector<double> levelsAround(const Curve& c)
{
    std::vector<double> levels;
    // A step of 0.25 is exact in binary, so no error builds up and 10.0 is included. The nine
    // levels added below lie on and 0.001 dB beside the knee's edges and centre, where the
    // formulas change over.
    for (double x = -100.0; x <= 10.0; x += 0.25)
        levels.push_back(x);
    for (double edge : {c.threshold - c.knee / 2, c.threshold, c.threshold + c.knee / 2})
        for (double offset : {-1e-3, 0.0, 1e-3})
            levels.push_back(edge + offset);
    return levels;
}

TEST(GainComputers, FollowTheClosedFormsOverATableOfCurves)
{
    for (const auto& c : curves)
        for (double x : levelsAround(c))
        {
            const CompressorGainComputer<double> compressor(c.threshold, c.knee, c.ratio);
            const ExpanderGainComputer<double> expander(c.threshold, c.knee, c.ratio);
            const ExpanderGainComputer<float> singleExpander((float)c.threshold, (float)c.knee,
                                                             (float)c.ratio);

            const double expectedExpander = referenceExpander(x, c.threshold, c.knee, c.ratio);
            EXPECT_NEAR(compressor.outputLevelDb(x), referenceCompressor(x, c.threshold, c.knee, c.ratio),
                        1e-9)
                << c.threshold << " " << c.knee << " " << c.ratio << " at " << x;
            EXPECT_NEAR(expander.outputLevelDb(x), expectedExpander, 1e-9) << c.threshold << " at " << x;
            // The float expander sees x rounded to float, so the reference is evaluated at that
            // same level; otherwise the input's rounding would count as an error of the curve.
            const double singleX = (float)x;
            // At x = -100 with threshold -30 and ratio 200 the output is -14030, and the tolerance
            // grows to about 0.0028.
            EXPECT_NEAR(singleExpander.outputLevelDb((float)x),
                        referenceExpander(singleX, c.threshold, c.knee, c.ratio),
                        2e-7 * (c.ratio * std::abs(x - c.threshold) + std::abs(x)) + 1e-5)
                << c.threshold << " at " << x;
        }
}

TEST(GainComputers, GiveThePublishedFiguresForThreshold20Ratio4Knee6)
{
    const CompressorGainComputer<double> compressor(-20, 6, 4);
    const ExpanderGainComputer<float> expander(-20, 6, 4);
    // The levels lie below the knee, at its centre, on its upper edge and above it. At -17
    // quadratic and line agree: -17 - 0.75 * 36 / 12 = -19.25 = -20 + 3 / 4.
    const double in[] = {-30, -20, -17, -10};
    const double compressed[] = {-30, -20.5625, -19.25, -17.5};
    const double expanded[] = {-60, -22.25, -17, -10};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(compressor.outputLevelDb(in[i]), compressed[i], 1e-12) << in[i];
        EXPECT_NEAR(expander.outputLevelDb((float)in[i]), expanded[i], 1e-5) << in[i];
    }
}

TEST(GainComputers, AreContinuousWithContinuousSlopeAtTheKneeEdges)
{
    const double h = 1e-6;
    // Both samples lie on the same side of x, at h and 2h, so the quotient does not straddle the
    // edge: side -1 gives the slope from the left, 1 from the right.
    const auto slope = [h](const auto& curve, double x, double side)
    { return (curve.outputLevelDb(x + 2 * side * h) - curve.outputLevelDb(x + side * h)) / (side * h); };
    for (const auto& c : curves)
    {
        // A hard knee has a real corner, where the slope jumps.
        if (c.knee == 0)
            continue;
        const CompressorGainComputer<double> compressor(c.threshold, c.knee, c.ratio);
        const ExpanderGainComputer<double> expander(c.threshold, c.knee, c.ratio);
        for (double edge : {c.threshold - c.knee / 2, c.threshold + c.knee / 2})
        {
            EXPECT_NEAR(compressor.outputLevelDb(edge - h), compressor.outputLevelDb(edge + h), 1e-4) << edge;
            EXPECT_NEAR(expander.outputLevelDb(edge - h), expander.outputLevelDb(edge + h), 1e-4 * c.ratio)
                << edge;
            EXPECT_NEAR(slope(compressor, edge, -1), slope(compressor, edge, 1), 1e-3) << edge;
            EXPECT_NEAR(slope(expander, edge, -1), slope(expander, edge, 1), 1e-3 * c.ratio) << edge;
        }
    }
}

TEST(GainComputers, NeverRaiseTheLevel)
{
    for (const auto& c : curves)
        for (double x : levelsAround(c))
        {
            // There is no tolerance: even rounding must not lift the output above the input.
            // Equality is allowed for the unity parts of the curves.
            EXPECT_LE(CompressorGainComputer<double>(c.threshold, c.knee, c.ratio).outputLevelDb(x), x);
            EXPECT_LE(ExpanderGainComputer<double>(c.threshold, c.knee, c.ratio).outputLevelDb(x), x);
            EXPECT_LE(ExpanderGainComputer<float>((float)c.threshold, (float)c.knee, (float)c.ratio)
                          .outputLevelDb((float)x),
                      (float)x);
        }
}

// A knee of 0 with the level exactly at the threshold would divide 0 by 0;
// a NaN there would freeze the smoother for good.
TEST(GainComputers, AZeroKneeAtTheThresholdGivesTheHardKneeValue)
{
    for (float threshold : {-30.0f, -60.0f, 0.0f, -17.3f})
    {
        // An exact comparison works because the hard-knee formula adds zero to the threshold. It
        // also catches NaN, which equals nothing.
        EXPECT_EQ(ExpanderGainComputer<float>(threshold, 0, 2).outputLevelDb(threshold), threshold);
        EXPECT_EQ(ExpanderGainComputer<float>(threshold, 0, 200).outputLevelDb(threshold), threshold);
        EXPECT_EQ(CompressorGainComputer<double>(threshold, 0, 2).outputLevelDb(threshold),
                  (double)threshold);
        EXPECT_EQ(CompressorGainComputer<double>(threshold, 0, 20).outputLevelDb(threshold),
                  (double)threshold);
    }
}

TEST(GainComputers, RatioOneCompressesNothing)
{
    // At ratio 1 the factor 1 / R - 1 is 0, so the knee term vanishes whatever the width.
    for (double knee : {0.0, 5.0, 10.0})
        for (double x = -100; x <= 0; x += 0.5)
            EXPECT_NEAR(CompressorGainComputer<double>(-30, knee, 1).outputLevelDb(x), x, 1e-12);
}

} // namespace
