/*
 * Reference arithmetic for tests: spherical harmonics evaluated term by term, and rotations of
 * vectors. Angles come in as degrees and become radians inside. The yaw, pitch and roll rotation
 * chains three axis rotations, and nothing is kept between calls.
 */
#include "zu/testing/Ambisonics.h"
#include "zu/Acn.h"

#include <cmath>

namespace zu::testing
{

std::vector<double> encodeDirection(int order, const Vector3& d)
{
    // At the poles the azimuth is arbitrary, which does no harm: terms with m other than 0 vanish
    // there.
    const double azimuth = std::atan2(d[1], d[0]);
    // Rounding can leave z just beyond 1, outside the Legendre functions' domain.
    const double sinElevation = std::max(-1.0, std::min(1.0, d[2]));

    std::vector<double> y((size_t)channelsForOrder(order), 0.0);
    for (int n = 0; n <= order; ++n)
        for (int m = -n; m <= n; ++m)
        {
            const int a = std::abs(m);
            // SN3D: sqrt((2 - delta_m0) (n - |m|)! / (n + |m|)!).
            const double norm =
                std::sqrt((m == 0 ? 1.0 : 2.0) * std::tgamma(n - a + 1.0) / std::tgamma(n + a + 1.0));
            // std::assoc_legendre carries no Condon-Shortley phase.
            const double legendre = std::assoc_legendre((unsigned)n, (unsigned)a, sinElevation);
            const double trig = m < 0 ? std::sin(a * azimuth) : std::cos(a * azimuth);
            y[(size_t)channelOf(n, m)] = norm * legendre * trig;
        }
    return y;
}

Vector3 directionFromDegrees(double azimuthDegrees, double elevationDegrees)
{
    const double az = azimuthDegrees * M_PI / 180.0, el = elevationDegrees * M_PI / 180.0;
    return {std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el)};
}

Vector3 rotateAboutAxis(const Vector3& v, const Vector3& k, double degrees)
{
    const double t = degrees * M_PI / 180.0, c = std::cos(t), s = std::sin(t);
    const Vector3 cross{k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
    const double dot = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    Vector3 r{};
    for (int i = 0; i < 3; ++i)
        r[(size_t)i] = v[(size_t)i] * c + cross[(size_t)i] * s + k[(size_t)i] * dot * (1.0 - c);
    return r;
}

Vector3 rotateYawPitchRoll(const Vector3& v, double yaw, double pitch, double roll)
{
    // The order matters: yaw 90 takes x to y, which pitch then leaves alone, whereas pitch 90
    // first would take x to -z.
    const Vector3 afterYaw = rotateAboutAxis(v, {0.0, 0.0, 1.0}, yaw);
    const Vector3 afterPitch = rotateAboutAxis(afterYaw, {0.0, 1.0, 0.0}, pitch);
    return rotateAboutAxis(afterPitch, {1.0, 0.0, 0.0}, roll);
}

} // namespace zu::testing
