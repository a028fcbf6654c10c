#pragma once

#include "monitor/HrtfStorage.h"
#include "monitor/SofaConversion.h"
#include "monitor/tests/LibmysofaReference.h"

#include <juce_audio_basics/juce_audio_basics.h>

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

    /** The storage holding the converted set, converted first when it is
        not complete (a test program run on its own). */
    HrtfStorage storage() const;
};

/** That the set is complete: 50 files (orders 1 to 10 at each rate) of
    24-bit integer samples, of the order's channels, each as long as the
    file's responses (`samples` at `fileRate`) resampled to its rate; and
    that nothing is left in the staging folder. */
void expectCompleteSet(const MeasuredSet& set, int samples, double fileRate);

struct Band
{
    double lowest, highest; // Hz
};

struct DecodingError
{
    double left = 0.0, right = 0.0; // dB
};

/** How far a set of one order, decoded at every measured direction (the
    left ear with the harmonics of the direction, the right ear mirrored by
    the signs), is from the measurements in magnitude within each band: the
    energy of the magnitude differences over the measured energy, in dB.
    The measurements are at the set's rate (cut to the set's length). */
std::vector<DecodingError> decodingErrors(const juce::AudioBuffer<float>& set, int order,
                                          const std::vector<ReferenceMeasurement>& measurements, double rate,
                                          const std::vector<Band>& bands);

/** The crossover frequencies of orders 1 to 10, in Hz. */
inline constexpr float crossovers[] = {690, 1250, 1831, 2423, 3022, 3610, 4203, 4877, 5481, 6086};

} // namespace zu::monitor::testing
