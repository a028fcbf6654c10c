#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace zu::monitor::testing
{

/** One measurement of a SOFA file as libmysofa, an independent reader and
    resampler, delivers it at a rate: its direction and both ears, the level
    kept at the file's own (the samples scaled by file rate / rate). */
struct ReferenceMeasurement
{
    double azimuth = 0.0, elevation = 0.0; // degrees
    std::vector<float> left, right;
};

/** The measurements in the file's order; none (and a test failure) when
    libmysofa cannot open the file. For Debian's KEMAR only: libmysofa is
    not safe on other files. */
std::vector<ReferenceMeasurement> libmysofaMeasurements(const juce::String& path, double rate);

} // namespace zu::monitor::testing
