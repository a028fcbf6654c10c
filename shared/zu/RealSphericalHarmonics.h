#pragma once

namespace zu::monitor
{

/** The real spherical harmonics of a direction for degrees 0 to order, in
    ACN order, SN3D, without the Condon-Shortley phase: (order + 1)^2 values
    into destination, in double precision, as the virtual loudspeaker
    decoders need them. Azimuth counter-clockwise from the front (channel 1
    positive to the left), elevation up, in degrees. Nothing for a negative
    order. */
void evaluateRealHarmonics(double azimuthDegrees, double elevationDegrees, int order, double* destination);

} // namespace zu::monitor
