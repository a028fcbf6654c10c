/*
 * Supplies the SADIE measurements in two forms: as a description of the SOFA file and its
 * converted set, and as reference responses to compare decoded sets with. The references come
 * straight from the WAV files at 48 kHz and through libmysofa at other rates.
 */
#include "monitor/tests/SadieSetSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <memory>

namespace zu::monitor::testing
{

MeasuredSet sadieSet()
{
    return {ZU_SADIE_SOFA, juce::File(ZU_SADIE_SET_BASE), "SADIE_KU100"};
}

std::vector<ReferenceMeasurement> sadieWavMeasurements()
{
    auto files =
        juce::File(ZU_SADIE_DFC_FOLDER).findChildFiles(juce::File::findFiles, false, "azi_*_ele_*_DFC.wav");
    // Tests match these measurements with the SOFA file's by index, so the order must not depend
    // on the directory listing. Plain byte order puts azi_100 before azi_20.
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b)
              { return a.getFileName().toStdString() < b.getFileName().toStdString(); });
    juce::WavAudioFormat wav;
    std::vector<ReferenceMeasurement> measurements;
    for (const auto& file : files)
    {
        const auto name = file.getFileName();
        ReferenceMeasurement m;
        // A name such as azi_94_ele_90_DFC.wav yields 94 here, the text between "azi_" and the
        // next underscore, and 90 for the elevation below.
        m.azimuth = name.fromFirstOccurrenceOf("azi_", false, false)
                        .upToFirstOccurrenceOf("_", false, false)
                        .getDoubleValue();
        m.elevation = name.fromFirstOccurrenceOf("_ele_", false, false)
                          .upToFirstOccurrenceOf("_", false, false)
                          .getDoubleValue();
        std::unique_ptr<juce::AudioFormatReader> reader(
            wav.createReaderFor(file.createInputStream().release(), true));
        // One unreadable or non-stereo file empties the whole result, so a caller's count check
        // fails instead of every later index shifting by one.
        if (reader == nullptr || reader->numChannels != 2)
            return {};
        const auto length = (int)reader->lengthInSamples;
        juce::AudioBuffer<float> samples(2, length);
        reader->read(&samples, 0, length, 0, true, true);
        m.left.assign(samples.getReadPointer(0), samples.getReadPointer(0) + length);
        m.right.assign(samples.getReadPointer(1), samples.getReadPointer(1) + length);
        measurements.push_back(std::move(m));
    }
    return measurements;
}

std::vector<ReferenceMeasurement> sadieMeasurements(int rate)
{
    if (rate == 48000)
        return sadieWavMeasurements();
    return libmysofaMeasurements(ZU_SADIE_SOFA, (double)rate);
}

} // namespace zu::monitor::testing
