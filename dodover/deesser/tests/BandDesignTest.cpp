/*
 * Checks the band edge arithmetic and the low-pass and high-pass designed at an edge, from
 * computed frequency responses and without audio. The edges are compared with a table of worked
 * values. The two halves are compared with reference responses, with each other and through their
 * poles.
 */
#include "deesser/BandDesign.h"
#include "deesser/tests/FilterResponses.h"

#include <gtest/gtest.h>

namespace
{

using namespace zu::deesser;
using namespace zu::deesser::testing;

TEST(BandDesign, EdgesSpanTheWidthAroundTheCentre)
{
    struct Case
    {
        float centre, width;
        double rate;
        float low, high;
    };
    // The edges lie half the width either side: 5000 / 2^0.5 = 3535.53 and 5000 x 2^0.5 = 7071.07.
    // The rows at 14000 Hz show the cap, 20000 Hz or 0.49 of the rate, whichever is lower; 0.49 x
    // 22050 = 10804.5 catches both edges.
    const Case cases[] = {
        {5000, 1, 48000, 3535.53f, 7071.07f},  {1000, 0.1f, 44100, 965.94f, 1035.27f},
        {14000, 3, 44100, 4949.75f, 20000.0f}, {14000, 3, 96000, 4949.75f, 20000.0f},
        {14000, 3, 32000, 4949.75f, 15680.0f}, {14000, 0.1f, 22050, 10804.5f, 10804.5f},
        {1000, 3, 22050, 353.55f, 2828.43f},
    };
    for (const auto& c : cases)
    {
        const auto edges = computeBandEdges(c.centre, c.width, c.rate);
        EXPECT_NEAR(edges.low, c.low, 0.01f) << c.centre << " Hz, " << c.width << " oct at " << c.rate;
        EXPECT_NEAR(edges.high, c.high, 0.01f) << c.centre << " Hz, " << c.width << " oct at " << c.rate;
        EXPECT_LT(edges.high, c.rate / 2.0);
        EXPECT_LE(edges.low, edges.high);
    }
}

TEST(BandDesign, HalvesAreTheBilinearLinkwitzRileyPair)
{
    for (double fs : {22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0})
        for (float edge : {353.55f, 1000.0f, 3535.53f, 9000.0f, 20000.0f, highestBandEdge(fs)})
        {
            // Edges above the limit for this rate are skipped, such as 20000 Hz at 22050; the last
            // entry tests the limit itself.
            if (edge > highestBandEdge(fs))
                continue;
            const auto halves = designLinkwitzRiley(edge, fs);

            // -6 dB each at the edge.
            EXPECT_NEAR(std::abs(biquadResponse(halves.lowPass, edge, fs)), 0.5, 2e-4)
                << edge << " at " << fs;
            EXPECT_NEAR(std::abs(biquadResponse(halves.highPass, edge, fs)), 0.5, 2e-4)
                << edge << " at " << fs;

            // DC and Nyquist (single-precision coefficients: within 0.005 dB).
            EXPECT_NEAR(std::abs(biquadResponse(halves.lowPass, 0.0, fs)), 1.0, 5e-4);
            EXPECT_NEAR(std::abs(biquadResponse(halves.highPass, 0.0, fs)), 0.0, 1e-6);
            EXPECT_NEAR(std::abs(biquadResponse(halves.lowPass, fs / 2, fs)), 0.0, 1e-6);
            EXPECT_NEAR(std::abs(biquadResponse(halves.highPass, fs / 2, fs)), 1.0, 1e-4);

            for (double f = 20.0; f < fs / 2; f *= 1.25)
            {
                const auto low = biquadResponse(halves.lowPass, f, fs);
                const auto high = biquadResponse(halves.highPass, f, fs);
                EXPECT_NEAR(std::abs(low - linkwitzRileyLowPass(f, edge, fs)), 0.0, 5e-4) << f;
                EXPECT_NEAR(std::abs(high - linkwitzRileyHighPass(f, edge, fs)), 0.0, 5e-4) << f;
                // The halves are in opposite phase, so their sum would cancel at the edge. With s
                // scaled to the edge, the difference (1 - s^2) / (1 + s)^2 = (1 - s) / (1 + s) has
                // magnitude 1 everywhere.
                EXPECT_NEAR(std::abs(low - high), 1.0, 5e-4) << "all-pass at " << f;
            }

            // A double real pole inside the unit circle: stable.
            const double a1 = halves.lowPass[4], a2 = halves.lowPass[5];
            EXPECT_LT(std::abs(a1 / 2.0), 1.0);
            // A double pole p gives a1 = -2p and a2 = p^2, hence a2 = a1^2 / 4.
            EXPECT_NEAR(a1 * a1 / 4.0, a2, 1e-5);
        }
}

} // namespace
