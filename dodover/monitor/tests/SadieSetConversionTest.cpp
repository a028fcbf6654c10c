#include "monitor/tests/SadieSetSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

namespace
{

using namespace zu::monitor;
using namespace zu::monitor::testing;

// Run first, on its own (the other SADIE tests need its set): converts the
// SOFA file made of the SADIE KU100 measurements, a dense grid (1555
// measurements) that measures the zenith six times, under six azimuths.
TEST(SadieSetConversion, WritesFiftyFilesAndSaysTheRepeatedZenithWasAveraged)
{
    const auto sadie = sadieSet();
    const auto started = std::chrono::steady_clock::now();
    const auto outcome = sadie.convert();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::cout << "SADIE KU100 conversion: " << took.count() << " s (reading " << outcome.readSeconds
              << " s, reader " << outcome.readerPeakBytes / 1048576.0 << " MiB), peak " << outcome.peak
              << ", scale " << outcome.scale << "; " << outcome.notes.joinIntoString(" ") << "\n";
    ASSERT_TRUE(outcome.succeeded()) << outcome.reason;
    EXPECT_EQ(outcome.setName, sadie.name);
    EXPECT_EQ(outcome.notes,
              juce::StringArray(
                  "6 repeated measurements of 1 direction were averaged: each direction is used once."));
    // 256 samples at 48 kHz, resampled.
    expectCompleteSet(sadie, 256, 48000.0);

    sadie.base.getChildFile("README.txt")
        .replaceWithText(
            "The SADIE KU100 measurements (Neumann KU100 dummy head, SADIE HRTF database, University of "
            "York,\n"
            "subject 002, diffuse-field compensated), as redistributed by the Resonance Audio project under "
            "the\n"
            "Apache License 2.0 (dodover/monitor/tools/sadie-ku100/LICENSE), written as a SOFA file by\n"
            "tools/make_sadie_sofa.py and converted by the monitor's SOFA conversion as the tests run it: "
            "the\n"
            "left-ear spherical-harmonic HRIRs (ACN, SN3D) of orders 1 to 10 at 44.1, 48, 88.2, 96 and 192 "
            "kHz,\n"
            "in the folders of a user's sets, under the same licence.\n"
            "To listen in ZuMonitor, copy the folder Morvane into ~/.config and pick SADIE_KU100 in the "
            "HRTF\n"
            "manager.\n");
}

} // namespace
