/*
 * Checks tapTailSeconds against a tail measured by sending an impulse through a TapDelayLine, then
 * pins its limits with fixed expectations: endless ringing at 0 dB, a single pass without
 * feedback, and nothing without a delay.
 */
#include "delay/TapTail.h"
#include "delay/TapDelayLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using zu::delay::tapTailSeconds;

// Measured on the line itself at 1 kHz (a millisecond is a sample): an
// impulse through a tap, and the last repeat within 60 dB of the first.
double measuredTailSeconds(float timeMs, float feedbackDb, int samples)
{
    zu::delay::TapDelayLine<float> line;
    line.prepare({1000.0, (juce::uint32)samples, 4});
    line.gainDb = 0.0f;
    line.feedbackDb = feedbackDb;
    line.dryGain = 0.0f;
    line.setDelayTime(timeMs);

    juce::AudioBuffer<float> in(4, samples), out(4, samples);
    in.clear();
    in.setSample(0, 0, 1.0f);
    line.process(in, out);

    // Using the time as an index holds only for whole milliseconds at one sample per millisecond.
    const float first = std::abs(out.getSample(0, (int)timeMs));
    int last = 0;
    for (int i = 0; i < samples; ++i)
        if (std::abs(out.getSample(0, i)) >= first * 0.001f)
            last = i;
    return last / 1000.0;
}

TEST(TapTail, EndsWithTheLastRepeatWithinSixtyDecibelsOfTheFirst)
{
    // At -0.7 dB, 85 further repeats stay within 60 dB (59.5 dB down), so the tail ends at 86 * 20
    // = 1720 ms, inside the 4000 samples.
    for (const float feedbackDb : {-59.0f, -25.0f, -13.0f, -7.0f, -0.7f})
        EXPECT_NEAR(tapTailSeconds(20.0f, feedbackDb), measuredTailSeconds(20.0f, feedbackDb, 4000), 1e-9)
            << feedbackDb;
}

TEST(TapTail, ZeroDecibelsRingsForeverAndNoFeedbackOrNoDelayRingsNoFurther)
{
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(tapTailSeconds(20.0f, 0.0f), infinity);
    EXPECT_EQ(tapTailSeconds(10000.0f, 0.0f), infinity);
    for (const float silent : {-100.0f, -120.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_DOUBLE_EQ(tapTailSeconds(20.0f, silent), 0.02) << silent;
    // No delay takes precedence over 0 dB feedback, which otherwise gives infinity.
    for (const float none : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(tapTailSeconds(none, 0.0f), 0.0) << none;
}

} // namespace
