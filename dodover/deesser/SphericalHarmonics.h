#pragma once

namespace zu::deesser
{

/** The real spherical harmonics of a direction, ACN order, SN3D, without the
    Condon-Shortley phase, for all degrees 0 to order: (order + 1)^2 values
    into destination. Azimuth and elevation in degrees; azimuth 0 looks to
    the front, 90 to the side of channel 1, elevation 90 straight up. Never
    throws; allocation-free. */
void computeHarmonics(float azimuthDegrees, float elevationDegrees, int order, float* destination);

/** Multiplies each of the first (order + 1)^2 values by sqrt(2n + 1), n the
    degree of its channel: SN3D to N3D. */
void sn3dToN3d(float* values, int order);

/** The order + 1 in-phase weights of an integer order (none for a negative
    order): w_0 = 1, w_n = N! (N + 1)! / ((N + n + 1)! (N - n)!). With them a
    beam of order N has the pattern ((1 + cos g) / 2)^N: no rear lobes. */
void inPhaseWeights(int order, float* destination);

} // namespace zu::deesser
