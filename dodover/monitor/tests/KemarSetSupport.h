#pragma once

#include "monitor/tests/MeasuredSetSupport.h"

#include <vector>

namespace zu::monitor::testing
{

/** Debian's KEMAR file and where the tests keep it converted into a set:
    a base folder below the build tree, kept as an artefact to listen to;
    the set is named MIT_KEMAR_normal_pinna, after the file. */
MeasuredSet kemarSet();

/** The measurements of the KEMAR file at a rate, as libmysofa, an
    independent reader and resampler, gives them (level kept at the file's
    own). */
std::vector<ReferenceMeasurement> kemarMeasurements(int rate);

} // namespace zu::monitor::testing
