/*
 * Gives reference values for filter tests: the coefficients of a design, the gain such a set has
 * at a frequency, and the amplitude measured in rendered samples. The coefficients are not
 * normalised, so a0 is usually not 1. biquadMagnitude takes them as they are, because it divides
 * by the full denominator, a0 included.
 */
#include "zu/testing/Cookbook.h"

#include <cmath>
#include <complex>

namespace zu::testing
{

std::array<double, 6> cookbookBiquad(CookbookType type, double sampleRate, double frequency, double q,
                                     double gainDb)
{
    const double pi = 3.14159265358979323846;
    // A is the square root of the linear gain, since peak and shelves apply it twice: 6 dB gives A
    // = 1.41 and a gain of A * A = 2.0.
    const double A = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * pi * frequency / sampleRate;
    const double cosw = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    const double shelf = 2.0 * std::sqrt(A) * alpha;

    switch (type)
    {
    case CookbookType::lowPass:
        return {(1 - cosw) / 2, 1 - cosw, (1 - cosw) / 2, 1 + alpha, -2 * cosw, 1 - alpha};
    case CookbookType::highPass:
        return {(1 + cosw) / 2, -(1 + cosw), (1 + cosw) / 2, 1 + alpha, -2 * cosw, 1 - alpha};
    case CookbookType::bandPass:
        return {alpha, 0, -alpha, 1 + alpha, -2 * cosw, 1 - alpha};
    case CookbookType::notch:
        return {1, -2 * cosw, 1, 1 + alpha, -2 * cosw, 1 - alpha};
    case CookbookType::peak:
        // At the centre frequency only the alpha terms remain, so the gain is (alpha * A) / (alpha
        // / A) = A * A.
        return {1 + alpha * A, -2 * cosw, 1 - alpha * A, 1 + alpha / A, -2 * cosw, 1 - alpha / A};
    case CookbookType::lowShelf:
        return {A * ((A + 1) - (A - 1) * cosw + shelf), 2 * A * ((A - 1) - (A + 1) * cosw),
                A * ((A + 1) - (A - 1) * cosw - shelf), (A + 1) + (A - 1) * cosw + shelf,
                -2 * ((A - 1) + (A + 1) * cosw),        (A + 1) + (A - 1) * cosw - shelf};
    case CookbookType::highShelf:
        return {A * ((A + 1) + (A - 1) * cosw + shelf), -2 * A * ((A - 1) + (A + 1) * cosw),
                A * ((A + 1) + (A - 1) * cosw - shelf), (A + 1) - (A - 1) * cosw + shelf,
                2 * ((A - 1) - (A + 1) * cosw),         (A + 1) - (A - 1) * cosw - shelf};
    }
    // Reached only with a value outside the enum; this set passes the signal unchanged.
    return {1, 0, 0, 1, 0, 0};
}

double biquadMagnitude(const std::array<double, 6>& c, double frequency, double sampleRate)
{
    const double w = 2.0 * 3.14159265358979323846 * frequency / sampleRate;
    const std::complex<double> zInv = std::polar(1.0, -w);
    const auto numerator = c[0] + c[1] * zInv + c[2] * zInv * zInv;
    const auto denominator = c[3] + c[4] * zInv + c[5] * zInv * zInv;
    return std::abs(numerator / denominator);
}

double fittedSineAmplitude(const float* samples, int numSamples, double frequency, double sampleRate)
{
    const double w = 2.0 * 3.14159265358979323846 * frequency / sampleRate;
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (int n = 0; n < numSamples; ++n)
    {
        const double s = std::sin(w * n);
        const double c = std::cos(w * n);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += samples[n] * s;
        yc += samples[n] * c;
    }
    // Solves the 2x2 normal equations by Cramer's rule. The determinant is zero when sine and
    // cosine can't be told apart, as with a single sample (ss = sc = 0), so pass two or more
    // samples and a frequency strictly between 0 and half the sample rate.
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    // Combining both parts makes the result independent of phase: a = 3 and b = 4 give 5.
    return std::sqrt(a * a + b * b);
}

} // namespace zu::testing
