#include "monitor/tests/KemarSetSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace zu::monitor;
using namespace zu::monitor::testing;

// Run first, on its own (the other KEMAR tests need its set): converts
// Debian's KEMAR file into the artefact folder below the build tree.
TEST(KemarSetConversion, WritesFiftyFilesOfTheRightShape)
{
    const auto kemar = kemarSet();
    const auto outcome = kemar.convertAndPrint("KEMAR");
    ASSERT_TRUE(outcome.succeeded()) << outcome.reason;
    EXPECT_EQ(outcome.setName, kemar.name);
    // 512 samples at 44.1 kHz, resampled.
    expectCompleteSet(kemar, 512, 44100.0);

    kemar.base.getChildFile("README.txt")
        .replaceWithText(
            "Debian's MIT KEMAR set (libmysofa1's MIT_KEMAR_normal_pinna.sofa), converted by the monitor's\n"
            "SOFA conversion as the tests run it: the left-ear spherical-harmonic HRIRs (ACN, SN3D) of\n"
            "orders 1 to 10 at 44.1, 48, 88.2, 96 and 192 kHz, in the folders of a user's sets.\n"
            "To listen in ZuMonitor, copy the folder Morvane into ~/.config and pick\n"
            "MIT_KEMAR_normal_pinna in the HRTF manager.\n");
}

} // namespace
