#include "BandDesign.h"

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
    const float halfWidth = std::pow(std::sqrt(2.0f), widthOctaves);
    const float limit = highestBandEdge(sampleRate);

    BandEdges edges;
    edges.low = std::min(centreHz / halfWidth, limit);
    edges.high = std::min({highestEdgeHz, halfWidth * centreHz, limit});
    return edges;
}

LinkwitzRileyHalves designLinkwitzRiley(float edgeHz, double sampleRate)
{
    const float k = std::tan(edgeHz * 3.1415927f / (float)sampleRate);
    const float kk = k * k;
    const float u = kk + 2.0f * k + 1.0f;
    const float a1 = 2.0f * (kk - 1.0f) / u;
    const float a2 = (kk - 2.0f * k + 1.0f) / u;

    LinkwitzRileyHalves halves;
    halves.lowPass = {kk / u, 2.0f * kk / u, kk / u, 1.0f, a1, a2};
    halves.highPass = {1.0f / u, -2.0f / u, 1.0f / u, 1.0f, a1, a2};
    return halves;
}

} // namespace zu::deesser
