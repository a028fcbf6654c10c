/*
 * Checks the rotator against results worked out here by other means: plane waves encoded from an
 * already turned direction, a dense band product written as plain loops, and 3x3 head rotations in
 * double. The tests set target angles and `order` on the rotator and call process, which works in
 * place on the block. A block that meets new angles ramps from the old matrix towards the new one,
 * and the next block with the same angles is static, so many tests process twice or call settle
 * first to use up the ramp. Tests that need the matrix itself call computeMatrix and read the
 * current matrix, with no audio involved.
 */
#include "rotator/engine/AmbiRotator.h"
#include "zu/Acn.h"
#include "zu/testing/AllocationGuard.h"
#include "zu/testing/Ambisonics.h"
#include "zu/testing/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace
{

using zu::AmbiRotator;
using zu::testing::Vector3;

// Angles in degrees. The tables fill it by position, so the order yaw, pitch, roll must stay the
// same as in the argument lists of computeMatrix and getRelativeAngles.
struct Angles
{
    float yaw, pitch, roll;
};

// The edges of every range, the poles of the pitch, and a few at random.
const std::vector<Angles> angleTable = {
    {0.0f, 0.0f, 0.0f},       {90.0f, 0.0f, 0.0f},       {0.0f, 90.0f, 0.0f},     {0.0f, 0.0f, 90.0f},
    {180.0f, 0.0f, 0.0f},     {-180.0f, 0.0f, 0.0f},     {0.0f, -90.0f, 0.0f},    {0.0f, 0.0f, -180.0f},
    {180.0f, 90.0f, -180.0f}, {-180.0f, -90.0f, 180.0f}, {45.0f, 30.0f, -60.0f},  {-123.4f, 17.9f, 88.8f},
    {12.3f, -77.7f, 151.5f},  {170.1f, 44.4f, -5.6f},    {-33.3f, 179.9f, 99.9f}, {0.1f, -0.1f, 0.1f},
};

// Used in failure messages, to name the row of a table that failed. It builds strings, so it has
// no place inside a stretch where allocations are counted.
std::string describe(const Angles& a)
{
    return "yaw " + std::to_string(a.yaw) + " pitch " + std::to_string(a.pitch) + " roll " +
           std::to_string(a.roll);
}

// Stores the targets and nothing more. The rotator takes them up at its next process call, so a
// test can set angles and `order` together before any sample is rotated.
template <typename T>
void setTargets(AmbiRotator<T>& rotator, const Angles& a)
{
    rotator.targetYaw = a.yaw;
    rotator.targetPitch = a.pitch;
    rotator.targetRoll = a.roll;
}

// A rotator of the given order whose matrix is the one for the angles, with
// no ramp pending.
template <typename T>
void settle(AmbiRotator<T>& rotator, const Angles& a, int order)
{
    setTargets(rotator, a);
    rotator.order = order;
    // One sample is enough: a ramp lasts one block, so this block uses it up and the next one
    // starts static at the new angles. The sample itself is thrown away; what counts is the state
    // left in the rotator.
    juce::AudioBuffer<T> scratch(zu::channelsForOrder(order), 1);
    juce::dsp::AudioBlock<T> block(scratch);
    rotator.process(block);
}

// Band l of a matrix, in double.
std::vector<std::vector<double>> band(const zu::FloatMatrix& m, int l)
{
    // Band l is the square block of the channels of order l. For l = 2 that is w = 5 and s = 4,
    // cells 4 to 8 in both directions. For l = 0 this relies on channelsForOrder(-1) being 0.
    const int w = 2 * l + 1, s = zu::channelsForOrder(l - 1);
    std::vector<std::vector<double>> b((size_t)w, std::vector<double>((size_t)w));
    for (int r = 0; r < w; ++r)
        for (int c = 0; c < w; ++c)
            b[(size_t)r][(size_t)c] = m(s + r, s + c);
    return b;
}

// Gaussian elimination: the matrix is brought to upper triangular form and the determinant is the
// product of the pivots. The argument is taken by value because the elimination overwrites it.
double determinant(std::vector<std::vector<double>> a)
{
    const size_t n = a.size();
    double det = 1.0;
    for (size_t col = 0; col < n; ++col)
    {
        // Taking the largest remaining entry of the column as pivot keeps the factors f at most 1
        // in size, so rounding errors stay small. It also gets past a zero on the diagonal: {{0,
        // 1}, {-1, 0}} swaps its rows, giving det = -1, then -1 * -1 = 1, then 1 * 1 = 1.
        size_t pivot = col;
        for (size_t r = col + 1; r < n; ++r)
            if (std::abs(a[r][col]) > std::abs(a[pivot][col]))
                pivot = r;
        if (pivot != col)
        {
            std::swap(a[pivot], a[col]);
            // Exchanging two rows changes the sign of the determinant, and this makes up for it.
            // Without it a proper rotation that needed an odd number of swaps would come out as
            // -1.
            det = -det;
        }
        det *= a[col][col];
        for (size_t r = col + 1; r < n; ++r)
        {
            // Subtracting a multiple of the pivot row leaves the determinant as it was, so nothing
            // has to be corrected here.
            const double f = a[r][col] / a[col][col];
            for (size_t c = col; c < n; ++c)
                a[r][c] -= f * a[col][c];
        }
    }
    return det;
}

TEST(SphericalHarmonicReference, IsSn3dAndStartsWithTheCartesianAxes)
{
    // Checks the test's own encoder: SN3D makes each order's components
    // square-sum to 1 in every direction, and order 1 is (y, z, x).
    for (const auto& d :
         {zu::testing::directionFromDegrees(0, 0), zu::testing::directionFromDegrees(37, -21),
          zu::testing::directionFromDegrees(-150, 80), zu::testing::directionFromDegrees(10, -90)})
    {
        const auto y = zu::testing::encodeDirection(10, d);
        EXPECT_NEAR(y[1], d[1], 1e-12);
        EXPECT_NEAR(y[2], d[2], 1e-12);
        EXPECT_NEAR(y[3], d[0], 1e-12);
        // The sum runs over one order at a time, since SN3D promises the value 1 for each order by
        // itself; a total over all orders would let errors in two of them cancel.
        for (int n = 0; n <= 10; ++n)
        {
            double sum = 0.0;
            for (int m = -n; m <= n; ++m)
                sum += y[(size_t)zu::channelOf(n, m)] * y[(size_t)zu::channelOf(n, m)];
            EXPECT_NEAR(sum, 1.0, 1e-9) << "order " << n;
        }
    }
}

// Rotating the encoded wave must equal encoding the rotated direction. The right side uses no
// rotation matrix of the engine, so an error in sign, axis or order of the turns can't cancel out
// between the two sides.
TEST(AmbiRotator, RotatedPlaneWaveIsThePlaneWaveFromTheRotatedDirection)
{
    // A fixed seed, so a failing case comes back on the next run with the same library.
    std::mt19937 random(7);
    // The height is drawn evenly and turned into an elevation by asin, which spreads directions
    // evenly over the sphere's surface: 0.5 becomes 30 degrees. Drawing the elevation itself
    // evenly would crowd them at the poles.
    std::uniform_real_distribution<double> azimuth(-180.0, 180.0), height(-1.0, 1.0);
    std::vector<Vector3> directions = {zu::testing::directionFromDegrees(0, 0),
                                       zu::testing::directionFromDegrees(90, 0),
                                       zu::testing::directionFromDegrees(0, 90)};
    for (int k = 0; k < 4; ++k)
        directions.push_back(
            zu::testing::directionFromDegrees(azimuth(random), std::asin(height(random)) * 180.0 / M_PI));

    // The 16 rows of the table and 8 random ones, each tried with 7 directions at every order from
    // 1 to 10.
    std::vector<Angles> angles = angleTable;
    std::uniform_real_distribution<float> any(-180.0f, 180.0f);
    for (int k = 0; k < 8; ++k)
        angles.push_back({any(random), any(random), any(random)});

    constexpr int numSamples = 8;
    for (int order = 1; order <= 10; ++order)
    {
        AmbiRotator<float> rotator;
        rotator.prepare({48000.0, (juce::uint32)numSamples, (juce::uint32)zu::channelsForOrder(order)});
        rotator.setOrder(order);
        const int k = zu::channelsForOrder(order);

        for (const auto& a : angles)
        {
            // Uses up the ramp from the previous angles, so the blocks below are static and all
            // their samples can be held against one rotation.
            settle(rotator, a, order);
            for (const auto& d : directions)
            {
                const auto input = zu::testing::encodeDirection(order, d);
                const auto expected = zu::testing::encodeDirection(
                    order, zu::testing::rotateYawPitchRoll(d, a.yaw, a.pitch, a.roll));

                // The plane wave carries a signal whose sign and size change per sample.
                juce::AudioBuffer<float> buffer(k, numSamples);
                // The factor goes 1, 0.7, 0.4, 0.1, -0.2 and on to -1.1 at the last sample, so
                // output written to the wrong sample position would not match.
                for (int ch = 0; ch < k; ++ch)
                    for (int s = 0; s < numSamples; ++s)
                        buffer.setSample(ch, s, float(input[(size_t)ch] * (1.0 - 0.3 * s)));
                juce::dsp::AudioBlock<float> block(buffer);
                rotator.process(block);

                double worst = 0.0;
                for (int ch = 0; ch < k; ++ch)
                    for (int s = 0; s < numSamples; ++s)
                        worst = std::max(worst, std::abs(buffer.getSample(ch, s) -
                                                         expected[(size_t)ch] * (1.0 - 0.3 * s)));
                ASSERT_LT(worst, 1e-5) << "order " << order << ", " << describe(a);
            }
        }
    }
}

// One rotator goes through the whole table, so a cell left over from the previous angles would
// show up as well.
TEST(AmbiRotator, EveryBandIsAProperRotationAndNothingOutsideTheBandsIsWritten)
{
    AmbiRotator<float> rotator;
    rotator.prepare({48000.0, 64, (juce::uint32)zu::channelsForOrder(10)});
    rotator.setOrder(10);
    for (const auto& a : angleTable)
    {
        rotator.computeMatrix(a.yaw, a.pitch, a.roll, 10);
        const auto& m = rotator.getCurrentMatrix();

        for (int l = 0; l <= 10; ++l)
        {
            const auto b = band(m, l);
            const size_t w = b.size();
            double worst = 0.0;
            for (size_t r = 0; r < w; ++r)
                for (size_t c = 0; c < w; ++c)
                {
                    // Dot product of rows r and c: 1 for a row with itself and 0 for two different
                    // rows, which makes the band orthogonal.
                    double dot = 0.0;
                    for (size_t k = 0; k < w; ++k)
                        dot += b[r][k] * b[c][k];
                    worst = std::max(worst, std::abs(dot - (r == c ? 1.0 : 0.0)));
                }
            EXPECT_LT(worst, 1e-5) << "band " << l << ", " << describe(a);
            // Orthogonal rows alone would also let a mirroring through; its determinant is -1,
            // that of a rotation +1. The tolerance is wider than for the rows because the
            // determinant gathers the rounding of up to 21 pivots.
            EXPECT_NEAR(determinant(b), 1.0, 1e-4) << "band " << l << ", " << describe(a);
        }

        for (int r = 0; r < m.getNumRows(); ++r)
            for (int c = 0; c < m.getNumColumns(); ++c)
            {
                // Two channels of different order must not mix, so these cells are compared with
                // zero exactly and not within a tolerance.
                if (zu::orderOfChannel(r) != zu::orderOfChannel(c))
                {
                    ASSERT_EQ(m(r, c), 0.0f) << "cell " << r << ", " << c;
                }
            }
    }
}

// The comparison is exact: the cells of a band may not depend on the highest order asked for.
// Order 7 has 8 * 8 = 64 channels, which are also the first 64 of order 10.
TEST(AmbiRotator, ALowerOrderMatrixIsTheCornerOfAHigherOne)
{
    AmbiRotator<float> seventh, tenth;
    seventh.prepare({48000.0, 64, (juce::uint32)zu::channelsForOrder(7)});
    seventh.setOrder(7);
    tenth.prepare({48000.0, 64, (juce::uint32)zu::channelsForOrder(10)});
    tenth.setOrder(10);
    for (const auto& a : angleTable)
    {
        seventh.computeMatrix(a.yaw, a.pitch, a.roll, 7);
        tenth.computeMatrix(a.yaw, a.pitch, a.roll, 10);
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 64; ++c)
                ASSERT_EQ(seventh.getCurrentMatrix()(r, c), tenth.getCurrentMatrix()(r, c)) << describe(a);
    }
}

TEST(AmbiRotator, YawThenYawIsTheSumOfTheYaws)
{
    const std::vector<std::pair<float, float>> pairs = {
        {30.0f, 60.0f}, {-170.0f, 45.5f}, {90.0f, 90.0f}, {12.5f, -80.0f}};
    AmbiRotator<float> first, second, sum;
    for (auto* r : {&first, &second, &sum})
    {
        r->prepare({48000.0, 64, (juce::uint32)zu::channelsForOrder(10)});
        r->setOrder(10);
    }

    for (const auto& [a, b] : pairs)
    {
        first.computeMatrix(a, 0.0f, 0.0f, 10);
        second.computeMatrix(b, 0.0f, 0.0f, 10);
        // The sums are 90, -124.5, 180 and -67.5 degrees, so the third pair lands on the edge of
        // the yaw's range.
        sum.computeMatrix(a + b, 0.0f, 0.0f, 10);
        const auto &ma = first.getCurrentMatrix(), &mb = second.getCurrentMatrix(),
                   &ms = sum.getCurrentMatrix();

        double worst = 0.0;
        for (int r = 0; r < 121; ++r)
            for (int c = 0; c < 121; ++c)
            {
                // Matrices act on columns of channels, so the first turn stands on the right: the
                // field passes through ma and then mb. Turns about the same axis commute, so this
                // test does not tell the two orders apart.
                double product = 0.0;
                for (int k = 0; k < 121; ++k)
                    product += double(mb(r, k)) * double(ma(k, c));
                worst = std::max(worst, std::abs(product - ms(r, c)));
            }
        EXPECT_LT(worst, 1e-5) << a << " then " << b;
    }
}

TEST(AmbiRotator, ZeroAnglesPassTheOrderThroughAndSilenceTheRest)
{
    AmbiRotator<float> rotator;
    rotator.prepare({48000.0, 128, (juce::uint32)zu::channelsForOrder(7)});
    rotator.setOrder(7);
    // The block stays 64 channels wide while the order drops to 3. The first 16 channels must come
    // through unchanged and the other 48 must be overwritten with zeros, not left as they were.
    rotator.order = 3;
    juce::AudioBuffer<float> buffer(64, 128), original;
    zu::testing::fillNoise(buffer, 1.0f, 3);
    original.makeCopyOf(buffer);
    juce::dsp::AudioBlock<float> block(buffer);
    rotator.process(block);

    // Exact equality holds because the matrix of zero angles is the identity: each sample is
    // multiplied by 1 and the other products add zeros.
    for (int ch = 0; ch < 64; ++ch)
        for (int s = 0; s < 128; ++s)
            ASSERT_EQ(buffer.getSample(ch, s), ch < 16 ? original.getSample(ch, s) : 0.0f) << ch;
}

// A hand-worked case that fixes the direction of positive yaw and the channel order without help
// from the encoder.
TEST(AmbiRotator, QuarterYawAtFirstOrderSendsXToY)
{
    AmbiRotator<float> rotator;
    settle(rotator, {90.0f, 0.0f, 0.0f}, 1);
    juce::AudioBuffer<float> buffer(4, 1);
    for (int ch = 0; ch < 4; ++ch)
        buffer.setSample(ch, 0, float(ch + 1)); // W 1, Y 2, Z 3, X 4
    juce::dsp::AudioBlock<float> block(buffer);
    rotator.process(block);

    EXPECT_EQ(buffer.getSample(0, 0), 1.0f);
    // With sin 90 = 1 and cos 90 = 0, the new Y is the old X, which is 4, and the new X is minus
    // the old Y, which is -2. W and Z lie on the axis of the turn or have no direction, so they
    // stay at 1 and 3.
    EXPECT_NEAR(buffer.getSample(1, 0), 4.0f, 1e-6);
    EXPECT_NEAR(buffer.getSample(2, 0), 3.0f, 1e-6);
    EXPECT_NEAR(buffer.getSample(3, 0), -2.0f, 1e-6);
}

// The matrix a fresh engine builds for the angles: what a ramp must start
// from and end at.
zu::FloatMatrix matrixFor(const Angles& a, int order)
{
    // A separate rotator, so that asking for a matrix does not disturb the one under test. The
    // result is returned by value because this rotator is gone when the function returns.
    AmbiRotator<float> reference;
    reference.prepare({48000.0, 16, (juce::uint32)zu::channelsForOrder(order)});
    reference.setOrder(order);
    reference.computeMatrix(a.yaw, a.pitch, a.roll, order);
    return reference.getCurrentMatrix();
}

// DC on one input channel, so every output sample is one matrix coefficient.
void processImpulseColumn(AmbiRotator<float>& rotator, juce::AudioBuffer<float>& buffer, int column)
{
    // The buffer still holds the output of the last call, since process works in place. Without
    // clearing, other channels would leak into the sums and an output would no longer be a single
    // coefficient.
    buffer.clear();
    for (int s = 0; s < buffer.getNumSamples(); ++s)
        buffer.setSample(column, s, 1.0f);
    juce::dsp::AudioBlock<float> block(buffer);
    rotator.process(block);
}

// Three blocks in a row: static at the old angles, the ramp, and static at the new ones. The
// static blocks must match the matrices exactly, the ramp's end within rounding.
TEST(AmbiRotator, AngleChangeRampsFromTheOldMatrixToTheNewOne)
{
    const Angles before{10.0f, -20.0f, 30.0f}, after{-100.0f, 60.0f, 5.0f};
    constexpr int order = 4;
    const auto oldMatrix = matrixFor(before, order), newMatrix = matrixFor(after, order);

    // Lengths from a single sample upwards, including odd ones. The columns are taken from bands
    // 0, 1, 2 and 4, with the centre (20) and the last channel (24) of band 4 among them.
    for (int length : {1, 2, 7, 64, 511, 2048})
        for (int column : {0, 3, 7, 20, 24})
        {
            AmbiRotator<float> rotator;
            rotator.prepare({48000.0, (juce::uint32)length, (juce::uint32)zu::channelsForOrder(order)});
            rotator.setOrder(order);
            settle(rotator, before, order);
            juce::AudioBuffer<float> buffer(zu::channelsForOrder(order), length);

            processImpulseColumn(rotator, buffer, column);
            for (int row = 0; row < zu::channelsForOrder(order); ++row)
                ASSERT_EQ(buffer.getSample(row, length - 1), oldMatrix(row, column)) << "steady before";

            setTargets(rotator, after);
            processImpulseColumn(rotator, buffer, column);
            for (int row = 0; row < zu::channelsForOrder(order); ++row)
            {
                const float g0 = oldMatrix(row, column), g1 = newMatrix(row, column);
                // The ramp starts on the old coefficient itself, without a first step, so there is
                // no jump from the block before. With a length of 1 the whole block therefore
                // still has the old matrix.
                ASSERT_EQ(buffer.getSample(row, 0), g0)
                    << "length " << length << ", cell " << row << ", " << column;
                // Sample s has g0 + (g1 - g0) * s / length, so the last sample is one step short
                // of g1: half way for a length of 2, 2047/2048 of the way for 2048. The new value
                // itself first appears in the next block.
                const double last = g0 + (g1 - g0) * double(length - 1) / length;
                // The allowance grows with the length because rounding can add up over the steps
                // of the ramp: about 4e-4 at 2048 samples, 3e-7 at one.
                ASSERT_NEAR(buffer.getSample(row, length - 1), last, 2e-7 * length + 1e-7)
                    << "length " << length << ", cell " << row << ", " << column;
            }

            // The targets have not changed, so this block is static. Exact equality shows that it
            // takes the new matrix itself and not the value the ramp had reached, with its
            // rounding.
            processImpulseColumn(rotator, buffer, column);
            for (int row = 0; row < zu::channelsForOrder(order); ++row)
                for (int s : {0, length - 1})
                    ASSERT_EQ(buffer.getSample(row, s), newMatrix(row, column)) << "after the ramp";
        }
}

TEST(AmbiRotator, TheRampMovesEveryCoefficientLinearly)
{
    // Midway through a ramp each output is the mean of the old and the new
    // rotation applied to the input, for a full plane wave at order 7.
    constexpr int order = 7, length = 1024;
    const Angles before{0.0f, 0.0f, 0.0f}, after{75.0f, -40.0f, 120.0f};
    const Vector3 d = zu::testing::directionFromDegrees(30.0, 20.0);
    const auto input = zu::testing::encodeDirection(order, d);
    const auto target =
        zu::testing::encodeDirection(order, zu::testing::rotateYawPitchRoll(d, 75.0, -40.0, 120.0));

    AmbiRotator<float> rotator;
    rotator.prepare({48000.0, (juce::uint32)length, (juce::uint32)zu::channelsForOrder(order)});
    rotator.setOrder(order);
    settle(rotator, before, order);
    setTargets(rotator, after);

    juce::AudioBuffer<float> buffer(zu::channelsForOrder(order), length);
    // A constant on each channel makes the output at a sample depend on the matrix at that sample
    // and on nothing else.
    for (int ch = 0; ch < zu::channelsForOrder(order); ++ch)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), float(input[(size_t)ch]), length);
    juce::dsp::AudioBlock<float> block(buffer);
    rotator.process(block);

    for (int ch = 0; ch < zu::channelsForOrder(order); ++ch)
        for (int s : {0, 256, 512, 768})
        {
            // The samples checked are at 0, a quarter, a half and three quarters of the ramp. The
            // old angles are zero, so the old rotation's output is the input itself and can stand
            // in the formula directly.
            const double t = double(s) / length;
            EXPECT_NEAR(buffer.getSample(ch, s), (1.0 - t) * input[(size_t)ch] + t * target[(size_t)ch], 1e-4)
                << "channel " << ch << " sample " << s;
        }
}

TEST(AmbiRotator, AnOrderChangeSwitchesAtOnce)
{
    // Run once with the angles kept and once with them changed as well, since a change of angles
    // alone would start a ramp. The order change must win over it.
    const Angles before{10.0f, 20.0f, 30.0f}, after{-50.0f, 5.0f, 70.0f};
    for (bool anglesChangeToo : {false, true})
    {
        const Angles used = anglesChangeToo ? after : before;
        const auto expected = matrixFor(used, 5);

        AmbiRotator<float> rotator;
        rotator.prepare({48000.0, 32, (juce::uint32)zu::channelsForOrder(5)});
        rotator.setOrder(5);
        settle(rotator, before, 3);
        rotator.order = 5;
        setTargets(rotator, used);

        juce::AudioBuffer<float> buffer(36, 32);
        // Channel 30 is in band 5 (channels 25 to 35), which order 3 does not reach. Its first
        // sample must already have the new matrix, so a ramp out of the old one would fail here.
        processImpulseColumn(rotator, buffer, 30);
        for (int row = 0; row < 36; ++row)
            for (int s : {0, 31})
                ASSERT_EQ(buffer.getSample(row, s), expected(row, 30)) << anglesChangeToo << " row " << row;
    }
}

TEST(AmbiRotator, AnEmptyBlockTakesTheAnglesWithoutTouchingAudio)
{
    const Angles after{40.0f, 0.0f, -10.0f};
    AmbiRotator<float> rotator;
    rotator.prepare({48000.0, 64, (juce::uint32)zu::channelsForOrder(3)});
    rotator.setOrder(3);
    settle(rotator, {0.0f, 0.0f, 0.0f}, 3);

    // The pitch is not set because it is 0 both before and after.
    rotator.targetYaw = after.yaw;
    rotator.targetRoll = after.roll;
    juce::AudioBuffer<float> empty(16, 0);
    juce::dsp::AudioBlock<float> emptyBlock(empty);
    rotator.process(emptyBlock);
    EXPECT_EQ(rotator.getLastYaw(), after.yaw);
    EXPECT_EQ(rotator.getLastRoll(), after.roll);

    // The next block with the same angles uses the new matrix from its first sample.
    const auto expected = matrixFor(after, 3);
    // The empty block has taken over the new angles, so nothing is left to ramp. Had it left them
    // pending, sample 0 would still show the identity.
    juce::AudioBuffer<float> buffer(16, 64);
    processImpulseColumn(rotator, buffer, 2);
    for (int row = 0; row < 16; ++row)
        EXPECT_EQ(buffer.getSample(row, 0), expected(row, 2));
}

// Order 0 has one channel and order -1 has none, so the second case must silence the whole block.
TEST(AmbiRotator, OrderZeroKeepsOnlyTheOmniAndMinusOneSilencesAll)
{
    for (int order : {0, -1})
    {
        AmbiRotator<double> rotator;
        rotator.prepare({48000.0, 32, (juce::uint32)zu::channelsForOrder(3)});
        rotator.setOrder(3);
        rotator.targetYaw = 60.0f;
        rotator.order = order;
        juce::AudioBuffer<double> buffer(16, 32), original;
        zu::testing::fillNoise(buffer, 1.0, 9);
        original.makeCopyOf(buffer);
        juce::dsp::AudioBlock<double> block(buffer);
        // The first call may still ramp towards the yaw of 60 degrees, the second is static. Since
        // both work on the same buffer, the omni channel has to pass through both unchanged to
        // equal the original.
        rotator.process(block);
        rotator.process(block);

        for (int ch = 0; ch < 16; ++ch)
            for (int s = 0; s < 32; ++s)
                ASSERT_EQ(buffer.getSample(ch, s), (order == 0 && ch == 0) ? original.getSample(0, s) : 0.0)
                    << "order " << order << " channel " << ch;
    }
}

TEST(AmbiRotator, FloatAndDoubleSamplesAgree)
{
    constexpr int order = 10, length = 300;
    AmbiRotator<float> single;
    AmbiRotator<double> twice;
    single.prepare({48000.0, (juce::uint32)length, (juce::uint32)zu::channelsForOrder(order)});
    single.setOrder(order);
    twice.prepare({48000.0, (juce::uint32)length, (juce::uint32)zu::channelsForOrder(order)});
    twice.setOrder(order);
    single.order = twice.order = order;

    juce::AudioBuffer<float> input(zu::channelsForOrder(order), length);
    zu::testing::fillNoise(input, 1.0f, 21);

    // The repeated angles are intended: the first block ramps from the start, the second is static
    // at the same angles, and the third ramps to new ones.
    for (const auto& a :
         {Angles{30.0f, -45.0f, 60.0f}, Angles{30.0f, -45.0f, 60.0f}, Angles{-120.0f, 10.0f, 0.0f}})
    {
        single.targetYaw = twice.targetYaw = a.yaw;
        single.targetPitch = twice.targetPitch = a.pitch;
        single.targetRoll = twice.targetRoll = a.roll;

        juce::AudioBuffer<float> f;
        f.makeCopyOf(input);
        juce::AudioBuffer<double> d(zu::channelsForOrder(order), length);
        // The double input is converted from the float noise, not generated anew, so both rotators
        // get the same numbers and any difference comes from their arithmetic.
        for (int ch = 0; ch < zu::channelsForOrder(order); ++ch)
            for (int s = 0; s < length; ++s)
                d.setSample(ch, s, input.getSample(ch, s));

        juce::dsp::AudioBlock<float> fb(f);
        juce::dsp::AudioBlock<double> db(d);
        single.process(fb);
        twice.process(db);

        for (int ch = 0; ch < zu::channelsForOrder(order); ++ch)
            for (int s = 0; s < length; ++s)
                ASSERT_NEAR(f.getSample(ch, s), d.getSample(ch, s), 5e-5) << ch << " " << s;
    }
}

// A block of 200 samples with room for 64 falls into pieces of 64, 64, 64 and 8. The ramp belongs
// to the first piece and must not start again in the later ones.
TEST(AmbiRotator, BlocksLongerThanPreparedAreRotatedInPieces)
{
    const Angles after{80.0f, 10.0f, -30.0f};
    const auto expected = matrixFor(after, 2);
    AmbiRotator<float> rotator;
    rotator.prepare({48000.0, 64, (juce::uint32)zu::channelsForOrder(2)});
    rotator.setOrder(2);
    settle(rotator, {0.0f, 0.0f, 0.0f}, 2);
    setTargets(rotator, after);

    juce::AudioBuffer<float> buffer(9, 200);
    processImpulseColumn(rotator, buffer, 6);
    for (int row = 0; row < 9; ++row)
    {
        // Sample 0 still has the old matrix, here the identity, so channel 6 passes to itself and
        // to no other output.
        EXPECT_EQ(buffer.getSample(row, 0), row == 6 ? 1.0f : 0.0f);
        // Sample 64 is the first one after the ramp; 150 and 199 lie in the third and the last
        // piece.
        for (int s : {64, 150, 199})
            EXPECT_EQ(buffer.getSample(row, s), expected(row, 6)) << row << " " << s;
    }
}

// Rotations whose bands have every kind of zero structure: none (general
// angles), the m/-m pairs (a yaw alone, a flipped yaw, yaw multiples of 90
// degrees), a diagonal (the flips alone: angles of -0), and the half of each
// band a pitch or a roll alone leaves zero; turns by multiples of 90 degrees
// about every axis. A ramp runs from each row to the next.
const std::vector<Angles> structureTable = {
    {30.0f, -20.0f, 10.0f},  {30.0f, 0.0f, 0.0f},   {-30.0f, 0.0f, 0.0f},    {-0.0f, -0.0f, -0.0f},
    {90.0f, 0.0f, 0.0f},     {180.0f, 0.0f, 0.0f},  {-90.0f, -0.0f, 0.0f},   {0.0f, 0.0f, 0.0f},
    {0.0f, 25.0f, 0.0f},     {0.0f, 0.0f, -70.0f},  {0.0f, 90.0f, 0.0f},     {0.0f, 0.0f, 180.0f},
    {90.0f, 90.0f, 0.0f},    {180.0f, 0.0f, 90.0f}, {90.0f, -90.0f, 180.0f}, {-123.4f, 0.0f, 0.0f},
    {-123.4f, 17.9f, 88.8f}, {0.1f, 0.0f, 0.0f},    {170.1f, 44.4f, -5.6f},  {-0.0f, 0.0f, -0.0f},
};

// The dense band product, written out: every output channel of a band sums,
// from +0 in increasing input channel order, coefficient times input over
// all the band's inputs (silent past the block's channels); ramped, every
// coefficient starts at the previous matrix and adds its step per sample.
template <typename T>
juce::AudioBuffer<T> denseBandProduct(const juce::AudioBuffer<T>& input, const zu::FloatMatrix& previous,
                                      const zu::FloatMatrix& current, int order, bool ramp)
{
    const int channels = input.getNumChannels(), length = input.getNumSamples();
    juce::AudioBuffer<T> output(channels, length);
    output.clear();
    // Outputs past the order, or past the block's channels, stay at the zeros written by clear.
    for (int j = 0; j < juce::jmin(channels, zu::channelsForOrder(order)); ++j)
    {
        const int l = zu::orderOfChannel(j);
        std::vector<T> gains, steps;
        for (int i = zu::channelsForOrder(l - 1); i < zu::channelsForOrder(l); ++i)
        {
            const T start = (T)(ramp ? previous(j, i) : current(j, i));
            gains.push_back(start);
            // Computed in the sample type, as the bits of the result depend on where values are
            // rounded. Without a ramp the start equals the current cell and the step is 0, so the
            // same loop covers both cases.
            steps.push_back(((T)current(j, i) - start) / (T)length);
        }
        for (int s = 0; s < length; ++s)
        {
            T sum = 0;
            for (size_t k = 0; k < gains.size(); ++k)
            {
                const int i = zu::channelsForOrder(l - 1) + (int)k;
                // A block can end in the middle of a band; the missing inputs then count as zero
                // instead of being read past the buffer.
                sum += gains[k] * (i < channels ? input.getSample(i, s) : T(0));
                // Stepping after use gives sample 0 the start value. The step is added again and
                // again because start + s * step would round differently, and the comparison is
                // made bit by bit.
                gains[k] += steps[k];
            }
            output.setSample(j, s, sum);
        }
    }
    return output;
}

// Runs one rotator through structureTable, with two blocks per row, so the plan for one kind of
// band also has to give way properly to the next kind. The block is as long as prepared for, so it
// is not split and a ramp covers all of it.
template <typename T>
void expectDenseBandProduct(int order, int channels, int length)
{
    AmbiRotator<T> rotator;
    rotator.prepare({48000.0, (juce::uint32)length, (juce::uint32)channels});
    rotator.setOrder(order);
    rotator.order = order;
    juce::AudioBuffer<T> buffer(channels, length), input;

    for (size_t row = 0; row < structureTable.size(); ++row)
        for (bool ramp : {true, false}) // to this row's angles, then staying there
        {
            setTargets(rotator, structureTable[row]);
            // Another seed for each block: row 3 uses 7 for its ramp and 6 for its static block,
            // so output left over from an earlier block can't match by chance.
            zu::testing::fillNoise(buffer, T(1), (std::uint32_t)(row * 2 + (ramp ? 1 : 0)));
            // Must come before process, which overwrites the buffer with its output.
            input.makeCopyOf(buffer);
            juce::dsp::AudioBlock<T> block(buffer);
            rotator.process(block);

            // The first row ramps from the identity of the construction.
            const auto expected =
                denseBandProduct(input, rotator.getPreviousMatrix(), rotator.getCurrentMatrix(), order, ramp);
            // Comparing bytes is stricter than comparing values: +0 and -0 count as different,
            // which would show a sum that did not start at +0.
            for (int ch = 0; ch < channels; ++ch)
                ASSERT_EQ(std::memcmp(buffer.getReadPointer(ch), expected.getReadPointer(ch),
                                      sizeof(T) * (size_t)length),
                          0)
                    << "order " << order << ", " << channels << " channels, " << length << " samples, "
                    << (ramp ? "ramp to " : "static at ") << describe(structureTable[row]) << ", channel "
                    << ch << ": " << buffer.getSample(ch, 0) << " for " << expected.getSample(ch, 0)
                    << " at sample 0";
        }
}

TEST(AmbiRotator, EveryRotationIsTheDenseBandProductBitForBit)
{
    // Skipping the cells that are exactly zero, a band of pairs or a
    // diagonal of its own, must give the dense product's numbers, static and
    // ramped, in lengths that leave every kind of remainder.
    for (int order = 1; order <= 7; ++order)
        for (int length : {1, 3, 17, 67, 131})
        {
            expectDenseBandProduct<float>(order, zu::channelsForOrder(order), length);
            expectDenseBandProduct<double>(order, zu::channelsForOrder(order), length);
        }

    // A block narrower than the order: the inputs past it are silent.
    expectDenseBandProduct<float>(3, 10, 67);
    // 40 channels end inside band 6 (channels 36 to 48) and leave band 7 out altogether. The 10
    // channels at order 3 above keep just the first channel of band 3 (channels 9 to 15).
    expectDenseBandProduct<double>(7, 40, 17);
}

TEST(AmbiRotator, AnInputReachesOnlyTheOutputsItsCellsAreNotZeroFor)
{
    // Cells that are exactly zero are not read: an infinite input shows which
    // outputs read it. A yaw alone mixes only m with -m, the flips alone
    // (angles -0) only pass each channel on, and a pitch alone keeps the
    // components of negative degree (odd in y) apart from the others.
    struct Case
    {
        // The angles also select the rule for the expected outputs in the loop below; `reads` is
        // merely its wording for the failure message.
        Angles angles;
        const char* reads;
    };
    const Case cases[] = {{{30.0f, 0.0f, 0.0f}, "own channel and its m/-m partner"},
                          {{-0.0f, -0.0f, -0.0f}, "own channel"},
                          {{0.0f, 25.0f, 0.0f}, "its band's channels of the same sign class of m"}};
    constexpr int order = 7, length = 37;

    // Inputs from each of the bands 0 to 7, with negative, zero and positive m among them: 5 is
    // band 2 with m = -1, 30 is band 5 with m = 0, 47 is band 6 with m = 5.
    for (const auto& c : cases)
        for (int input : {0, 2, 5, 13, 24, 30, 47, 55})
        {
            AmbiRotator<float> rotator;
            rotator.prepare({48000.0, length, 64});
            rotator.setOrder(order);
            settle(rotator, c.angles, order);
            juce::AudioBuffer<float> buffer(64, length);
            zu::testing::fillNoise(buffer, 1.0f, (std::uint32_t)input);
            // Infinity times a non-zero cell is infinite and infinity times zero is NaN, so an
            // output that reads this input at all stops being finite, even where the cell is zero.
            for (int s = 0; s < length; ++s)
                buffer.setSample(input, s, std::numeric_limits<float>::infinity());
            juce::dsp::AudioBlock<float> block(buffer);
            rotator.process(block);

            // The channels of band l lie around centre = l * l + l. Input 13 gives l = 3, centre
            // 12 and m = 1, so a yaw alone lets it reach channels 13 and 11, and a pitch alone
            // channels 12 to 15.
            const int l = zu::orderOfChannel(input), centre = l * l + l, m = input - centre;
            for (int ch = 0; ch < 64; ++ch)
            {
                const int n = ch - centre;
                const bool sameBand = zu::orderOfChannel(ch) == l;
                // The flips have angles of -0, which compare equal to 0, so they fall through to
                // the last rule, where an input reaches its own channel alone. The band has to be
                // tested too, because n is counted from the input's centre even for channels of
                // other bands.
                const bool reads = c.angles.pitch != 0.0f ? sameBand && ((n < 0) == (m < 0))
                                   : c.angles.yaw != 0.0f ? sameBand && (n == m || n == -m)
                                                          : ch == input;
                for (int s : {0, length - 1})
                    ASSERT_EQ(std::isfinite(buffer.getSample(ch, s)), !reads)
                        << describe(c.angles) << ", input " << input << " reaches channel " << ch
                        << "; expected: " << c.reads;
            }
        }
}

TEST(AmbiRotator, NeitherProcessingNorRebuildingAllocates)
{
    AmbiRotator<float> rotator;
    rotator.prepare({48000.0, 512, (juce::uint32)zu::channelsForOrder(10)});
    rotator.setOrder(10);
    rotator.order = 10;
    juce::AudioBuffer<float> buffer(121, 512);
    zu::testing::fillNoise(buffer, 0.5f, 1);
    juce::dsp::AudioBlock<float> block(buffer);

    // Every kind of band plan, ramped and static.
    zu::testing::AllocationGuard guard;
    // Alternates between orders 10 and 9 while the yaw moves, so the immediate switch of order is
    // covered too, along with computeMatrix and the relative angles.
    for (int k = 0; k < 4; ++k)
    {
        rotator.targetYaw = 10.0f * (float)k;
        rotator.order = 10 - (k % 2);
        rotator.process(block);
        rotator.computeMatrix(1.0f, 2.0f, 3.0f, 10);
        (void)rotator.getRelativeAngles(1.0f, 2.0f, 3.0f);
    }
    // The first call for each row takes up its angles and the second stays there. The order is
    // still 9 from the last pass of the loop above.
    for (const auto& a : structureTable)
    {
        setTargets(rotator, a);
        rotator.process(block);
        rotator.process(block);
    }
    EXPECT_EQ(guard.allocations(), 0u);
}

// Until a reference matrix has been set there is nothing to measure from, so the result must be
// exactly zero whatever the head's angles are.
TEST(AmbiRotatorRelativeAngles, AreZeroBeforeAnyReference)
{
    AmbiRotator<float> rotator;
    const auto r = rotator.getRelativeAngles(35.0f, -20.0f, 70.0f);
    EXPECT_EQ(r.roll, 0.0f);
    EXPECT_EQ(r.pitch, 0.0f);
    EXPECT_EQ(r.yaw, 0.0f);
}

// Rotations in double precision, built here from the convention (x front,
// y left, z up; R = Rx(roll) Ry(pitch) Rz(yaw)), not by the engine.
using Matrix = std::array<std::array<double, 3>, 3>;

Matrix product(const Matrix& a, const Matrix& b)
{
    // Has to start at zero, since the loops add into it.
    Matrix out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                out[i][j] += a[i][k] * b[k][j];
    return out;
}

// For a rotation the transpose is the inverse, which is how the tests below undo a head
// orientation.
Matrix transpose(const Matrix& m)
{
    Matrix t{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[i][j] = m[j][i];
    return t;
}

// The yaw stands on the right and so acts first on a vector, then the pitch, then the roll, all
// about fixed axes. A yaw of 90 degrees takes front to left, and a pitch of 90 degrees then leaves
// it there, as left is the pitch axis.
Matrix headRotation(double yaw, double pitch, double roll)
{
    const double y = yaw * M_PI / 180.0, p = pitch * M_PI / 180.0, r = roll * M_PI / 180.0;
    const Matrix rx = {{{1, 0, 0}, {0, std::cos(r), -std::sin(r)}, {0, std::sin(r), std::cos(r)}}};
    // A positive pitch turns front downwards: at 90 degrees the first column is (0, 0, -1), and z
    // points up.
    const Matrix ry = {{{std::cos(p), 0, std::sin(p)}, {0, 1, 0}, {-std::sin(p), 0, std::cos(p)}}};
    const Matrix rz = {{{std::cos(y), -std::sin(y), 0}, {std::sin(y), std::cos(y), 0}, {0, 0, 1}}};
    return product(product(rx, ry), rz);
}

// The rotator keeps its reference in float. The rounding done here is part of what the tolerance
// of the test below has to cover.
zu::Matrix3 toFloat(const Matrix& m)
{
    zu::Matrix3 f{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            f[(size_t)i][(size_t)j] = (float)m[i][j];
    return f;
}

TEST(AmbiRotatorRelativeAngles, CompensateTheHeadsTurnFromTheReferenceExactly)
{
    // The head's rotation from the reference, followed by the field's turn by
    // the relative angles, must leave the field where it was: the identity.
    std::mt19937 engine(15);
    std::uniform_real_distribution<double> turn(-180.0, 180.0), tilt(-90.0, 90.0);
    AmbiRotator<float> rotator;

    for (int trial = 0; trial < 500; ++trial)
    {
        const Matrix reference = headRotation(turn(engine), tilt(engine), turn(engine));
        const double yaw = turn(engine), pitch = tilt(engine), roll = turn(engine);
        // The rotator expects the inverse of the reference orientation, hence the transpose. With
        // the orientation itself, `relative` below would describe a different turn.
        rotator.referenceMatrix = toFloat(transpose(reference));

        const auto r = rotator.getRelativeAngles((float)yaw, (float)pitch, (float)roll);
        const Matrix relative = product(transpose(reference), headRotation(yaw, pitch, roll));
        // The matrices are compared and not the angles, because different angles can give the same
        // rotation: at a pitch of 90 degrees yaw and roll turn about the same line and can be
        // traded for one another.
        const Matrix composed = product(relative, headRotation(r.yaw, r.pitch, r.roll));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                ASSERT_NEAR(composed[i][j], i == j ? 1.0 : 0.0, 1e-5)
                    << "head " << yaw << " " << pitch << " " << roll << ", cell " << i << j;
    }
}

TEST(AmbiRotatorRelativeAngles, ATurnAboutOneAxisFromTheIdentityIsNegated)
{
    AmbiRotator<float> rotator;
    // The identity is its own transpose, so the reference here is a head looking straight ahead
    // and the relative turn is the head's own.
    rotator.referenceMatrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // With a single axis, turning by a and then by -a cancels, so the angles can be compared
    // directly. The pitch stays below 90 degrees, where yaw and roll are still distinct.
    for (const auto& a : {Angles{35.0f, 0.0f, 0.0f}, Angles{-170.0f, 0.0f, 0.0f}, Angles{0.0f, -20.0f, 0.0f},
                          Angles{0.0f, 89.0f, 0.0f}, Angles{0.0f, 0.0f, 70.0f}, Angles{0.0f, 0.0f, -135.5f}})
    {
        const auto r = rotator.getRelativeAngles(a.yaw, a.pitch, a.roll);
        EXPECT_NEAR(r.yaw, -a.yaw, 1e-4) << describe(a);
        EXPECT_NEAR(r.pitch, -a.pitch, 1e-4) << describe(a);
        EXPECT_NEAR(r.roll, -a.roll, 1e-4) << describe(a);
    }
}

TEST(AmbiRotatorRelativeAngles, AreZeroAtTheStoredOrientationAndMeasureTurnsFromIt)
{
    AmbiRotator<float> rotator;
    rotator.referenceMatrix = zu::transposed(zu::eulerRotationFromDegrees(40.0f, 10.0f, -5.0f));
    // The stored matrix is the inverse of this very orientation, so the product is the identity
    // and all three angles must vanish, even with the head tilted.
    const auto atReference = rotator.getRelativeAngles(40.0f, 10.0f, -5.0f);
    EXPECT_NEAR(atReference.yaw, 0.0f, 1e-4);
    EXPECT_NEAR(atReference.pitch, 0.0f, 1e-4);
    EXPECT_NEAR(atReference.roll, 0.0f, 1e-4);

    // A level head turned on from 40 to 65 degrees: 25 degrees from the reference, given as the
    // field's counter-turn.
    rotator.referenceMatrix = zu::transposed(zu::eulerRotationFromDegrees(40.0f, 0.0f, 0.0f));
    // Without pitch and roll both orientations are turns about z, so the relative turn is a plain
    // difference: 65 - 40 = 25 degrees, and the field turns by -25.
    const auto turned = rotator.getRelativeAngles(65.0f, 0.0f, 0.0f);
    EXPECT_NEAR(turned.yaw, -25.0f, 1e-3); // counter-rotation for the field
    EXPECT_NEAR(turned.pitch, 0.0f, 1e-4);
    EXPECT_NEAR(turned.roll, 0.0f, 1e-4);
}

} // namespace
