/*
 * Checks both directions of the decibel conversion, in float and double, with -100 dB as the
 * floor: at or below it the gain is exactly 0, and gains of 0 or less read as -100.
 */
#include "zu/Decibels.h"

#include <gtest/gtest.h>

TEST(Decibels, ConvertWithTheSilenceFloor)
{
    EXPECT_FLOAT_EQ(zu::decibelsToGain(0.0f), 1.0f);
    EXPECT_NEAR(zu::decibelsToGain(-6.0206), 0.5, 1e-6);
    EXPECT_NEAR(zu::decibelsToGain(20.0), 10.0, 1e-12);
    EXPECT_EQ(zu::decibelsToGain(-100.0f), 0.0f);
    EXPECT_EQ(zu::decibelsToGain(-120.0), 0.0);
    EXPECT_GT(zu::decibelsToGain(-99.9f), 0.0f);

    EXPECT_NEAR(zu::gainToDecibels(0.5), -6.0206, 1e-4);
    EXPECT_EQ(zu::gainToDecibels(0.0f), -100.0f);
    EXPECT_EQ(zu::gainToDecibels(-1.0), -100.0);
    EXPECT_EQ(zu::gainToDecibels(1.0e-9), -100.0);
}
