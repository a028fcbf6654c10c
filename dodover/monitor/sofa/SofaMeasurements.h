#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zu::monitor
{

/** The arrays of a SimpleFreeFieldHRIR SOFA file that the monitor uses, as
    the reader program takes them from the file: positions in Cartesian
    metres (x front, y left, z up) of the file's global frame, the
    listener's position and frame (one entry for all measurements or one per
    measurement), "Data.Delay" in samples per ear (one or per measurement)
    and the responses of the two ears (receiver 0 left, 1 right), M x 2 x N
    at `sampleRate`. Plain data, no JUCE: shared by the module and the
    reader program. */
struct SofaMeasurements
{
    std::uint64_t measurements = 0;        // M
    std::uint64_t samples = 0;             // N
    double sampleRate = 0.0;               // Hz
    std::vector<double> sourcePositions;   // M x 3
    std::vector<double> listenerPositions; // 1 or M x 3
    std::vector<double> listenerViews;     // 1 or M x 3
    std::vector<double> listenerUps;       // 1 or M x 3
    std::vector<double> delays;            // 1 or M x 2
    std::vector<float> responses;          // M x 2 x N

    const float* response(std::uint64_t m, int ear) const
    {
        return responses.data() + (m * 2 + (std::uint64_t)ear) * samples;
    }
};

/** What is wrong with the arrays, in a user's words, or nothing: sizes
    beyond the limits (SofaLimits.h) or not matching each other, a rate
    outside 8 kHz to 768 kHz, responses shorter than 8 samples, too long for
    a set at the highest rate once delayed, non-finite values, negative
    delays, and responses that hold no sound. */
std::optional<std::string> findProblem(const SofaMeasurements& measurements);

/** The checks of findProblem that need no response values: what the reader
    asks before it reads them. */
std::optional<std::string> findLayoutProblem(const SofaMeasurements& measurements);

/** A rate outside 8 kHz to 768 kHz, said in a user's words. */
std::optional<std::string> findRateProblem(double sampleRate);

/** Samples per response once the largest delay is applied (N plus the
    largest delay rounded up), at the file's rate. */
std::uint64_t delayedLength(const SofaMeasurements& measurements);

/** Samples per response at `rate`: the delayed length resampled, rounded
    up, in 64 bits. */
std::uint64_t lengthAtRate(const SofaMeasurements& measurements, double rate);

} // namespace zu::monitor
