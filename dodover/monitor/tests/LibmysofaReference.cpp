/*
 * Reads a SOFA file through libmysofa twice: a plain load yields the file's own sample rate, then
 * an easy open yields the responses resampled to the requested rate. If either fails, a test
 * failure is recorded and the returned vector is empty.
 */
#include "monitor/tests/LibmysofaReference.h"

#include <gtest/gtest.h>
#include <mysofa.h>

#include <cmath>
#include <memory>

namespace zu::monitor::testing
{

std::vector<ReferenceMeasurement> libmysofaMeasurements(const juce::String& path, double rate)
{
    int error = 0;
    float fileRate = 0.0f;
    {
        // The inner scope frees this first copy before the file is opened again; only the rate
        // outlives it.
        const std::unique_ptr<MYSOFA_HRTF, void (*)(MYSOFA_HRTF*)> hrtf(mysofa_load(path.toRawUTF8(), &error),
                                                                        mysofa_free);
        if (hrtf == nullptr)
        {
            ADD_FAILURE() << "libmysofa cannot read " << path;
            return {};
        }
        fileRate = hrtf->DataSamplingRate.values[0];
    }
    int length = 0;
    const std::unique_ptr<MYSOFA_EASY, void (*)(MYSOFA_EASY*)> easy(
        mysofa_open_no_norm(path.toRawUTF8(), (float)rate, &length, &error), mysofa_close);
    if (easy == nullptr)
    {
        ADD_FAILURE() << "libmysofa cannot open " << path << " at " << rate;
        return {};
    }
    const auto& hrtf = *easy->hrtf;
    // A 44100 Hz file read at 48000 Hz gives 0.91875.
    const auto correction = (float)(fileRate / rate);
    std::vector<ReferenceMeasurement> measurements;
    for (unsigned m = 0; m < hrtf.M; ++m)
    {
        const auto* p = hrtf.SourcePosition.values + 3 * m;
        ReferenceMeasurement measurement;
        measurement.azimuth = std::atan2(p[1], p[0]) * 180.0 / M_PI;
        measurement.elevation = std::atan2(p[2], std::hypot(p[0], p[1])) * 180.0 / M_PI;
        for (unsigned receiver = 0; receiver < 2; ++receiver)
        {
            auto& ear = receiver == 0 ? measurement.left : measurement.right;
            // Responses lie by measurement, then receiver, then sample: with R = 2, the right ear
            // of measurement 3 is row 7.
            const auto* response = hrtf.DataIR.values + (m * hrtf.R + receiver) * hrtf.N;
            ear.assign(response, response + length);
            for (auto& sample : ear)
                sample *= correction;
        }
        measurements.push_back(std::move(measurement));
    }
    return measurements;
}

} // namespace zu::monitor::testing
