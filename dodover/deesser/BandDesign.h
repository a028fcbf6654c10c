#pragma once

#include <array>

namespace zu::deesser
{

/** The de-esser's band edges in Hz. */
struct BandEdges
{
    float low = 0.0f;
    float high = 0.0f;
};

/** The edges of a band of widthOctaves octaves centred (geometrically) on
    centreHz. The high edge is held at 20 kHz, and both edges below the
    Nyquist frequency (at 0.49 of the rate), where the design below would
    turn unstable; at 44.1 kHz and above only the 20 kHz limit acts. */
BandEdges computeBandEdges(float centreHz, float widthOctaves, double sampleRate);

/** The highest edge the design accepts at a rate: 0.49 of it. */
float highestBandEdge(double sampleRate);

/** The two halves of a second-order Linkwitz-Riley crossover at one edge, as
    six values b0, b1, b2, a0 (1), a1, a2 each. Both are the bilinear
    transform of a squared first-order section (-6 dB at the edge), so the
    low-pass minus the high-pass is the first-order all-pass at the edge. */
struct LinkwitzRileyHalves
{
    std::array<float, 6> lowPass;
    std::array<float, 6> highPass;
};

LinkwitzRileyHalves designLinkwitzRiley(float edgeHz, double sampleRate);

} // namespace zu::deesser
