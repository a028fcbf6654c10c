#pragma once

#include "monitor/HrtfStorage.h"
#include "monitor/SofaConversion.h"
#include "monitor/tests/LibmysofaReference.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace zu::monitor::testing
{

/** Where the tests keep Debian's KEMAR file converted into a set: a base
    folder below the build tree, kept as an artefact to listen to. */
juce::File kemarSetBase();

/** The set's name: the file name of MIT_KEMAR_normal_pinna.sofa. */
inline const char* kemarSetName()
{
    return "MIT_KEMAR_normal_pinna";
}

/** Converts the KEMAR file afresh into kemarSetBase(). */
SofaConversionOutcome convertKemarSet();

/** The storage holding the converted KEMAR set, converted first when the
    artefact is not a complete set (a test program run on its own). */
const HrtfStorage& kemarSetStorage();

/** The measurements of the KEMAR file at a rate, as libmysofa, an
    independent reader and resampler, gives them (level kept at the file's
    own). */
using KemarMeasurement = ReferenceMeasurement;
std::vector<KemarMeasurement> kemarMeasurements(int rate);

} // namespace zu::monitor::testing
