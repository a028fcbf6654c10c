/*
 * Checks the stored virtual loudspeaker layouts of orders 1 to 10 and the decoders built from
 * them. Directions, crossovers and high-band weights are compared with tables written out here,
 * while the decoders and weights are also checked against the mathematics they must satisfy. The
 * harmonics for the decoder checks come from the test suite's encoder, and the last test compares
 * that encoder with zu::evaluateRealHarmonics, so an error in the library's harmonics cannot
 * cancel itself out. The tests share only constant data and can run in any order.
 */
#include "monitor/LoudspeakerLayouts.h"
#include "zu/Acn.h"
#include "zu/RealSphericalHarmonics.h"
#include "zu/testing/Ambisonics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>

namespace
{

using namespace zu::monitor;

// Y: row c for ACN channel c, column p for loudspeaker p, from the test
// suite's own encoder.
std::vector<std::vector<double>> harmonicsMatrix(const VirtualLoudspeakerLayout& layout)
{
    std::vector<std::vector<double>> y((size_t)layout.numChannels(),
                                       std::vector<double>((size_t)layout.numLoudspeakers()));
    for (int p = 0; p < layout.numLoudspeakers(); ++p)
    {
        const auto& d = layout.directions[(size_t)p];
        // The encoder returns the harmonics of one direction, which is one column of Y, so the
        // values are scattered over the rows here.
        const auto column = zu::testing::encodeDirection(
            layout.order, zu::testing::directionFromDegrees(d.azimuth, d.elevation));
        for (int c = 0; c < layout.numChannels(); ++c)
            y[(size_t)c][(size_t)p] = column[(size_t)c];
    }
    return y;
}

struct LayoutCase
{
    int order;
    int loudspeakers;
    // True means both the zenith and the nadir are present, false means neither is; a layout with
    // just one of them fails.
    bool poles;
    double ringSpacing; // 0: no horizon ring first
    double step;        // the stored precision in degrees
};

// One row per order. The loudspeaker count is never below the (order + 1)^2 harmonics to be
// reproduced: order 8 has 82 for 81, order 10 has 184 for 121.
const LayoutCase layoutCases[] = {
    {1, 8, false, 0.0, 1.0},     {2, 12, false, 0.0, 1.0},  {3, 26, true, 0.0, 1.0},
    {4, 32, false, 0.0, 1.0},    {5, 42, true, 0.0, 1.0},   {6, 98, true, 0.0, 0.01},
    {7, 98, true, 0.0, 0.01},    {8, 82, true, 22.5, 0.01}, {9, 128, true, 18.0, 0.01},
    {10, 184, true, 15.0, 0.01},
};

TEST(VirtualLoudspeakerLayouts, EachOrderHasItsCountMirrorsPolesRingAndPrecision)
{
    for (const auto& expected : layoutCases)
    {
        SCOPED_TRACE(expected.order);
        const auto layout = loadVirtualLoudspeakerLayout(expected.order);
        ASSERT_TRUE(layout.isValid());
        ASSERT_EQ(layout.numLoudspeakers(), expected.loudspeakers);
        // The decoder is one flat array with a gain for each pair of loudspeaker and channel, so
        // order 1 has 8 x 4 = 32 entries.
        EXPECT_EQ(layout.decoder.size(),
                  (size_t)(expected.loudspeakers * zu::channelsForOrder(expected.order)));

        std::set<std::pair<float, float>> directions;
        for (const auto& d : layout.directions)
        {
            // insert reports false in second when an equal pair is already in the set, which is
            // how a repeated direction shows up.
            EXPECT_TRUE(directions.insert({d.azimuth, d.elevation}).second)
                << "twice: " << d.azimuth << " " << d.elevation;
            // A stored angle must be a whole number of steps: 22.5 at a step of 0.01 gives 2250.
            // The tolerance of a thousandth of a step is there because most multiples of 0.01 have
            // no exact float value.
            for (double value : {(double)d.azimuth, (double)d.elevation})
                EXPECT_NEAR(value / expected.step, std::round(value / expected.step), 1e-3) << value;
        }
        for (const auto& d : layout.directions)
        {
            // Directions at azimuth 0 or 180 lie in the median plane and are their own mirror
            // image. For the others, negating a float is exact, so the partner can be looked up by
            // equality.
            if (d.azimuth != 0.0f && d.azimuth != 180.0f)
            {
                EXPECT_EQ(directions.count({-d.azimuth, d.elevation}), 1u)
                    << "no mirror of " << d.azimuth << " " << d.elevation;
            }
        }

        // The poles are looked up at azimuth 0 exactly; a pole stored with another azimuth would
        // not be counted.
        EXPECT_EQ(directions.count({0.0f, 90.0f}) + directions.count({0.0f, -90.0f}),
                  expected.poles ? 2u : 0u);

        if (expected.ringSpacing > 0.0)
        {
            // The ring has to come first in the list and in order of azimuth, because loudspeaker
            // k is compared with k steps. A spacing of 22.5 degrees gives 16 loudspeakers.
            const int ring = (int)std::lround(360.0 / expected.ringSpacing);
            for (int k = 0; k < ring; ++k)
            {
                double azimuth = k * expected.ringSpacing;
                // Azimuths are stored up to and including 180, then continue from the negative
                // side: at 22.5 degrees, k = 8 stays 180 and k = 9 turns 202.5 into -157.5.
                azimuth = azimuth > 180.0 ? azimuth - 360.0 : azimuth;
                EXPECT_FLOAT_EQ(layout.directions[(size_t)k].azimuth, (float)azimuth) << k;
                EXPECT_EQ(layout.directions[(size_t)k].elevation, 0.0f) << k;
            }
        }
    }
}

TEST(VirtualLoudspeakerLayouts, OrdersOneAndTwoAreTheGivenOnesAndSixSharesSevensLayout)
{
    const std::vector<std::pair<float, float>> cube{{45, -35}, {-45, -35}, {135, -35}, {-135, -35},
                                                    {45, 35},  {-45, 35},  {135, 35},  {-135, 35}};
    const std::vector<std::pair<float, float>> twelve{{62, -16}, {-62, -16}, {130, -46}, {-130, -46},
                                                      {118, 16}, {-118, 16}, {50, 46},   {-50, 46},
                                                      {0, -63},  {0, 0},     {180, 0},   {180, 63}};
    for (const auto& [order, expected] : {std::pair{1, cube}, std::pair{2, twelve}})
    {
        const auto layout = readVirtualLoudspeakerTable(order);
        ASSERT_EQ(layout.numLoudspeakers(), (int)expected.size());
        for (size_t p = 0; p < expected.size(); ++p)
        {
            // Whole degrees are exact in float, so plain equality is enough. The comparison goes
            // index by index, which fixes the order of the loudspeakers as well as their
            // directions.
            EXPECT_EQ(layout.directions[p].azimuth, expected[p].first) << order << " " << p;
            EXPECT_EQ(layout.directions[p].elevation, expected[p].second) << order << " " << p;
        }
    }

    const auto six = readVirtualLoudspeakerTable(6), seven = readVirtualLoudspeakerTable(7);
    // Stops the test on unequal counts, since the loop below indexes both lists with the same p.
    ASSERT_EQ(six.numLoudspeakers(), seven.numLoudspeakers());
    for (size_t p = 0; p < six.directions.size(); ++p)
    {
        EXPECT_EQ(six.directions[p].azimuth, seven.directions[p].azimuth);
        EXPECT_EQ(six.directions[p].elevation, seven.directions[p].elevation);
    }
}

TEST(VirtualLoudspeakerLayouts, CrossoversAndHighBandWeightsAreTheStoredTable)
{
    // Row order - 1 holds the crossover in Hz and the order + 1 weights, one for each degree from
    // 0 up. A further layout order needs a row here, or the loop below reads past the end.
    const std::vector<std::pair<float, std::vector<float>>> table{
        {690.0f, {-1.414153f, -0.816532f}},
        {1250.0f, {-1.581129f, -1.224742f, -0.632464f}},
        {1831.0f, {-1.668386f, -1.436647f, -1.021452f, -0.508190f}},
        {2423.0f, {-1.720750f, -1.559344f, -1.259241f, -0.862311f, -0.423065f}},
        {3022.0f, {-1.755704f, -1.637194f, -1.412173f, -1.103290f, -0.741301f, -0.361642f}},
        {3610.0f, {-1.781253f, -1.690587f, -1.516178f, -1.271283f, -0.974372f, -0.647571f, -0.314808f}},
        {4203.0f,
         {-1.799584f, -1.728140f, -1.589508f, -1.391914f, -1.147015f, -0.869130f, -0.574302f, -0.279249f}},
        {4877.0f,
         {-1.813166f, -1.755507f, -1.642940f, -1.480819f, -1.276821f, -1.040538f, -0.782971f, -0.515960f,
          -0.251561f}},
        {5481.0f,
         {-1.826031f, -1.778372f, -1.684919f, -1.549323f, -1.376861f, -1.174206f, -0.949141f, -0.710222f,
          -0.466412f, -0.226697f}},
        {6086.0f,
         {-1.836391f, -1.796358f, -1.717601f, -1.602689f, -1.455363f, -1.280394f, -1.083413f, -0.870710f,
          -0.649004f, -0.425208f, -0.206179f}},
    };
    for (int order = lowestLayoutOrder; order <= highestLayoutOrder; ++order)
    {
        const auto layout = readVirtualLoudspeakerTable(order);
        EXPECT_EQ(layout.crossoverHz, table[(size_t)order - 1].first) << order;
        EXPECT_EQ(layout.highBandWeights, table[(size_t)order - 1].second) << order;
    }
}

// The largest root of the Legendre polynomial P_n, by Newton's method from
// the asymptotic estimate cos(pi (1 - 1/4) / (n + 1/2)).
double largestLegendreRoot(int n)
{
    // For n = 2 the estimate is cos(0.3 pi) = 0.588, close to the root 0.577, so Newton's method
    // settles on the largest root and not on a smaller one.
    double x = std::cos(M_PI * 0.75 / (n + 0.5));
    for (int i = 0; i < 50; ++i)
    {
        const double p = std::legendre(n, x), previous = std::legendre(n - 1, x);
        // The derivative from the recurrence P_n' = n (x P_n - P_(n-1)) / (x^2 - 1). It needs x
        // strictly between -1 and 1, where all roots of P_n lie. At n = 2 and x = 0.577 it gives
        // 1.732, which is 3x as expected.
        const double slope = n * (x * p - previous) / (x * x - 1.0);
        x -= p / slope;
    }
    return x;
}

TEST(VirtualLoudspeakerLayouts, HighBandWeightsAreMaxREWeightsThatKeepTheEnergy)
{
    for (int order = lowestLayoutOrder; order <= highestLayoutOrder; ++order)
    {
        SCOPED_TRACE(order);
        const auto w = readVirtualLoudspeakerTable(order).highBandWeights;
        ASSERT_EQ(w.size(), (size_t)order + 1);
        const double root = largestLegendreRoot(order + 1);
        // The Newton iteration runs a fixed number of steps without testing for convergence, so
        // the root is verified before anything is compared with it.
        ASSERT_NEAR(std::legendre(order + 1, root), 0.0, 1e-12);

        double energy = 0.0;
        for (int n = 0; n <= order; ++n)
        {
            // All weights share the negative sign, which cancels in the ratio to w[0] below.
            EXPECT_LT(w[(size_t)n], 0.0f);
            // g_n = w_n / w_0 against P_n at the largest root of P_(N+1).
            EXPECT_NEAR(w[(size_t)n] / w[0], std::legendre(n, root), 1e-3) << n;
            // Degree n has 2n + 1 channels, each with the same weight. For order 1 this is
            // 1.414153^2 + 3 x 0.816532^2 = 4.0000, which matches its four channels.
            energy += (2 * n + 1) * (double)w[(size_t)n] * w[(size_t)n];
        }
        // Energy-preserving: c_N = sqrt((N+1)^2 / sum (2n+1) g_n^2) = -w_0.
        EXPECT_NEAR(energy / zu::channelsForOrder(order), 1.0, 1e-5);
    }
}

TEST(VirtualLoudspeakerLayouts, DecoderReproducesEveryHarmonicAndIsTheLeastSquaresOne)
{
    for (int order = lowestLayoutOrder; order <= highestLayoutOrder; ++order)
    {
        SCOPED_TRACE(order);
        const auto layout = loadVirtualLoudspeakerLayout(order);
        ASSERT_TRUE(layout.isValid());
        const int count = layout.numLoudspeakers(), size = layout.numChannels();
        const auto y = harmonicsMatrix(layout);

        double worst = 0.0;
        for (int i = 0; i < size; ++i)
            for (int j = 0; j < size; ++j)
            {
                double sum = 0.0;
                // Element (i, j) of Y D, summed over the loudspeakers: encoding the decoded feeds
                // again must give back channel i = j with gain 1 and nothing in the others.
                for (int p = 0; p < count; ++p)
                    sum += y[(size_t)i][(size_t)p] * layout.decoderRow(p)[j];
                worst = std::max(worst, std::abs(sum - (i == j ? 1.0 : 0.0)));
            }
        EXPECT_LT(worst, 1e-4);

        // Of all right inverses, the least-squares one has its columns in
        // Y's row space: Y Y^T D^T = Y.
        std::vector<std::vector<double>> gram((size_t)size, std::vector<double>((size_t)size, 0.0));
        // The Gram matrix Y Y^T, channels by channels, which is also what has to be invertible for
        // a decoder to exist.
        for (int i = 0; i < size; ++i)
            for (int j = 0; j < size; ++j)
                for (int p = 0; p < count; ++p)
                    gram[(size_t)i][(size_t)j] += y[(size_t)i][(size_t)p] * y[(size_t)j][(size_t)p];
        double residual = 0.0;
        for (int i = 0; i < size; ++i)
            for (int p = 0; p < count; ++p)
            {
                double sum = 0.0;
                // Element (i, p) of Y Y^T D^T. Row p of the decoder is column p of D^T, so the sum
                // runs along that row.
                for (int j = 0; j < size; ++j)
                    sum += gram[(size_t)i][(size_t)j] * layout.decoderRow(p)[j];
                residual = std::max(residual, std::abs(sum - y[(size_t)i][(size_t)p]));
            }
        EXPECT_LT(residual, 1e-9);
    }
}

TEST(VirtualLoudspeakerLayouts, NoLayoutWithoutATableOrWithoutFullRank)
{
    // One order below zero and the nearest neighbours on either side of the stored range 1 to 10.
    for (int order : {-1, 0, 11})
    {
        EXPECT_FALSE(readVirtualLoudspeakerTable(order).isValid()) << order;
        EXPECT_FALSE(loadVirtualLoudspeakerLayout(order).isValid()) << order;
    }

    // Three directions cannot carry the four first-order harmonics, nor can
    // four that all lie on the horizon (Z vanishes on every one).
    EXPECT_TRUE(leastSquaresDecoder({{0, 0}, {90, 0}, {0, 90}}, 1).empty());
    EXPECT_TRUE(leastSquaresDecoder({{0, 0}, {90, 0}, {180, 0}, {-90, 0}}, 1).empty());
    // Three directions spread round the horizon settle W, X and Y, and the zenith adds Z, so four
    // loudspeakers are just enough: 4 x 4 = 16 gains.
    EXPECT_EQ(leastSquaresDecoder({{0, 0}, {120, 0}, {-120, 0}, {0, 90}}, 1).size(), 16u);
}

TEST(RealSphericalHarmonics, MatchTheTextbookDefinitionUpToOrderTen)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> azimuth(-180.0, 180.0), height(-1.0, 1.0);
    // Fixed cases where formulas tend to break down: both poles, the azimuth seam at 180, and a
    // direction a hundredth of a degree from the zenith.
    std::vector<std::pair<double, double>> directions{{0, 90}, {0, -90}, {180, 0}, {-90, 0}, {33, 89.99}};
    // Drawing the sine of the elevation evenly, not the angle, spreads the directions evenly over
    // the sphere; a height of 0.5 becomes 30 degrees. The fixed seed repeats the same directions
    // on every run.
    for (int i = 0; i < 40; ++i)
        directions.push_back({azimuth(random), std::asin(height(random)) * 180.0 / M_PI});

    std::vector<double> values((size_t)zu::channelsForOrder(10));
    for (const auto& [az, el] : directions)
    {
        zu::evaluateRealHarmonics(az, el, 10, values.data());
        const auto expected = zu::testing::encodeDirection(10, zu::testing::directionFromDegrees(az, el));
        for (size_t c = 0; c < values.size(); ++c)
            EXPECT_NEAR(values[c], expected[c], 1e-10) << az << " " << el << " channel " << c;
    }
}

} // namespace
