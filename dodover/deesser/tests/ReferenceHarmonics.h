#pragma once

#include <cmath>
#include <vector>

namespace zu::deesser::testing
{

/** Real SN3D harmonics (ACN, no Condon-Shortley phase) by the textbook
    recursion of the associated Legendre functions, in double precision and
    without Boost: an encoder independent of the code under test. */
inline std::vector<double> referenceHarmonics(double azimuthDegrees, double elevationDegrees, int order)
{
    const double radians = 3.14159265358979323846 / 180.0;
    const double azimuth = azimuthDegrees * radians;
    const double x = std::sin(elevationDegrees * radians);
    const double s = std::sqrt(std::fmax(0.0, 1.0 - x * x));

    // legendre[l][m], P_l^m without the Condon-Shortley phase.
    std::vector<std::vector<double>> legendre((size_t)order + 1, std::vector<double>((size_t)order + 1, 0.0));
    for (int m = 0; m <= order; ++m)
    {
        double pmm = 1.0;
        for (int k = 1; k <= m; ++k)
            pmm *= (2.0 * k - 1.0) * s;
        legendre[(size_t)m][(size_t)m] = pmm;
        if (m + 1 <= order)
            legendre[(size_t)m + 1][(size_t)m] = x * (2.0 * m + 1.0) * pmm;
        for (int l = m + 2; l <= order; ++l)
            legendre[(size_t)l][(size_t)m] = ((2.0 * l - 1.0) * x * legendre[(size_t)l - 1][(size_t)m] -
                                              (l + m - 1.0) * legendre[(size_t)l - 2][(size_t)m]) /
                                             (l - m);
    }

    std::vector<double> harmonics((size_t)((order + 1) * (order + 1)));
    for (int l = 0; l <= order; ++l)
        for (int m = -l; m <= l; ++m)
        {
            const int k = std::abs(m);
            double ratio = 1.0; // (l - k)! / (l + k)!
            for (int j = l - k + 1; j <= l + k; ++j)
                ratio /= j;
            const double norm = std::sqrt((k == 0 ? 1.0 : 2.0) * ratio);
            const double angular = m >= 0 ? std::cos(k * azimuth) : std::sin(k * azimuth);
            harmonics[(size_t)(l * l + l + m)] = norm * legendre[(size_t)l][(size_t)k] * angular;
        }
    return harmonics;
}

/** Cosine of the angle between two directions given in degrees. */
inline double cosineBetween(double az1, double el1, double az2, double el2)
{
    const double d = 3.14159265358979323846 / 180.0;
    return std::cos(el1 * d) * std::cos(el2 * d) * std::cos((az1 - az2) * d) +
           std::sin(el1 * d) * std::sin(el2 * d);
}

} // namespace zu::deesser::testing
