/*
 * Decides whether the arrays taken from a SOFA file can be used and, when they cannot, says why in
 * a sentence for the user. findProblem is the full check: it runs findLayoutProblem first, which
 * calls findRateProblem and lengthAtRate on its way, and then looks at the response values. The
 * order goes from counts to array sizes to values, and later checks lean on earlier ones having
 * passed. The first finding ends the check; an empty optional means there was none.
 */
#include "monitor/sofa/SofaMeasurements.h"
#include "monitor/sofa/SofaLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zu::monitor
{

namespace
{

// Six significant digits without trailing zeros: 44100 gives "44100", 1234567 gives "1.23457e+06".
std::string number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

bool allFinite(const std::vector<double>& values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// One entry of three (or two) values for all measurements, or one per measurement.
bool fits(const std::vector<double>& values, std::uint64_t measurements, std::uint64_t width)
{
    // With one measurement both forms have the same size. The product must not wrap, so the number
    // of measurements has to be bounded before this is asked.
    return values.size() == width || (std::uint64_t)values.size() == measurements * width;
}

} // namespace

std::uint64_t delayedLength(const SofaMeasurements& s)
{
    // Starting from 0 leaves an empty list and negative delays without effect; a NaN does not win
    // the comparison in std::max either.
    double largest = 0.0;
    for (const auto delay : s.delays)
        largest = std::max(largest, delay);
    // The cap keeps the conversion to an integer defined for huge or infinite delays. With 256
    // samples and delays of 0 and 10.2 the result is 256 + 11 = 267.
    return s.samples + (std::uint64_t)std::ceil(std::min(largest, 1.0e15));
}

std::uint64_t lengthAtRate(const SofaMeasurements& s, double rate)
{
    // Written so that a NaN rate ends here too, before the division.
    if (!(s.sampleRate > 0.0))
        return 0;
    if (rate == s.sampleRate)
        return delayedLength(s);
    // 267 samples at 44100 Hz make 290.6 at 48000 Hz, so 291.
    return (std::uint64_t)std::ceil(std::min((double)delayedLength(s) * rate / s.sampleRate, 1.0e15));
}

std::optional<std::string> findRateProblem(double sampleRate)
{
    // Both ends are allowed; NaN fails both comparisons and is reported.
    if (sampleRate >= sofaLimits::lowestRate && sampleRate <= sofaLimits::highestRate)
        return std::nullopt;
    return "The file's sampling rate is " + number(sampleRate) +
           " Hz; head-related impulse responses are measured at 8 kHz to 768 kHz.";
}

std::optional<std::string> findLayoutProblem(const SofaMeasurements& s)
{
    namespace limits = sofaLimits;
    const auto m = s.measurements;
    if (m == 0)
        return "The file holds no measurements.";
    if (m > limits::maximumMeasurements)
        return "The file holds " + std::to_string(m) + " measurements; at most " +
               std::to_string(limits::maximumMeasurements) + " can be used.";
    if (s.samples < limits::minimumSamples)
        return "The file's responses are " + std::to_string(s.samples) + " samples long; at least " +
               std::to_string(limits::minimumSamples) + " are needed.";
    // Each factor has passed its own limit by the time the product is formed, so no huge count
    // from the file is multiplied.
    if (s.samples > limits::maximumSamples || m * 2 * s.samples > limits::maximumResponseValues)
        return "The file's responses are too long (" + std::to_string(s.samples) + " samples, " +
               std::to_string(m) + " measurements) to be used.";
    if (const auto problem = findRateProblem(s.sampleRate))
        return problem;
    if (s.sourcePositions.size() != m * 3 || !fits(s.listenerPositions, m, 3) ||
        !fits(s.listenerViews, m, 3) || !fits(s.listenerUps, m, 3) || !fits(s.delays, m, 2))
        return std::string("The file's arrays do not match its numbers of measurements and samples.");
    if (!allFinite(s.sourcePositions) || !allFinite(s.listenerPositions) || !allFinite(s.listenerViews) ||
        !allFinite(s.listenerUps))
        return std::string(
            "The file's source or listener positions hold values that are not finite numbers.");
    // Has to come before the length check, since delayedLength passes over NaN and negative delays
    // without a sign.
    for (const auto delay : s.delays)
        if (!std::isfinite(delay) || delay < 0.0)
            return "The file's \"Data.Delay\" holds " + number(delay) +
                   " samples; delays must be finite and not negative.";
    const auto frames = lengthAtRate(s, limits::highestSetRate);
    if (frames > limits::maximumSetFrames)
        return "The file's responses, delayed by \"Data.Delay\" and resampled to 192 kHz, would be " +
               std::to_string(frames) + " samples long; a set holds at most " +
               std::to_string(limits::maximumSetFrames) + ".";
    return std::nullopt;
}

std::optional<std::string> findProblem(const SofaMeasurements& s)
{
    if (const auto problem = findLayoutProblem(s))
        return problem;
    if (s.responses.size() != s.measurements * 2 * s.samples)
        return std::string("The file's arrays do not match its numbers of measurements and samples.");

    double peak = 0.0;
    for (const auto value : s.responses)
    {
        // A double too large for a float arrives here as infinity.
        if (!std::isfinite(value))
            return std::string("The file's impulse responses hold values that are not finite numbers (or are "
                               "too large for single precision).");
        peak = std::max(peak, (double)std::abs(value));
    }
    // One peak for both ears and all measurements: a single response that is loud enough carries
    // the whole set.
    if (!(peak >= sofaLimits::quietestPeak))
        return std::string("The file's impulse responses hold no sound: they are silent or too quiet to be "
                           "heard.");
    return std::nullopt;
}

} // namespace zu::monitor
