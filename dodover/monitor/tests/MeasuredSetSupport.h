#pragma once

#include "monitor/HrtfStorage.h"
#include "monitor/SofaConversion.h"
#include "monitor/tests/LibmysofaReference.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <vector>

namespace zu::monitor::testing
{

/** A real SOFA file the tests convert into a set, kept below the build tree
    (in the folders of a user's sets) to listen to. */
struct MeasuredSet
{
    juce::String sofaPath;
    juce::File base;   // the folder of the user's sets
    juce::String name; // the set's: the file's name without its extension

    /** Converts the file afresh into `base`. */
    SofaConversionOutcome convert() const;

    /** The same, printing what it took (time, the reader's time and memory,
        peak, scale, notes) after `label`. */
    SofaConversionOutcome convertAndPrint(const char* label) const;

    /** The storage holding the converted set, converted first when it is
        not complete (a test program run on its own). */
    HrtfStorage storage() const;
};

/** That the set is complete: 50 files (orders 1 to 10 at each rate) of
    24-bit integer samples, of the order's channels, each as long as the
    file's responses (`samples` at `fileRate`) resampled to its rate; and
    that nothing is left in the staging folder. */
void expectCompleteSet(const MeasuredSet& set, int samples, double fileRate);

/** Upper bounds in dB of the decoding errors of orders 1 to 10, per ear:
    from 100 Hz to the order's crossover, and from 100 Hz to 690 Hz (the
    first crossover, inside every order's band). */
struct DecodingBounds
{
    std::array<double, 10> left, right, leftTo690, rightTo690;
};

/** Decodes each order 1 to 10 of the converted set at each rate at the
    measured directions (`measurementsAt` the rate, `count` of them: the
    left ear with the harmonics of the direction, the right ear mirrored by
    the signs) and expects its errors in magnitude (the energy of the
    differences over the measured energy) below the bounds, and order 10's
    below 690 Hz at least 10 dB below order 1's; prints the figures, each
    line beginning with `label`. */
void expectDecodedSetNearMeasurements(
    const MeasuredSet& set, std::initializer_list<int> rates,
    const std::function<std::vector<ReferenceMeasurement>(int)>& measurementsAt, std::size_t count,
    const DecodingBounds& bounds, const char* label);

} // namespace zu::monitor::testing
