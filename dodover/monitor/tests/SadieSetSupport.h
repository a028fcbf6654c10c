#pragma once

#include "monitor/tests/MeasuredSetSupport.h"

#include <vector>

namespace zu::monitor::testing
{

/** The SADIE KU100 measurements (subject 002, diffuse-field compensated,
    48 kHz) written as one SOFA file by tools/make_sadie_sofa.py into the
    build tree, and where the tests keep it converted into a set (named
    SADIE_KU100, after the file), an artefact to listen to. */
MeasuredSet sadieSet();

/** The measurements as the WAV files hold them, read with the framework's
    WAV reader, in the order of their names (the order the tool writes
    them in): direction from the name, both ears at 48 kHz. */
std::vector<ReferenceMeasurement> sadieWavMeasurements();

/** The measurements at a rate: the WAV files at 48 kHz; at other rates the
    SOFA file as libmysofa, an independent reader and resampler, gives it. */
std::vector<ReferenceMeasurement> sadieMeasurements(int rate);

} // namespace zu::monitor::testing
