#pragma once

namespace zu::deesser
{

/** Multiplies each of the first (order + 1)^2 values by sqrt(2n + 1), n the
    degree of its channel: SN3D to N3D. */
void sn3dToN3d(float* values, int order);

/** The order + 1 in-phase weights of an integer order (none for a negative
    order): w_0 = 1, w_n = N! (N + 1)! / ((N + n + 1)! (N - n)!). With them a
    beam of order N has the pattern ((1 + cos g) / 2)^N: no rear lobes. */
void inPhaseWeights(int order, float* destination);

} // namespace zu::deesser
