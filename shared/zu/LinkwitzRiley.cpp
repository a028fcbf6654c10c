/*
 * Computes both crossover halves from one k, normalised by e = (k + 1)^2.
 */
#include "zu/LinkwitzRiley.h"

#include <cmath>

namespace zu
{

LinkwitzRiley2 designLinkwitzRiley2(float crossoverHz, float sampleRate)
{
    const float k = std::tan(3.1415927f * crossoverHz / sampleRate);
    const float kk = k * k;
    const float e = kk + 2.0f * k + 1.0f;
    // At a quarter of the sample rate k is about 1 and e about 4, so lowPass is about 0.25, 0.5,
    // 0.25.
    return {{kk / e, 2.0f * kk / e, kk / e},
            {1.0f / e, -2.0f / e, 1.0f / e},
            {1.0f, 2.0f * (kk - 1.0f) / e, (kk - 2.0f * k + 1.0f) / e}};
}

} // namespace zu
