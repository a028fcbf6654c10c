#pragma once

#include "zu/Acn.h"

#include <cstddef>
#include <vector>

namespace zu::monitor
{

/** A virtual loudspeaker's direction in degrees: azimuth counter-clockwise
    from the front (positive to the left), elevation up. */
struct LoudspeakerDirection
{
    float azimuth = 0.0f;
    float elevation = 0.0f;
};

/** The virtual loudspeakers through which the SOFA conversion decodes one
    ambisonic order, with the order's dual-band settings. */
struct VirtualLoudspeakerLayout
{
    /** 1 to 10; 0 for no layout. */
    int order = 0;

    /** In table order: the order in which the conversion visits them. */
    std::vector<LoudspeakerDirection> directions;

    /** Where the dual-band weighting crosses from the plain to the weighted
        high band, in Hz. */
    float crossoverHz = 0.0f;

    /** w_N[n], n = 0 .. order: the high band of every channel of degree n is
        scaled by w_N[n]. */
    std::vector<float> highBandWeights;

    /** The least-squares decoder D = Y^T (Y Y^T)^-1 of the directions,
        row-major: row p holds loudspeaker p's gains for the (order + 1)^2
        ACN channels (SN3D). Empty when only the table was read. */
    std::vector<double> decoder;

    bool isValid() const noexcept { return order > 0; }
    int numLoudspeakers() const noexcept { return (int)directions.size(); }
    int numChannels() const noexcept { return channelsForOrder(order); }

    /** Loudspeaker p's gains, one per ACN channel. */
    const double* decoderRow(int loudspeaker) const
    {
        return decoder.data() + (std::size_t)loudspeaker * (std::size_t)numChannels();
    }
};

inline constexpr int lowestLayoutOrder = 1;
inline constexpr int highestLayoutOrder = 10;

/** The embedded table of an order: directions, crossover and high-band
    weights as stored, without the decoder. Invalid for an order outside
    1 to 10 (or a table that does not read as one). */
VirtualLoudspeakerLayout readVirtualLoudspeakerTable(int order);

/** The embedded table of an order with its least-squares decoder, computed
    in double precision from the stored directions. Invalid as above.
    Allocates and takes a few milliseconds at order 10: for the conversion's
    worker thread, not the audio thread. */
VirtualLoudspeakerLayout loadVirtualLoudspeakerLayout(int order);

/** D = Y^T (Y Y^T)^-1 for directions and an order: Y is the
    (order + 1)^2 x L matrix of the real SN3D spherical harmonics (ACN, no
    Condon-Shortley phase) at the directions; D has L rows of (order + 1)^2
    gains. Empty when Y has not full rank (fewer directions than harmonics,
    or too few apart). */
std::vector<double> leastSquaresDecoder(const std::vector<LoudspeakerDirection>& directions, int order);

} // namespace zu::monitor
