#pragma once

#include <cstdint>

namespace zu::monitor::sofaLimits
{

/** What a SOFA file may hold before it is read further, checked by the
    reader program and again by the module on what the reader sends. They
    keep every later step bounded in time and memory. */

/** Largest file read. */
inline constexpr std::uint64_t maximumFileBytes = std::uint64_t(256) << 20;

/** Largest number of measurements (M) and of receivers (R, of which the
    first two, the ears, are read). */
inline constexpr std::uint64_t maximumMeasurements = 65536;
inline constexpr std::uint64_t maximumReceivers = 64;

/** Samples per response (N) at the file's rate. */
inline constexpr std::uint64_t minimumSamples = 8;
inline constexpr std::uint64_t maximumSamples = 65536;

/** Largest number of response values read: M x 2 x N floats (256 MiB). */
inline constexpr std::uint64_t maximumResponseValues = std::uint64_t(1) << 26;

/** Sampling rates of measured responses, in hertz. */
inline constexpr double lowestRate = 8000.0;
inline constexpr double highestRate = 768000.0;

/** The rate a set is rendered at last and its longest response there:
    a file's responses, delayed and resampled to it, must fit. */
inline constexpr double highestSetRate = 192000.0;
inline constexpr std::uint64_t maximumSetFrames = 32768;

/** Peak below which a set of responses holds no sound (24-bit resolution). */
inline constexpr double quietestPeak = 1.0 / 16777216.0;

/** Longest text of an attribute the reader looks at (units, types, names). */
inline constexpr std::uint64_t maximumAttributeBytes = 4096;

/** Longest refusal reason sent back. */
inline constexpr std::uint64_t maximumReasonBytes = 4096;

} // namespace zu::monitor::sofaLimits
