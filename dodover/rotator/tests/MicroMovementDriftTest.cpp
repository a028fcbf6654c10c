/*
 * Checks how a block of samples is cut into sub-blocks and how a random drift moves from one
 * sub-block to the next. The drift keeps its position between calls: it is prepared with the
 * sample rate and restarted, then advance() is called once per sub-block with its length and the
 * drift size, and returns an offset. A fixed seed makes the range and turn counts repeatable.
 */
#include "rotator/MicroMovementDrift.h"
#include "rotator/SubBlocks.h"

#include <gtest/gtest.h>

namespace
{

using namespace zu::rotator;

TEST(SubBlocks, CountFollowsTheTrackerAndTheDrift)
{
    // The last argument is an exponent that counts only with a tracker or a non-zero drift: 3
    // gives 2^3 = 8 and 9 gives 512, but 5 with neither gives 1.
    EXPECT_EQ(subBlockCount(false, 0.0f, 5.0f), 1);
    EXPECT_EQ(subBlockCount(false, 5.0f, 3.0f), 8);
    EXPECT_EQ(subBlockCount(true, 0.0f, 2.0f), 4);
    EXPECT_EQ(subBlockCount(true, 0.0f, 0.0f), 1);
    EXPECT_EQ(subBlockCount(false, 1.0f, 9.0f), 512);
}

TEST(SubBlocks, PartitionTheBlockWithTheRestInTheLast)
{
    struct Case
    {
        int samples, count;
        std::vector<SubBlock> expected;
    };
    // Each length is the whole-number quotient, and the last part takes what is left: 100 / 8 =
    // 12, then 100 - 7 * 12 = 16. With 5 samples the first seven parts are empty.
    const std::vector<Case> table = {
        {512, 8, {{0, 64}, {64, 64}, {128, 64}, {192, 64}, {256, 64}, {320, 64}, {384, 64}, {448, 64}}},
        {100, 8, {{0, 12}, {12, 12}, {24, 12}, {36, 12}, {48, 12}, {60, 12}, {72, 12}, {84, 16}}},
        {5, 8, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 5}}},
        {512, 1, {{0, 512}}},
        {0, 4, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    };
    for (const auto& c : table)
        for (int i = 0; i < c.count; ++i)
        {
            const auto part = subBlock(i, c.count, c.samples);
            EXPECT_EQ(part.start, c.expected[(size_t)i].start) << c.samples << "/" << c.count << " #" << i;
            EXPECT_EQ(part.length, c.expected[(size_t)i].length) << c.samples << "/" << c.count << " #" << i;
        }
}

TEST(MicroMovementDrift, MovesInStraightLinesBetweenTargetsWithinTheSize)
{
    MicroMovementDrift drift;
    drift.random.setSeed(1234);
    drift.prepare(48000.0);
    // 0.4 s at 48000 Hz, or 300 sub-blocks of 64 samples.
    EXPECT_EQ(drift.segmentLength, 19200);
    drift.restart(5.0f);

    // Sub-blocks of 64 samples for 20 seconds.
    float previous = drift.advance(64, 5.0f);
    EXPECT_EQ(previous, 0.0f);
    float lowest = 0.0f, highest = 0.0f;
    int turns = 0;
    float lastStep = 0.0f;
    for (int i = 1; i < 15000; ++i)
    {
        const float offset = drift.advance(64, 5.0f);
        ASSERT_GE(offset, -5.0f);
        ASSERT_LT(offset, 5.0f);
        const float step = offset - previous;
        // Per sub-block no more than a full swing spread over one segment.
        ASSERT_LE(std::abs(step), 10.0f * 64.0f / 19200.0f + 1e-4f);
        // Along a straight line the step stays the same, so a change beyond rounding marks a new
        // segment.
        if (std::abs(step - lastStep) > 1e-4f)
            ++turns;
        lastStep = step;
        lowest = std::min(lowest, offset);
        highest = std::max(highest, offset);
        previous = offset;
    }
    // 20 s of 0.4 s segments: about 50 changes of direction, and the range
    // is used in both directions.
    EXPECT_GT(turns, 40);
    EXPECT_LT(turns, 60);
    EXPECT_LT(lowest, -3.0f);
    EXPECT_GT(highest, 3.0f);
}

TEST(MicroMovementDrift, SubBlocksLongerThanASegmentStayWithinTheSize)
{
    MicroMovementDrift drift;
    drift.random.setSeed(99);
    drift.prepare(8000.0); // 3200-sample segments
    drift.restart(10.0f);
    // One call spans 8192 / 3200, about 2.56 segments, so advance() has to pass more than one
    // segment end at once.
    for (int i = 0; i < 2000; ++i)
    {
        const float offset = drift.advance(8192, 10.0f);
        ASSERT_GE(offset, -10.0f);
        ASSERT_LT(offset, 10.0f);
    }
}

TEST(MicroMovementDrift, TheSameSeedGivesTheSameDrift)
{
    MicroMovementDrift a, b;
    for (auto* d : {&a, &b})
    {
        d->random.setSeed(42);
        d->prepare(44100.0);
        d->restart(3.0f);
    }
    // 128000 samples cover about seven segments of 17640, so several random targets are compared.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(a.advance(128, 3.0f), b.advance(128, 3.0f));
}

TEST(MicroMovementDrift, RateZeroGivesAFiniteDrift)
{
    MicroMovementDrift drift;
    // 0.4 s at rate 0 is no samples at all, and dividing by such a segment length would give
    // infinity or NaN.
    drift.prepare(0.0);
    drift.restart(5.0f);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(std::isfinite(drift.advance(64, 5.0f)));
}

} // namespace
