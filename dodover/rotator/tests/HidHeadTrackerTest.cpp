/*
 * Tests how HidHeadTracker picks a device, drains its reports and turns them into angles, with a
 * scripted HID layer in place of hardware. A test sets up the device list and, where needed, a
 * queue of read results, then calls open() before readAngles(). One readAngles() call takes
 * results from the queue until it meets one without a report, so the places of the nothing()
 * entries decide which call sees which report. The tracker works on the test's own hid object,
 * whose counters and remaining reads are checked afterwards.
 */
#include "rotator/HidHeadTracker.h"
#include "rotator/tests/ScriptedHidApi.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using zu::rotator::HidHeadTracker;
using zu::rotator::testing::ScriptedHidApi;

// Returned by value, so a test can change its copy freely. The order matters: the mouse comes
// first and the matching tracker second, and one test below edits that tracker by its index 1.
ScriptedHidApi withTracker()
{
    ScriptedHidApi hid;
    hid.devices = {{0x046d, 0xc077, L"USB Optical Mouse", true, "/dev/hidraw0"},
                   {0x2341, 0x8036, L"EDTracker EDTracker2", true, "/dev/hidraw1"}};
    return hid;
}

TEST(HidHeadTracker, DecodesTheThreeAnglesOfAReport)
{
    // 0 is -0; a quarter turn (16384) reads about -90, three quarters about +90.
    auto hid = withTracker();
    // Byte 0 belongs to no angle. Three little-endian 16-bit values follow in the order yaw,
    // pitch, roll: 0, 0x4000 = 16384 and 0xC000 = 49152.
    hid.reads = {ScriptedHidApi::report({0x01, 0x00, 0x00, 0x00, 0x40, 0x00, 0xC0})};
    HidHeadTracker tracker("EDTracker", hid);
    ASSERT_TRUE(tracker.open());
    ASSERT_EQ(tracker.readAngles(), 0);

    EXPECT_EQ(tracker.yaw, 0.0f);
    // 0.0 and -0.0 compare equal, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(tracker.yaw));
    EXPECT_NEAR(tracker.pitch, -90.0014f, 1e-3);
    EXPECT_NEAR(tracker.roll, 89.996f, 1e-3);
}

TEST(HidHeadTracker, ConvertsRawValuesAcrossTheTurn)
{
    struct Case
    {
        unsigned int raw;
        float degrees;
    };
    // The raw value is scaled by 360 / 65535 and negated, and a result below -180 gains a full
    // turn: 32768 gives -180.0027 and so 179.997, while 16384 stays at -90.0014. 65535 is a whole
    // turn and comes back to zero.
    for (const auto& c : {Case{0, -0.0f}, Case{16384, -90.0014f}, Case{32768, 179.997f}, Case{49152, 89.996f},
                          Case{65535, -0.0f}})
        EXPECT_NEAR(HidHeadTracker::decodeAngle(c.raw), c.degrees, 1e-3) << c.raw;
}

TEST(HidHeadTracker, OpensTheLastMatchingDeviceNonBlocking)
{
    auto hid = withTracker();
    hid.devices.push_back({0x2341, 0x8037, L"EDTracker Pro", true, "/dev/hidraw2"});
    HidHeadTracker tracker("EDTracker", hid);
    ASSERT_TRUE(tracker.open());

    EXPECT_EQ(hid.openedPath, "/dev/hidraw2");
    EXPECT_EQ(tracker.productId, 0x8037);
    EXPECT_EQ(tracker.productName, "EDTracker Pro");
    EXPECT_EQ(hid.nonblocking, 1);
    EXPECT_EQ(hid.frees, hid.enumerations);
}

TEST(HidHeadTracker, OpensTheMatchedDeviceByItsPath)
{
    // Two identical trackers: vendor and product ids would open the first.
    auto hid = withTracker();
    hid.devices[1].path = "/dev/hidraw3";
    hid.devices.push_back({0x2341, 0x8036, L"EDTracker EDTracker2", true, "/dev/hidraw7"});
    HidHeadTracker tracker("EDTracker", hid);
    ASSERT_TRUE(tracker.open());
    EXPECT_EQ(hid.openedPath, "/dev/hidraw7");
}

TEST(HidHeadTracker, ReadsEveryWaitingReportAndDecodesTheNewest)
{
    auto hid = withTracker();
    // The first readAngles() consumes five entries, up to and including nothing(), which leaves
    // the 4000 report for the second.
    hid.reads = {ScriptedHidApi::angles(1000, 0, 0), ScriptedHidApi::angles(2000, 0, 0),
                 ScriptedHidApi::angles(3000, 0, 0), ScriptedHidApi::report({1, 0xff}),
                 ScriptedHidApi::nothing(),          ScriptedHidApi::angles(4000, 0, 0)};
    HidHeadTracker tracker("EDTracker", hid);
    ASSERT_TRUE(tracker.open());

    // A short report at the end of the queue does not hide the full one before it.
    EXPECT_EQ(tracker.readAngles(), 0);
    EXPECT_EQ(tracker.yaw, HidHeadTracker::decodeAngle(3000));
    EXPECT_EQ(hid.reads.size(), 1u);

    EXPECT_EQ(tracker.readAngles(), 0);
    EXPECT_EQ(tracker.yaw, HidHeadTracker::decodeAngle(4000));
    EXPECT_TRUE(hid.reads.empty());
}

TEST(HidHeadTracker, AnEmptyFilterMatchesAnyDeviceWithAProductString)
{
    auto hid = withTracker();
    hid.devices.push_back({0x1111, 0x2222, L"", false, "/dev/hidraw2"});
    HidHeadTracker tracker("", hid);
    ASSERT_TRUE(tracker.open());
    EXPECT_EQ(hid.openedPath, "/dev/hidraw1"); // the last device has no product string
}

TEST(HidHeadTracker, ReportsAMissingOrUnopenableDevice)
{
    ScriptedHidApi none;
    none.devices = {{0x046d, 0xc077, L"USB Optical Mouse"}};
    HidHeadTracker absent("EDTracker", none);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(absent.open());
    // Fetching the text also ends the capture, which must happen before the next CaptureStdout(),
    // as gtest allows only one at a time.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "no EDTracker connected");
    EXPECT_EQ(none.opens, 0);
    EXPECT_EQ(absent.readAngles(), -1);

    auto busy = withTracker();
    busy.openFails = true;
    HidHeadTracker refused("EDTracker", busy);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(refused.open());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "unable to open device\n");
    EXPECT_EQ(refused.readAngles(), -1);
}

TEST(HidHeadTracker, HoldsTheAnglesWhenNoReportArrivesAndKeepsThemOnAnError)
{
    auto hid = withTracker();
    // Split by call: the first takes nothing(), the second the full report and the nothing()
    // behind it, the third the next nothing(), and the fourth the failure.
    hid.reads = {ScriptedHidApi::nothing(), ScriptedHidApi::angles(1000, 2000, 3000),
                 ScriptedHidApi::nothing(), ScriptedHidApi::nothing(), ScriptedHidApi::failure()};
    HidHeadTracker tracker("EDTracker", hid);
    ASSERT_TRUE(tracker.open());

    EXPECT_EQ(tracker.readAngles(), 0); // nothing yet: the zero report
    EXPECT_EQ(tracker.yaw, 0.0f);

    EXPECT_EQ(tracker.readAngles(), 0);
    const float yaw = tracker.yaw, pitch = tracker.pitch, roll = tracker.roll;
    EXPECT_NEAR(yaw, -1000.0f / 65535.0f * 360.0f, 1e-4);

    EXPECT_EQ(tracker.readAngles(), 0);
    EXPECT_EQ(tracker.yaw, yaw);
    EXPECT_EQ(tracker.pitch, pitch);
    EXPECT_EQ(tracker.roll, roll);

    EXPECT_EQ(tracker.readAngles(), -1);
    EXPECT_EQ(tracker.yaw, yaw);
}

TEST(HidHeadTracker, AShortReportDecodesNoStaleBytes)
{
    // A 3-byte report after a full one would, decoded from the receive
    // buffer, mix its own yaw with the previous report's pitch and roll.
    auto hid = withTracker();
    hid.reads = {ScriptedHidApi::report({1, 0x10, 0x20}),  ScriptedHidApi::nothing(),
                 ScriptedHidApi::angles(1000, 2000, 3000), ScriptedHidApi::nothing(),
                 ScriptedHidApi::report({1, 0xff, 0x7f}),  ScriptedHidApi::nothing()};
    HidHeadTracker tracker("EDTracker", hid);
    ASSERT_TRUE(tracker.open());

    EXPECT_EQ(tracker.readAngles(), 0);
    EXPECT_EQ(tracker.yaw, 0.0f);
    EXPECT_EQ(tracker.pitch, 0.0f);

    tracker.readAngles();
    const float yaw = tracker.yaw, pitch = tracker.pitch, roll = tracker.roll;

    // The bytes 0xff 0x7f would read as 32767, a yaw near -180, so a yaw still at about -5.49
    // shows that the short report was not decoded.
    EXPECT_EQ(tracker.readAngles(), 0);
    EXPECT_EQ(tracker.yaw, yaw);
    EXPECT_EQ(tracker.pitch, pitch);
    EXPECT_EQ(tracker.roll, roll);

    // The script has run out by now, which reads as no report waiting.
    EXPECT_EQ(tracker.readAngles(), 0); // and the last full report stays the one reused
    EXPECT_EQ(tracker.yaw, yaw);
}

TEST(HidHeadTracker, CloseReleasesTheDeviceAndHidapi)
{
    auto hid = withTracker();
    {
        // The inner scope destroys the tracker while hid is still alive, so the counters can be
        // checked after the destructor has run.
        HidHeadTracker tracker("EDTracker", hid);
        ASSERT_TRUE(tracker.open());
        ASSERT_TRUE(tracker.open()); // reopening closes the held device first
        EXPECT_EQ(hid.closes, 1);
        tracker.close();
        EXPECT_EQ(hid.closes, 2);
        EXPECT_EQ(hid.exits, 1);
        EXPECT_EQ(tracker.readAngles(), -1);
    }
    EXPECT_EQ(hid.closes, 2); // nothing held at destruction
}

} // namespace
