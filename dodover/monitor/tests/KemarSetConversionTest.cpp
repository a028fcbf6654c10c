#include "monitor/SupportedRates.h"
#include "monitor/tests/KemarSetSupport.h"
#include "monitor/tests/SofaTestSupport.h"
#include "zu/Acn.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <iostream>

namespace
{

using namespace zu::monitor;
using namespace zu::monitor::testing;

// Run first, on its own (the other KEMAR tests need its set): converts
// Debian's KEMAR file into the artefact folder below the build tree.
TEST(KemarSetConversion, WritesFiftyFilesOfTheRightShape)
{
    const auto started = std::chrono::steady_clock::now();
    const auto outcome = convertKemarSet();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::cout << "KEMAR conversion: " << took.count() << " s (reading " << outcome.readSeconds
              << " s, reader " << outcome.readerPeakBytes / 1048576.0 << " MiB), peak " << outcome.peak
              << ", scale " << outcome.scale << "\n";
    ASSERT_TRUE(outcome.succeeded()) << outcome.reason;
    EXPECT_EQ(outcome.setName, kemarSetName());

    const HrtfStorage storage(kemarSetBase());
    ASSERT_TRUE(storage.isCompleteSet(kemarSetName()));
    const auto folder = storage.setsFolder().getChildFile(kemarSetName());
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 50);
    EXPECT_EQ(storage.stagingFolder().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0)
        << "nothing is left in the staging folder";

    juce::WavAudioFormat wav;
    for (int rate : supportedSampleRates)
    {
        // 512 samples at 44.1 kHz, resampled.
        const auto frames = (std::int64_t)std::ceil(512.0 * rate / 44100.0);
        for (int order = 1; order <= 10; ++order)
        {
            SCOPED_TRACE(juce::String(order) + " at " + juce::String(rate));
            const auto file = storage.fileFor(kemarSetName(), order, rate);
            std::unique_ptr<juce::AudioFormatReader> reader(
                wav.createReaderFor(file.createInputStream().release(), true));
            ASSERT_NE(reader, nullptr);
            EXPECT_EQ((int)reader->numChannels, zu::channelsForOrder(order));
            EXPECT_EQ(reader->sampleRate, (double)rate);
            EXPECT_EQ(reader->bitsPerSample, 24u);
            EXPECT_FALSE(reader->usesFloatingPointData);
            EXPECT_EQ(reader->lengthInSamples, frames);
        }
    }

    kemarSetBase()
        .getChildFile("README.txt")
        .replaceWithText(
            "Debian's MIT KEMAR set (libmysofa1's MIT_KEMAR_normal_pinna.sofa), converted by the monitor's\n"
            "SOFA conversion as the tests run it: the left-ear spherical-harmonic HRIRs (ACN, SN3D) of\n"
            "orders 1 to 10 at 44.1, 48, 88.2, 96 and 192 kHz, in the folders of a user's sets.\n"
            "To listen in ZuMonitor, copy the folder Morvane into ~/.config and pick\n"
            "MIT_KEMAR_normal_pinna in the HRTF manager.\n");
}

} // namespace
