#include "zu/RealSphericalHarmonics.h"
#include "zu/Acn.h"

#include <cmath>

namespace zu
{
namespace
{

template <typename T>
void evaluate(double azimuthDegrees, double elevationDegrees, int order, T* destination)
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
    double diagonal = 1.0; // P_m^m
    for (int m = 0; m <= order; ++m)
    {
        if (m > 0)
            diagonal *= (2.0 * m - 1.0) * c;

        const double cosine = std::cos(m * azimuth), sine = std::sin(m * azimuth);
        double previous = 0.0, legendre = diagonal; // P_{n-1}^m, P_n^m
        for (int n = m; n <= order; ++n)
        {
            if (n == m + 1)
            {
                previous = legendre;
                legendre = (2.0 * m + 1.0) * s * diagonal;
            }
            else if (n > m + 1)
            {
                const double next = ((2.0 * n - 1.0) * s * legendre - (n + m - 1.0) * previous) / (n - m);
                previous = legendre;
                legendre = next;
            }

            // (n - m)! / (n + m)! as the product of 1 / k for k = n - m + 1 .. n + m.
            double ratio = m == 0 ? 1.0 : 2.0;
            for (int k = n - m + 1; k <= n + m; ++k)
                ratio /= k;
            const double radial = std::sqrt(ratio) * legendre;
            destination[channelOf(n, m)] = (T)(radial * cosine);
            if (m > 0)
                destination[channelOf(n, -m)] = (T)(radial * sine);
        }
    }
}

} // namespace

void evaluateRealHarmonics(double azimuthDegrees, double elevationDegrees, int order, double* destination)
{
    evaluate(azimuthDegrees, elevationDegrees, order, destination);
}

void evaluateRealHarmonics(double azimuthDegrees, double elevationDegrees, int order, float* destination)
{
    evaluate(azimuthDegrees, elevationDegrees, order, destination);
}

} // namespace zu
