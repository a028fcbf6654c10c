/*
 * Scales ambisonic channels by their degree and computes per-degree beam weights, both written
 * into the caller's array, which must be large enough for the order.
 */
#include "deesser/SphericalHarmonics.h"

#include "zu/Acn.h"

#include <cmath>

namespace zu::deesser
{
namespace
{

double factorialAsDouble(int n)
{
    double result = 1.0;
    for (int k = 2; k <= n; ++k)
        result *= (double)k;
    return result;
}

} // namespace

void sn3dToN3d(float* values, int order)
{
    for (int n = 0; n <= order; ++n)
    {
        const float scale = std::sqrt((float)(2 * n + 1));
        // Degree n owns the 2n + 1 channels from n^2 to (n + 1)^2 - 1: degree 1 covers channels 1
        // to 3.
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
    // For order 1 the numerator is 1! * 2! = 2, so w_1 = 2 / (3! * 0!) = 1/3.
    for (int n = 1; n <= order; ++n)
        destination[n] =
            (float)(numerator / (factorialAsDouble(order + n + 1) * factorialAsDouble(order - n)));
}

} // namespace zu::deesser
