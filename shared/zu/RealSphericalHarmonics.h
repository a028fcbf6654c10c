#pragma once

namespace zu
{

/** The real spherical harmonics of a direction for degrees 0 to order, in
    ACN order, SN3D, without the Condon-Shortley phase: (order + 1)^2 values
    into destination. Azimuth counter-clockwise from the front (channel 1
    positive to the left), elevation up, in degrees. Worked out in double
    precision for either destination type. Nothing for a negative order;
    allocation-free, any thread. */
void evaluateRealHarmonics(double azimuthDegrees, double elevationDegrees, int order, double* destination);
void evaluateRealHarmonics(double azimuthDegrees, double elevationDegrees, int order, float* destination);

} // namespace zu
