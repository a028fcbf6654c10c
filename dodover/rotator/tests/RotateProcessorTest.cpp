/*
 * Checks the rotate processor from the outside: angles arrive as parameters, scripted tracker
 * readings, OSC messages or a loaded state, audio goes through processBlock in place, and the
 * output is compared with a plane wave encoded at the direction it should have reached. A change
 * made after preparation is ramped in over a block, so such tests run one block or more before
 * they measure. The fixture's scripted HID object is shared by the test and its processor, so
 * readings meant for the constructor must be queued before makeProcessor. Angles that come from
 * the tracker or OSC are read back from the parameters after writePendingAngles.
 */
#include "rotator/tests/RotatorTestSupport.h"

#include "zu/testing/AllocationGuard.h"
#include "zu/testing/HostPresets.h"
#include "zu/testing/Parameters.h"
#include "zu/testing/ProcessorRuns.h"
#include "zu/testing/Rendering.h"
#include "zu/testing/Signals.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{

using namespace zu::rotator;
using namespace zu::rotator::testing;
using zu::testing::Vector3;

using RotateProcessor = RotatorProcessorTest;

// Lies off all three axes, so a turn about any one of them moves it. A source on an axis would
// hide a turn about that axis.
const Vector3 source = zu::testing::directionFromDegrees(35.0, 20.0);

// The largest difference between a block and the plane wave from `to`.
double distanceFromPlaneWave(const juce::AudioBuffer<float>& out, const Vector3& to, int order, int offset)
{
    // The offset must be the one the input was made with. The sine repeats every 240 samples
    // (48000 / 200), so a block starting at 512 begins 32 samples into a period, not at its start.
    const auto expected = planeWave(to, order, out.getNumSamples(), offset);
    double worst = 0.0;
    // Compares all 64 channels, including those above the order, which planeWave leaves silent:
    // anything leaking into them counts as an error. The buffer must therefore have at least 64
    // channels.
    for (int ch = 0; ch < 64; ++ch)
        for (int s = 0; s < out.getNumSamples(); ++s)
            worst = std::max(worst, (double)std::abs(out.getSample(ch, s) - expected.getSample(ch, s)));
    return worst;
}

TEST_F(RotateProcessor, PresentsItsParametersAndState)
{
    // The list is compared index by index, so the order of the parameters is fixed here along with
    // their IDs and names.
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"yaw", "Yaw"},
        {"pitch", "Pitch"},
        {"roll", "Roll"},
        {"updateRate", "Update Rate"},
        {"microMovements", "Micro Head Movements Max Size"},
        {"enableConnection", "Enable Tracker Connection"},
        {"oscConnect", "OSC Connect"},
        {"yawFlip", "Flip Yaw"},
        {"pitchFlip", "Flip Pitch"},
        {"rollFlip", "Flip Roll"}};
    const auto& all = processor->getParameters();
    // Has to stop the test on a mismatch: with more parameters than entries, the loop would read
    // past the end of the expected list.
    ASSERT_EQ(all.size(), (int)expected.size());
    for (int i = 0; i < all.size(); ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(all[i]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getParameterID(), expected[(size_t)i].first);
        EXPECT_EQ(p->getName(100), expected[(size_t)i].second);
    }

    EXPECT_EQ(processor->getName(), "ZuRotate");
    EXPECT_EQ(processor->parameters.state.getType().toString(), "zqRotateParams");
    EXPECT_EQ((int)processor->parameters.state.getProperty("oscPortNumber"), 9001);
    EXPECT_EQ(processor->maxOrder, 7);

    // getText takes a value normalised to 0..1, so the plain value is converted first.
    const auto text = [this](const char* id, float v)
    {
        auto* p = processor->parameters.getParameter(id);
        return p->getText(p->convertTo0to1(v), 100);
    };
    // The choice index is a power of two: 3 gives 2^3 = 8 and 9 gives 2^9 = 512.
    EXPECT_EQ(text("updateRate", 3.0f), "DAW buffer size / 8");
    EXPECT_EQ(text("updateRate", 9.0f), "DAW buffer size / 512");
    EXPECT_EQ(text("microMovements", 0.0f), "Off");
    EXPECT_EQ(text("microMovements", 4.0f), "4 deg");
    EXPECT_EQ(text("enableConnection", 1.0f), "Enable Connection");
    EXPECT_EQ(text("enableConnection", 0.0f), "Disable Connection");
    EXPECT_EQ(text("yawFlip", 1.0f), "Inverted");
    EXPECT_EQ(text("rollFlip", 0.0f), "Standard");
    EXPECT_EQ(processor->parameters.getParameter("yaw")->getLabel(), "deg");
}

TEST_F(RotateProcessor, DefaultsPassTheDetectedOrderAndSilenceTheRest)
{
    processor->prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(64, 256), original;
    zu::testing::fillNoise(buffer, 0.5f, 4);
    // Order n uses (n + 1)^2 channels, so order 3 fills channels 0 to 15 and the rest start
    // silent.
    for (int ch = 16; ch < 64; ++ch)
        buffer.clear(ch, 0, 256); // third-order content
    original.makeCopyOf(buffer);

    // Processing overwrites the buffer, so each block is refilled from the copy. Only the third
    // result is compared, after two blocks in which the detected order can settle.
    for (int block = 0; block < 3; ++block)
    {
        buffer.makeCopyOf(original);
        process(buffer);
    }
    EXPECT_EQ(processor->detectedOrder.load(), 3);
    // Exact equality, without a tolerance: at the default angles the sixteen used channels must
    // come through unchanged and the others must stay at zero.
    for (int ch = 0; ch < 64; ++ch)
        for (int s = 0; s < 256; ++s)
            ASSERT_EQ(buffer.getSample(ch, s), original.getSample(ch, s)) << ch;
}

TEST_F(RotateProcessor, RotatesAPlaneWaveToTheRotatedDirection)
{
    struct Case
    {
        float yaw, pitch, roll;
        bool yawFlip, pitchFlip, rollFlip;
        double expectYaw, expectPitch, expectRoll;
    };
    // The expected angles are written out instead of being computed from the flips. A flip negates
    // its own axis and leaves the others alone: yaw 10 and pitch 60 with the pitch flipped turn
    // the field by 10 and -60.
    const std::vector<Case> table = {
        {90.0f, 0.0f, 0.0f, false, false, false, 90.0, 0.0, 0.0},
        {30.0f, -45.0f, 120.0f, false, false, false, 30.0, -45.0, 120.0},
        {-170.0f, 80.0f, -15.5f, false, false, false, -170.0, 80.0, -15.5},
        {30.0f, 0.0f, 0.0f, true, false, false, -30.0, 0.0, 0.0},
        {30.0f, -45.0f, 120.0f, true, true, true, -30.0, 45.0, -120.0},
        {10.0f, 60.0f, 0.0f, false, true, false, 10.0, -60.0, 0.0},
    };

    for (const auto& c : table)
    {
        // A new processor for each row, so no angle, flip or ramp carries over from the row
        // before.
        makeProcessor();
        processor->prepareToPlay(48000.0, 512);
        set("yaw", c.yaw);
        set("pitch", c.pitch);
        set("roll", c.roll);
        set("yawFlip", c.yawFlip ? 1.0f : 0.0f);
        set("pitchFlip", c.pitchFlip ? 1.0f : 0.0f);
        set("rollFlip", c.rollFlip ? 1.0f : 0.0f);

        auto first = planeWave(source, 7, 512);
        process(first); // ramps from the prepared matrix
        // Offset 512 continues the sine where the first block ended. Only this block is measured,
        // since the first still contains the ramp.
        auto second = planeWave(source, 7, 512, 512);
        process(second);

        const auto to = zu::testing::rotateYawPitchRoll(source, c.expectYaw, c.expectPitch, c.expectRoll);
        EXPECT_LT(distanceFromPlaneWave(second, to, 7, 512), 1e-5)
            << c.yaw << " " << c.pitch << " " << c.roll << " flips " << c.yawFlip << c.pitchFlip
            << c.rollFlip;
    }
}

// Host calls in some order: preparations, resets and blocks.
enum class HostCall
{
    prepare,
    reset,
    block
};

// Runs the calls; every block must carry the plane wave turned to `to`, from
// its first sample on.
void expectEveryBlockRotatedTo(AmbiRotateAudioProcessor& processor, const std::vector<HostCall>& calls,
                               const Vector3& to)
{
    // The offset counts processed samples and runs on through preparations and resets, so the wave
    // stays continuous whatever calls come between the blocks.
    int offset = 0, blockIndex = 0;
    for (auto call : calls)
    {
        if (call == HostCall::prepare)
            processor.prepareToPlay(48000.0, 512);
        else if (call == HostCall::reset)
            processor.reset();
        else
        {
            auto buffer = planeWave(source, 7, 512, offset);
            juce::MidiBuffer midi;
            processor.processBlock(buffer, midi);
            EXPECT_LT(distanceFromPlaneWave(buffer, to, 7, offset), 1e-5) << "block " << blockIndex;
            offset += 512;
            ++blockIndex;
        }
    }
}

// Shared by the parameter and the tracker flip tests. Every sequence begins with a preparation;
// they then cover a plain run, a second preparation between blocks, a reset with no preparation
// after it, and a reset followed by one.
const std::vector<std::vector<HostCall>> hostCallOrders = {
    {HostCall::prepare, HostCall::block, HostCall::block},
    {HostCall::prepare, HostCall::block, HostCall::prepare, HostCall::block, HostCall::block},
    {HostCall::prepare, HostCall::block, HostCall::reset, HostCall::block},
    {HostCall::prepare, HostCall::prepare, HostCall::block, HostCall::reset, HostCall::prepare,
     HostCall::block},
};

TEST_F(RotateProcessor, AFlipHoldsWhateverTheOrderOfPreparationsResetsAndBlocks)
{
    for (const auto& calls : hostCallOrders)
    {
        // The angles and flips are set before the first preparation, so there is nothing to ramp
        // from and the first block is already held to the full turn.
        makeProcessor();
        set("yaw", 30.0f);
        set("pitch", 20.0f);
        set("yawFlip", 1.0f);
        set("pitchFlip", 1.0f);
        expectEveryBlockRotatedTo(*processor, calls,
                                  zu::testing::rotateYawPitchRoll(source, -30.0, -20.0, 0.0));
    }
}

TEST_F(RotateProcessor, AParameterChangeRampsWithoutAClick)
{
    processor->prepareToPlay(48000.0, 512);
    const int blocks = 4;
    std::vector<float> front; // channel X, which a quarter yaw moves into Y
    std::vector<float> left;
    for (int b = 0; b < blocks; ++b)
    {
        // The change falls at sample 1024, after two steady blocks. Block 2 is left for the ramp
        // and block 3 for the final angle.
        if (b == 2)
            set("yaw", 90.0f);
        auto buffer = planeWave(zu::testing::directionFromDegrees(0.0, 0.0), 7, 512, 512 * b);
        process(buffer);
        for (int s = 0; s < 512; ++s)
        {
            front.push_back(buffer.getSample(3, s));
            left.push_back(buffer.getSample(1, s));
        }
    }

    // The same wave in one piece. Its channel 0 carries the bare signal and serves as the measure
    // of how fast the input itself moves.
    const auto input = planeWave(zu::testing::directionFromDegrees(0.0, 0.0), 7, 512 * blocks);
    float ownJump = 0.0f, outputJump = 0.0f;
    for (size_t s = 1; s < front.size(); ++s)
    {
        ownJump = std::max(ownJump, std::abs(input.getSample(0, (int)s) - input.getSample(0, (int)s - 1)));
        outputJump =
            std::max({outputJump, std::abs(front[s] - front[s - 1]), std::abs(left[s] - left[s - 1])});
    }
    // The sine's largest step is about 0.5 * 2 * pi * 200 / 48000 = 0.013, so the limit is near
    // 0.02. Switching at sample 1024 without a ramp would jump by the signal's value there, about
    // 0.75.
    EXPECT_LE(outputJump, 1.5f * ownJump);
    // And the turn happened: the front source now sits on the left.
    EXPECT_NEAR(left.back(), input.getSample(0, 512 * blocks - 1), 1e-5);
    EXPECT_NEAR(front.back(), 0.0f, 1e-5);
}

// The yaw of a first-order plane wave from the front, per sample.
std::vector<double> yawPerSample(const juce::AudioBuffer<float>& buffer)
{
    // Channel 1 is Y and channel 3 is X. atan2 of the pair gives the angle whatever level they
    // share, within -180 to 180 degrees.
    std::vector<double> yaw;
    for (int s = 0; s < buffer.getNumSamples(); ++s)
        yaw.push_back(std::atan2(buffer.getSample(1, s), buffer.getSample(3, s)) * 180.0 / M_PI);
    return yaw;
}

juce::AudioBuffer<float> frontAtFirstOrder(int numSamples)
{
    // W and X are a constant 1 and Y stays 0, a steady source straight ahead. Any change from
    // sample to sample in the output must then come from the rotation.
    juce::AudioBuffer<float> buffer(64, numSamples);
    buffer.clear();
    for (int s = 0; s < numSamples; ++s)
    {
        buffer.setSample(0, s, 1.0f);
        buffer.setSample(3, s, 1.0f);
    }
    return buffer;
}

TEST_F(RotateProcessor, MicroMovementsDriftTheYawWithinTheirSize)
{
    set("microMovements", 5.0f);
    set("updateRate", 3.0f);
    set("yaw", 20.0f);
    // A fixed seed, given before preparation, so the range checks below do not depend on chance.
    processor->seedMicroMovements(77);
    processor->prepareToPlay(48000.0, 512);
    EXPECT_TRUE(processor->microActive.load());

    // Start values far outside the possible range, so the first sample replaces both.
    double lowest = 1e9, highest = -1e9;
    std::vector<double> all;
    for (int b = 0; b < 400; ++b) // a little over four seconds
    {
        auto buffer = frontAtFirstOrder(512);
        process(buffer);
        for (double y : yawPerSample(buffer))
            all.push_back(y);
    }
    EXPECT_NEAR(all.front(), 20.0, 1e-3); // the drift starts at 0
    for (double y : all)
    {
        lowest = std::min(lowest, y - 20.0);
        highest = std::max(highest, y - 20.0);
    }
    EXPECT_GE(lowest, -5.0 - 1e-3);
    EXPECT_LE(highest, 5.0 + 1e-3);
    // Drift of up to 5 degrees either way could span 10. Asking for more than 2 fails a drift that
    // is stuck without demanding that it reach its limits.
    EXPECT_GT(highest - lowest, 2.0); // it moves
}

TEST_F(RotateProcessor, WithoutMicroMovementsThereIsOneSubBlockAndNoDrift)
{
    set("updateRate", 6.0f);
    set("yaw", -45.0f);
    // The yaw is already set here, so even the first sample must sit at -45. The finer update rate
    // must make no difference while micro movements are off.
    processor->prepareToPlay(48000.0, 512);
    EXPECT_FALSE(processor->microActive.load());
    for (int b = 0; b < 40; ++b)
    {
        auto buffer = frontAtFirstOrder(512);
        process(buffer);
        for (double y : yawPerSample(buffer))
            ASSERT_NEAR(y, -45.0, 1e-3);
    }
}

// A tracker in the device list, reporting orientations (degrees) in turn.
unsigned int rawFor(float degrees)
{
    // The tracker's raw angle runs opposite to the head's, wraps at 360 degrees and spans 0 to
    // 65535. A head at 40 degrees becomes -40, then 320, then 58253; a head at -30 becomes 30,
    // then 5461. Inputs must stay within -360 to 360, since a single wrap is applied.
    float a = -degrees;
    if (a < 0.0f)
        a += 360.0f;
    return (unsigned int)std::lround(a / 360.0f * 65535.0f);
}

class RotateWithTracker : public RotatorProcessorTest
{
protected:
    // Replaces the base SetUp instead of calling it: the device and its first reading must be in
    // place before the processor is built, because the constructor opens the tracker and reads it.
    void SetUp() override
    {
        hid.devices = {{0x2341, 0x8036, L"EDTracker EDTracker2"}};
        hid.reads = {head(40.0f, 0.0f, 0.0f)}; // read by the constructor
        makeProcessor();
    }

    static ScriptedHidApi::Read head(float yaw, float pitch, float roll)
    {
        return ScriptedHidApi::angles(rawFor(yaw), rawFor(pitch), rawFor(roll));
    }
};

TEST_F(RotateWithTracker, TheConstructorOpensTheTrackerAndTakesItsOrientation)
{
    EXPECT_TRUE(processor->trackerOpen.load());
    // The tolerance covers half of the parameter's 0.1 degree step plus the rounding of the raw
    // reading.
    EXPECT_NEAR(get("yaw"), 40.0f, 0.06f);
    // Open and active are separate states: the device was found and read, but it does not drive
    // the rotation until enableConnection is on.
    EXPECT_FALSE(processor->trackerActive.load()); // the connection is not allowed yet
}

TEST_F(RotateWithTracker, BeforeRezeroTheTrackerHoldsTheFieldStill)
{
    set("enableConnection", 1.0f);
    set("yaw", 40.0f);
    processor->prepareToPlay(48000.0, 512);
    EXPECT_TRUE(processor->trackerActive.load());

    // The first block ramps from the parameters' 40 degrees to the tracker's 0.
    hid.reads = {head(70.0f, 10.0f, -20.0f), head(70.0f, 10.0f, -20.0f)};
    auto first = planeWave(source, 7, 512);
    process(first);
    auto buffer = planeWave(source, 7, 512, 512);
    process(buffer);
    // The head reads 70, 10 and -20 degrees, yet the field must come out unturned: without a
    // rezero there is no reference to measure the head against.
    EXPECT_LT(distanceFromPlaneWave(buffer, source, 7, 512), 1e-6);

    processor->writePendingAngles();
    EXPECT_EQ(get("yaw"), 0.0f);
    EXPECT_EQ(get("pitch"), 0.0f);
    EXPECT_EQ(get("roll"), 0.0f);
}

TEST_F(RotateWithTracker, AfterRezeroTheHeadsTurnFromThatOrientationCounterRotatesTheField)
{
    set("enableConnection", 1.0f);
    processor->prepareToPlay(48000.0, 512);

    // Makes 40 degrees the reference, so a later reading of 65.3 counts as a turn of 25.3.
    hid.reads = {head(40.0f, 0.0f, 0.0f)};
    processor->rezero();

    // At the rezeroed orientation nothing turns (once the ramp from the
    // parameters' angles is over).
    hid.reads = {head(40.0f, 0.0f, 0.0f), head(40.0f, 0.0f, 0.0f)};
    auto warmUp = planeWave(source, 7, 512);
    process(warmUp);
    // Starts again at offset 0, as does the wave it is compared with, so the break after the
    // warm-up block does not matter.
    auto still = planeWave(source, 7, 512);
    process(still);
    EXPECT_LT(distanceFromPlaneWave(still, source, 7, 0), 1e-5);

    // The head turns 25.3 degrees further left: the field turns 25.3 right,
    // snapped to the parameters' 0.1 degree.
    hid.reads = {head(65.3f, 0.0f, 0.0f), head(65.3f, 0.0f, 0.0f)};
    auto turning = planeWave(source, 7, 512, 512);
    process(turning);
    // The engine's own target is used for the comparison below, so the snapping to 0.1 degree does
    // not eat into the 1e-5 tolerance.
    const float target = processor->getRotationEngine().targetYaw;
    EXPECT_NEAR(target, -25.3f, 0.051f);
    EXPECT_NEAR(target * 10.0f, std::round(target * 10.0f), 1e-3f);

    // The block before ramped from 0 to the target. This one holds the target throughout and can
    // be compared sample by sample.
    auto turned = planeWave(source, 7, 512, 1024);
    process(turned);
    EXPECT_LT(
        distanceFromPlaneWave(turned, zu::testing::rotateYawPitchRoll(source, target, 0.0, 0.0), 7, 1024),
        1e-5);

    processor->writePendingAngles();
    EXPECT_NEAR(get("yaw"), -25.3f, 0.051f);
}

TEST_F(RotateWithTracker, AFlipOfTheTrackersAnglesHoldsWhateverTheOrderOfPreparationsResetsAndBlocks)
{
    for (const auto& calls : hostCallOrders)
    {
        // Read by the constructor, so the rezero below takes a head at 0 as its reference.
        hid.reads = {head(0.0f, 0.0f, 0.0f)};
        makeProcessor();
        set("enableConnection", 1.0f);
        set("yawFlip", 1.0f);
        processor->rezero();

        // The head turned 30 degrees left: the field's counter-turn of -30, flipped.
        hid.reads = {head(30.0f, 0.0f, 0.0f)};
        // One reading is queued but every sequence runs two or three blocks, so the turn must
        // outlast the reading, also across a reset or a new preparation.
        expectEveryBlockRotatedTo(*processor, calls, zu::testing::rotateYawPitchRoll(source, 30.0, 0.0, 0.0));
    }
}

TEST_F(RotateWithTracker, AHeadTurnedOnTwoAxesSeesTheFieldWhereItWas)
{
    set("enableConnection", 1.0f);
    processor->prepareToPlay(48000.0, 512);
    hid.reads = {head(0.0f, 0.0f, 0.0f)};
    processor->rezero();

    // Yaw 90, then pitch 30: the field turns back by the inverse, pitch -30
    // about y first, then yaw -90 about z (to the angles' 0.1-degree step).
    hid.reads = {head(90.0f, 30.0f, 0.0f)};
    // Undoing two turns means applying their opposites in reverse order. Swapping the two calls
    // would give a different direction, which a turn on a single axis could not reveal.
    const auto undone = zu::testing::rotateAboutAxis(
        zu::testing::rotateAboutAxis(source, {0.0, 1.0, 0.0}, -30.0), {0.0, 0.0, 1.0}, -90.0);
    juce::AudioBuffer<float> buffer;
    for (int b = 0; b < 3; ++b) // the first blocks ramp from the parameters' angles
    {
        buffer = planeWave(source, 1, 512, 512 * b);
        process(buffer);
    }
    // Half a step of 0.05 degree is about 0.0009 radian, which at the signal's peak of 0.75 shifts
    // a channel by roughly 0.00065 per angle. First order keeps it that small; higher orders react
    // more strongly to the same angle error.
    EXPECT_LT(distanceFromPlaneWave(buffer, undone, 1, 1024), 2e-3);
}

TEST_F(RotateWithTracker, TheTrackerIsPolledOncePerSubBlockAndTheNewestAngleReachesTheParameter)
{
    set("enableConnection", 1.0f);
    set("updateRate", 3.0f);
    processor->prepareToPlay(48000.0, 512);
    hid.reads = {head(0.0f, 0.0f, 0.0f)};
    processor->rezero();

    // Drops leftover readings, so the queue's size below counts only what this test adds.
    hid.reads.clear();
    for (int i = 0; i < 8; ++i)
    {
        // Each reading is followed by an empty one that ends its poll, so a poll uses two entries.
        // Eight polls use 16 of the 17 entries and leave the -30 reading.
        hid.reads.push_back(head(-(float)(i + 1), 0.0f, 0.0f)); // 1 to 8 degrees to the right
        hid.reads.push_back(ScriptedHidApi::nothing());
    }
    hid.reads.push_back(head(-30.0f, 0.0f, 0.0f));
    auto buffer = planeWave(source, 7, 512);
    process(buffer);
    EXPECT_EQ(hid.reads.size(), 1u); // eight sub-blocks, eight polls

    processor->writePendingAngles();
    // The last of the eight readings, a head at -8, gives a field yaw of 8. Any earlier reading
    // would give a smaller value.
    EXPECT_NEAR(get("yaw"), 8.0f, 0.051f);

    set("updateRate", 0.0f);
    // At index 0 the block is not divided, so one poll takes the remaining entry. The buffer holds
    // audio that is already rotated, but only the queue is checked.
    process(buffer);
    EXPECT_TRUE(hid.reads.empty());
}

TEST_F(RotateWithTracker, AReadErrorHandsTheRotationBackToTheParameters)
{
    set("enableConnection", 1.0f);
    set("yaw", 90.0f);
    processor->prepareToPlay(48000.0, 512);
    hid.reads = {ScriptedHidApi::failure()};
    auto buffer = planeWave(source, 7, 512);
    process(buffer);
    EXPECT_FALSE(processor->trackerOpen.load());

    // The failed read closed the tracker in the block before. This block runs without it, and the
    // next is measured once the rotation is back at the yaw parameter's 90 degrees.
    process(buffer);
    EXPECT_FALSE(processor->trackerActive.load());
    auto rotated = planeWave(source, 7, 512, 512);
    process(rotated);
    EXPECT_LT(distanceFromPlaneWave(rotated, zu::testing::rotateYawPitchRoll(source, 90.0, 0.0, 0.0), 7, 512),
              1e-5);
}

TEST_F(RotateWithTracker, AnOpenTrackerIsIgnoredWhileTheConnectionIsNotAllowed)
{
    set("enableConnection", 0.0f);
    set("microMovements", 3.0f);
    set("updateRate", 2.0f);
    processor->prepareToPlay(48000.0, 512);
    hid.reads = {head(10.0f, 0.0f, 0.0f)};
    auto buffer = planeWave(source, 7, 512);
    process(buffer);
    // The reading is still queued, which proves that the tracker was not polled. The micro
    // movements stay active although a device is open.
    EXPECT_EQ(hid.reads.size(), 1u);
    EXPECT_TRUE(processor->microActive.load());
}

TEST_F(RotateWithTracker, ConnectAllowsTheConnectionAndOpensTheTracker)
{
    set("enableConnection", 0.0f);
    EXPECT_TRUE(processor->connectTracker());
    EXPECT_EQ(get("enableConnection"), 1.0f);
    EXPECT_TRUE(processor->trackerOpen.load());

    // The tracker is open at this point, so the failed attempt must also clear the open state left
    // by the successful one.
    hid.openFails = true;
    ::testing::internal::CaptureStdout();
    // Standard output is captured around the failing call and the text is dropped, which keeps it
    // out of the test log. The capture has to be ended by fetching the text.
    EXPECT_FALSE(processor->connectTracker());
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(processor->trackerOpen.load());
}

// A saved block with the given root tag holding only a yaw (and port 0, so
// that loading it binds nothing).
juce::MemoryBlock stateBlock(const char* tag, double yaw)
{
    juce::XmlElement root(tag);
    root.setAttribute("oscPortNumber", 0);
    // The root owns the child, so the pointer is valid only as long as the root exists.
    auto* param = root.createNewChildElement("PARAM");
    param->setAttribute("id", "yaw");
    param->setAttribute("value", yaw);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(root, block);
    return block;
}

TEST_F(RotateProcessor, StateRoundTripsWithItsPortAndIgnoresForeignBlocks)
{
    set("yaw", 12.3f);
    set("pitch", -4.5f);
    set("updateRate", 4.0f);
    set("rollFlip", 1.0f);
    set("enableConnection", 0.0f);
    processor->parameters.state.setProperty("oscPortNumber", 0, nullptr); // no reconnect in this test
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);

    // A new processor starts from its defaults, so the values checked below can only have come
    // from the saved block.
    makeProcessor();
    processor->setStateInformation(saved.getData(), (int)saved.getSize());
    EXPECT_NEAR(get("yaw"), 12.3f, 1e-4);
    EXPECT_NEAR(get("pitch"), -4.5f, 1e-4);
    EXPECT_EQ(get("updateRate"), 4.0f);
    EXPECT_EQ(get("rollFlip"), 1.0f);
    EXPECT_EQ(get("enableConnection"), 0.0f);
    EXPECT_EQ((int)processor->parameters.state.getProperty("oscPortNumber"), 0);

    // A well-formed block whose root tag belongs to something else. Its yaw of 99 would show up in
    // the parameter if the tag were not checked.
    const auto foreign = stateBlock("zqGateParams", 99.0);
    processor->setStateInformation(foreign.getData(), (int)foreign.getSize());
    EXPECT_NEAR(get("yaw"), 12.3f, 1e-4);
    EXPECT_EQ(get("updateRate"), 4.0f);
    EXPECT_EQ(get("enableConnection"), 0.0f) << "a rejected block leaves the tracker switch alone";

    // Opens with a tag and a length like a block from copyXmlToBinary, but the text after them is
    // not XML.
    const char garbage[] = "VC2!\x10\0\0\0not xml at all....";
    processor->setStateInformation(garbage, (int)sizeof(garbage));
    EXPECT_EQ(get("enableConnection"), 0.0f);
}

TEST_F(RotateProcessor, AStateWithoutTheTrackerSwitchAllowsTheConnection)
{
    set("enableConnection", 0.0f);
    const auto block = stateBlock("zqRotateParams", 15.0);
    processor->setStateInformation(block.getData(), (int)block.getSize());
    // The switch was turned off first and the block does not mention it, so a value of 1 shows
    // that the load itself turns it on.
    EXPECT_EQ(get("enableConnection"), 1.0f);
    EXPECT_NEAR(get("yaw"), 15.0f, 1e-4);
}

TEST_F(RotateProcessor, TheMailboxWritesAfterAStateLoadReachTheNewTree)
{
    set("yaw", 5.0f);
    processor->parameters.state.setProperty("oscPortNumber", 0, nullptr);
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);
    // Loading replaces the state tree. An angle writer still tied to the old tree would leave the
    // yaw at 5 below.
    processor->setStateInformation(saved.getData(), (int)saved.getSize());

    processor->prepareToPlay(48000.0, 512);
    juce::OSCMessage yaw("/yaw", 33.0f);
    // The message goes straight to the handler, so no socket is needed.
    processor->oscMessageReceived(yaw);
    processor->writePendingAngles();
    EXPECT_NEAR(get("yaw"), 33.0f, 1e-4);
}

// Linux hosts prepare on a thread of their own while the message thread's
// timers write parameter changes into the state tree (the store's flush
// frees the text it replaces): preparation reads the angles through their
// atomics only, and the angle writers stay bound to the tree.
TEST_F(RotateProcessor, PreparingOnAnotherThreadLeavesTheStateTreeToTheMessageThread)
{
    std::atomic<bool> stop{false};
    std::thread preparing(
        [&]
        {
            // The block size cycles through 64, 128 and 192, so successive preparations differ.
            for (int round = 0; !stop; ++round)
                processor->prepareToPlay(48000.0, 64 * (1 + round % 3));
        });

    float yaw = 0.0f;
    for (int change = 0; change < 400; ++change)
    {
        // Yaw climbs by half a degree, reaches 170 after 340 changes, jumps to -170 and ends at
        // -140.5 after all 400.
        yaw = yaw >= 170.0f ? -170.0f : yaw + 0.5f;
        set("yaw", yaw);
        set("pitch", -yaw);
        processor->parameters.copyState(); // what the store's timer does
        zu::testing::dispatchPendingMessages();
    }
    stop = true;
    // Joined before the engine is read, since the other thread may still be inside prepareToPlay.
    // Destroying a thread that was not joined would end the program.
    preparing.join();

    // The last preparation on the other thread may have run before the final change, so one more
    // here picks up the final angles.
    processor->prepareToPlay(48000.0, 64);
    EXPECT_EQ(processor->getRotationEngine().targetYaw, yaw);
    EXPECT_EQ(processor->getRotationEngine().targetPitch, -yaw);

    juce::OSCMessage roll("/roll", 12.0f);
    processor->oscMessageReceived(roll);
    processor->writePendingAngles();
    EXPECT_NEAR(get("roll"), 12.0f, 1e-4);
}

TEST_F(RotateProcessor, TheAnnouncedMaximumBlockChangesNothing)
{
    // A fixed turn, and the drift cutting each block into sub-blocks and
    // ramping between them, in 64-sample blocks announced as 64 or 8192.
    for (const float micro : {0.0f, 4.0f})
    {
        // Both renders start from a new processor with the same seed and the same noise, so the
        // announced size is the only difference between them.
        const auto render = [&](int announced)
        {
            makeProcessor();
            set("yaw", 30.0f);
            set("pitch", -20.0f);
            set("microMovements", micro);
            set("updateRate", 2.0f);
            processor->seedMicroMovements(3);
            juce::AudioBuffer<float> input(64, 9600);
            zu::testing::fillNoise(input, 0.5f, 13);
            // Sample 3000 lies inside a 64-sample block (3000 / 64 = 46.875), so the order rises
            // partway through a block.
            for (int ch = 4; ch < 64; ++ch)
                input.clear(ch, 0, 3000); // first order at first: the detected order changes on the way
            return zu::testing::renderInBlocks(*processor, 48000.0, announced, input, 64);
        };
        const auto small = render(64);
        const auto large = render(8192);
        // The two must match exactly. Sub-blocks cut from the announced size instead of the actual
        // block would fall in different places for 64 and 8192.
        EXPECT_EQ(zu::testing::largestDifference(small, large), 0.0f) << "micro movements " << micro;
    }
}

TEST_F(RotateProcessor, HostileBuffersStayBoundedAndNothingAllocates)
{
    set("yaw", 30.0f);
    set("microMovements", 4.0f);
    set("updateRate", 9.0f);
    processor->prepareToPlay(48000.0, 512);

    // More channels than the 64 in use and more samples than the 512 announced.
    juce::AudioBuffer<float> wide(80, 1500);
    for (int round = 0; round < 3; ++round)
    {
        zu::testing::fillNoise(wide, 0.5f, (std::uint32_t)round);
        set("pitch", 10.0f * (float)round);
        // Created after the noise and the parameter change, so only the processing and what
        // follows it are counted.
        zu::testing::AllocationGuard guard;
        process(wide);
        EXPECT_EQ(guard.allocations(), 0u);
        EXPECT_TRUE(zu::testing::allFinite(wide));
        // The channels beyond the 64th held noise and must be cleared, not passed through.
        for (int ch = 64; ch < 80; ++ch)
            EXPECT_EQ(wide.getMagnitude(ch, 0, 1500), 0.0f) << ch;
    }

    // Update rate 9 asks for 512 parts, far more than three samples can provide.
    juce::AudioBuffer<float> tiny(64, 3); // fewer samples than sub-blocks
    zu::testing::fillNoise(tiny, 0.5f, 9);
    zu::testing::AllocationGuard guard;
    process(tiny);
    EXPECT_EQ(guard.allocations(), 0u);
    EXPECT_TRUE(zu::testing::allFinite(tiny));
}

// Does not use the fixture, which fixes a VST3 host with order 7. The host environment must be in
// place before the processor is built, and being declared earlier, it and the HID object also
// outlive the processor.
TEST(RotateProcessorInReaper, RotatesATenthOrderField)
{
    const auto reaper = zu::testing::reaperHost("7.0.0.0");
    zu::ScopedHostEnvironment scoped(reaper);
    ScriptedHidApi hid;
    AmbiRotateAudioProcessor processor(hid);
    ASSERT_EQ(processor.maxOrder, 10);
    processor.prepareToPlay(48000.0, 256);
    zu::testing::setPlainValue(processor.parameters, "roll", -60.0f);

    const auto y = zu::testing::encodeDirection(10, source);
    const auto expected =
        zu::testing::encodeDirection(10, zu::testing::rotateYawPitchRoll(source, 0.0, 0.0, -60.0));
    // Order 10 needs (10 + 1)^2 = 121 channels. planeWave always makes 64, so the field is encoded
    // and filled in by hand.
    juce::AudioBuffer<float> buffer(121, 256);
    juce::MidiBuffer midi;
    // The roll was set after preparation, so the first round ramps to it. The input is refilled
    // each round because processing overwrites it.
    for (int round = 0; round < 2; ++round)
    {
        for (int ch = 0; ch < 121; ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), (float)y[(size_t)ch], 256);
        processor.processBlock(buffer, midi);
    }
    EXPECT_EQ(processor.detectedOrder.load(), 10);
    for (int ch = 0; ch < 121; ++ch)
        ASSERT_NEAR(buffer.getSample(ch, 255), expected[(size_t)ch], 1e-5) << ch;
}

} // namespace
