#include "monitor/RealSphericalHarmonics.h"
#include "zu/Acn.h"

#include <cmath>
#include <vector>

namespace zu::monitor
{

void evaluateRealHarmonics(double azimuthDegrees, double elevationDegrees, int order, double* destination)
{
    if (order < 0)
        return;

    constexpr double radiansPerDegree = 3.14159265358979323846 / 180.0;
    const double azimuth = azimuthDegrees * radiansPerDegree;
    const double s = std::sin(elevationDegrees * radiansPerDegree);
    const double c = std::cos(elevationDegrees * radiansPerDegree);

    // Per m, the associated Legendre functions P_n^m(sin e) without the
    // Condon-Shortley phase by the recurrence in n, starting from
    // P_m^m = (2m - 1)!! cos^m e; the SN3D factor
    // sqrt((2 - delta_m0) (n - m)! / (n + m)!) is carried along as a ratio.
    std::vector<double> legendre((size_t)(order + 1));
    double diagonal = 1.0; // P_m^m
    for (int m = 0; m <= order; ++m)
    {
        if (m > 0)
            diagonal *= (2.0 * m - 1.0) * c;
        legendre[(size_t)m] = diagonal;
        if (m < order)
            legendre[(size_t)m + 1] = (2.0 * m + 1.0) * s * diagonal;
        for (int n = m + 2; n <= order; ++n)
            legendre[(size_t)n] =
                ((2.0 * n - 1.0) * s * legendre[(size_t)n - 1] - (n + m - 1.0) * legendre[(size_t)n - 2]) /
                (n - m);

        const double cosine = std::cos(m * azimuth), sine = std::sin(m * azimuth);
        for (int n = m; n <= order; ++n)
        {
            // (n - m)! / (n + m)! as the product of 1 / k for k = n - m + 1 .. n + m.
            double ratio = m == 0 ? 1.0 : 2.0;
            for (int k = n - m + 1; k <= n + m; ++k)
                ratio /= k;
            const double radial = std::sqrt(ratio) * legendre[(size_t)n];
            destination[channelOf(n, m)] = radial * cosine;
            if (m > 0)
                destination[channelOf(n, -m)] = radial * sine;
        }
    }
}

} // namespace zu::monitor
