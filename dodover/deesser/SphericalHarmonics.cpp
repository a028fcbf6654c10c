#include "SphericalHarmonics.h"

#include "zu/Acn.h"

#include <boost/math/special_functions/legendre.hpp>

#include <cmath>
#include <cstdint>

namespace zu::deesser
{
namespace
{

namespace policies = boost::math::policies;

// The family throws no exceptions: every Boost error reports a value instead.
using NonThrowingPolicy = policies::policy<
    policies::domain_error<policies::ignore_error>, policies::pole_error<policies::ignore_error>,
    policies::overflow_error<policies::ignore_error>, policies::underflow_error<policies::ignore_error>,
    policies::denorm_error<policies::ignore_error>, policies::evaluation_error<policies::ignore_error>,
    policies::rounding_error<policies::ignore_error>,
    policies::indeterminate_result_error<policies::ignore_error>>;

constexpr float pi = 3.1415927f;

std::uint64_t factorial(int n)
{
    std::uint64_t result = 1;
    for (int k = 2; k <= n; ++k)
        result *= (std::uint64_t)k;
    return result;
}

double factorialAsDouble(int n)
{
    double result = 1.0;
    for (int k = 2; k <= n; ++k)
        result *= (double)k;
    return result;
}

} // namespace

void computeHarmonics(float azimuthDegrees, float elevationDegrees, int order, float* destination)
{
    if (order < 0)
        return;

    const float azimuth = azimuthDegrees * pi / 180.0f;
    const float elevation = elevationDegrees * pi / 180.0f;
    const float sinElevation = std::sin(elevation);
    static const NonThrowingPolicy policy;

    destination[0] = 1.0f;
    for (int n = 1; n <= order; ++n)
    {
        const int centre = channelOf(n, 0);
        for (int k = 0; k <= n; ++k)
        {
            // Boost includes the Condon-Shortley phase (-1)^k; the sign here cancels it.
            const float sign = (k % 2 == 0) ? 1.0f : -1.0f;
            const float legendre = sign * (float)boost::math::legendre_p(n, k, sinElevation, policy);
            const float norm =
                k == 0 ? 1.0f : (float)std::sqrt(2.0 * (double)factorial(n - k) / (double)factorial(n + k));
            const float radial = legendre * norm;

            destination[centre + k] = radial * std::cos((float)k * azimuth);
            if (k > 0)
                destination[centre - k] = radial * std::sin((float)k * azimuth);
        }
    }
}

void sn3dToN3d(float* values, int order)
{
    for (int n = 0; n <= order; ++n)
    {
        const float scale = std::sqrt((float)(2 * n + 1));
        for (int i = channelsForOrder(n - 1); i < channelsForOrder(n); ++i)
            values[i] *= scale;
    }
}

void inPhaseWeights(int order, float* destination)
{
    if (order < 0)
        return;

    // The products reach 21!, beyond 64-bit integers: doubles carry them.
    const double numerator = factorialAsDouble(order) * factorialAsDouble(order + 1);
    destination[0] = 1.0f;
    for (int n = 1; n <= order; ++n)
        destination[n] =
            (float)(numerator / (factorialAsDouble(order + n + 1) * factorialAsDouble(order - n)));
}

} // namespace zu::deesser
