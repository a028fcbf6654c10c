/*
 * Turns a band's centre and width into two limited edge frequencies, and one edge into a matching
 * low-pass and high-pass biquad. A caller computes the edges first and then designs each one on
 * its own; nothing is kept between calls.
 */
#include "deesser/BandDesign.h"
#include "zu/LinkwitzRiley.h"

#include <algorithm>
#include <cmath>

namespace zu::deesser
{
namespace
{

constexpr float highestEdgeHz = 20000.0f;
constexpr float highestEdgeFractionOfRate = 0.49f;

} // namespace

float highestBandEdge(double sampleRate)
{
    return highestEdgeFractionOfRate * (float)sampleRate;
}

BandEdges computeBandEdges(float centreHz, float widthOctaves, double sampleRate)
{
    // Half the width lies on each side: sqrt(2)^width equals 2^(width / 2), so 5000 Hz with one
    // octave gives edges near 3536 and 7071 Hz.
    const float halfWidth = std::pow(std::sqrt(2.0f), widthOctaves);
    const float limit = highestBandEdge(sampleRate);

    BandEdges edges;
    edges.low = std::min(centreHz / halfWidth, limit);
    edges.high = std::min({highestEdgeHz, halfWidth * centreHz, limit});
    return edges;
}

LinkwitzRileyHalves designLinkwitzRiley(float edgeHz, double sampleRate)
{
    const auto pair = designLinkwitzRiley2(edgeHz, (float)sampleRate);
    const auto& a = pair.denominator;
    LinkwitzRileyHalves halves;
    halves.lowPass = {pair.lowPass[0], pair.lowPass[1], pair.lowPass[2], a[0], a[1], a[2]};
    halves.highPass = {pair.highPass[0], pair.highPass[1], pair.highPass[2], a[0], a[1], a[2]};
    return halves;
}

} // namespace zu::deesser
