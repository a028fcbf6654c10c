/*
 * Measures the sidechain filter from outside: a unit impulse runs through it in blocks, and the
 * transform of the response is compared with the product of the reference high-pass and low-pass.
 * For this the filters are taken through prepare, update and reset before any audio. The glide
 * length and the redesign at a new rate are checked as well.
 */
#include "deesser/BandSplitFilters.h"
#include "deesser/tests/FilterResponses.h"

#include <gtest/gtest.h>

namespace
{

using zu::deesser::BandSplitFilters;
using namespace zu::deesser::testing;

std::vector<float> sidechainImpulseResponse(BandSplitFilters& filters, int length, int blockSize)
{
    juce::AudioBuffer<float> block(1, blockSize);
    std::vector<float> response;
    for (int start = 0; start < length; start += blockSize)
    {
        // Filtering works in place, so the block still holds the last output and must be cleared
        // before it serves as input again.
        block.clear();
        if (start == 0)
            block.setSample(0, 0, 1.0f);
        filters.filterSidechain(block);
        for (int i = 0; i < blockSize; ++i)
            response.push_back(block.getSample(0, i));
    }
    return response;
}

TEST(BandSplitFilters, TheSidechainIsTheBandPassOfTheTwoEdges)
{
    struct Case
    {
        double rate;
        float centre, width;
    };
    for (const auto c :
         {Case{44100, 5000, 1}, Case{48000, 1000, 0.1f}, Case{96000, 14000, 3}, Case{32000, 9000, 2}})
    {
        BandSplitFilters filters;
        filters.prepare({c.rate, 256, 16});
        filters.update(c.centre, c.width);
        filters.reset(16);
        // The expected response uses the edges actually designed, since wide bands are capped:
        // 9000 Hz with 2 octaves at 32000 would reach 18000, above Nyquist.
        const auto edges = filters.getEdges();

        const auto response = sidechainImpulseResponse(filters, 16384, 256);
        for (double f : testFrequencies(c.rate))
        {
            const auto expected =
                linkwitzRileyHighPass(f, edges.low, c.rate) * linkwitzRileyLowPass(f, edges.high, c.rate);
            EXPECT_NEAR(std::abs(dtft(response, f, c.rate) - expected), 0.0, 1e-3)
                << f << " Hz at " << c.rate;
        }
    }
}

TEST(BandSplitFilters, SidechainGlidesLastAbout23MillisecondsAtEveryRate)
{
    struct Case
    {
        double rate;
        int samples;
    };
    // The length is 1024 samples at 44100 Hz, scaled to the rate and rounded: 1024 x 48000 / 44100
    // = 1114.56, so 1115.
    for (const auto c : {Case{44100, 1024}, Case{48000, 1115}, Case{96000, 2229}, Case{22050, 512}})
    {
        BandSplitFilters filters;
        filters.prepare({c.rate, 512, 4});
        EXPECT_EQ(filters.getSidechainRampLength(), c.samples) << c.rate;
    }
}

TEST(BandSplitFilters, ANewRateRedesignsTheSameBand)
{
    BandSplitFilters filters;
    filters.prepare({44100.0, 256, 4});
    filters.update(5000.0f, 1.0f);
    filters.reset(4);
    filters.prepare({96000.0, 256, 4});
    // Centre and width are unchanged: an update that looked only at those would keep the 44.1 kHz
    // coefficients, which at 96 kHz put the band near 10.9 kHz.
    filters.update(5000.0f, 1.0f);
    filters.reset(4);

    const auto response = sidechainImpulseResponse(filters, 16384, 256);
    const double peak = std::abs(dtft(response, 5000.0, 96000.0));
    const auto expected =
        linkwitzRileyHighPass(5000.0, 3535.53, 96000.0) * linkwitzRileyLowPass(5000.0, 7071.07, 96000.0);
    EXPECT_NEAR(peak, std::abs(expected), 1e-3);
}

} // namespace
