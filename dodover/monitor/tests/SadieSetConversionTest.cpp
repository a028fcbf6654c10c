#include "monitor/tests/SadieSetSupport.h"

#include <gtest/gtest.h>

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
    const auto outcome = sadie.convertAndPrint("SADIE KU100");
    ASSERT_TRUE(outcome.succeeded()) << outcome.reason;
    EXPECT_EQ(outcome.setName, sadie.name);
    EXPECT_EQ(outcome.notes,
              juce::StringArray(
                  "6 repeated measurements of 1 direction were averaged: each direction is used once."));
    // 256 samples at 48 kHz, resampled.
    expectCompleteSet(sadie, 256, 48000.0);

    sadie.base.getChildFile("README.txt")
        .replaceWithText("The SADIE KU100 measurements (Neumann KU100 dummy head, SADIE HRTF database,\n"
                         "University of York, subject 002, diffuse-field compensated), as redistributed\n"
                         "by the Resonance Audio project under the Apache License 2.0\n"
                         "(dodover/monitor/tools/sadie-ku100/LICENSE), written as a SOFA file by\n"
                         "tools/make_sadie_sofa.py and converted by the monitor's SOFA conversion as the\n"
                         "tests run it: the left-ear spherical-harmonic HRIRs (ACN, SN3D) of orders 1 to\n"
                         "10 at 44.1, 48, 88.2, 96 and 192 kHz, in the folders of a user's sets, under the\n"
                         "same licence. To listen in ZuMonitor, copy the folder Morvane into ~/.config and\n"
                         "pick SADIE_KU100 in the HRTF manager.\n");
}

} // namespace
