#include "delay/TapTail.h"

#include <cmath>
#include <limits>

namespace zu::delay
{

double tapTailSeconds(float delayMs, float feedbackDb)
{
    if (!(delayMs > 0.0f))
        return 0.0;
    if (feedbackDb >= 0.0f)
        return std::numeric_limits<double>::infinity();

    // Repeat k leaves at k delays, (k - 1) x feedbackDb below the first:
    // the last one at or above -60 dB is the tail's end. As the line, no
    // feedback at -100 dB and below (or NaN): one repeat.
    const double repeats = feedbackDb > -100.0f ? std::floor(1.0 + 60.0 / -(double)feedbackDb + 1.0e-6) : 1.0;
    return (double)delayMs * 0.001 * repeats;
}

} // namespace zu::delay
