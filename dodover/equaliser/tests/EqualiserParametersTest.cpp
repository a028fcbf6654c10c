/*
 * Checks the processor's parameters as a host meets them: by index, ID, name, range and text. Each
 * test builds its own processor inside a VST3 host environment. The first samples a layout of one
 * output gain followed by eight bands of five parameters, so band b, counted from 0, starts at
 * index 1 + 5b. The second covers the conversion between values and text.
 */
#include "equaliser/ZuzoDeAudioProcessor.h"
#include "zu/testing/HostPresets.h"

#include <gtest/gtest.h>

namespace
{

using namespace zu::equaliser;

struct ParameterCase
{
    int index;
    const char* id;
    const char* name;
    const char* label;
    float minimum, maximum, interval, defaultValue;
};

TEST(EqualiserParameters, ListsFortyOneParametersWithTheirIDsNamesRangesAndDefaults)
{
    // Declared before the processor, the environment is in place while the processor is built and
    // outlives it.
    const auto host = zu::testing::vst3Host();
    zu::ScopedHostEnvironment scoped(host);
    ZuzoDeAudioProcessor processor;

    const auto& all = processor.getParameters();
    // Stops the test on a wrong count, because the loop below indexes up to 40.
    ASSERT_EQ(all.size(), 41);

    // IDs count bands from 0, names from 1: index 21 is 1 + 5 x 4, so EQ4_freq is named "EQ 5
    // frequency".
    const ParameterCase cases[] = {
        {0, "outputGain", "Output Gain", "dB", -24, 24, 0.1f, 0},
        {1, "EQ0_freq", "EQ 1 frequency", "Hz", 20, 20000, 0.001f, 50},
        {2, "EQ0_dBgain", "EQ 1 gain", "", -24, 24, 0.01f, 0},
        {3, "EQ0_Q", "EQ 1 Q", "", 0.1f, 24, 0.00001f, 1},
        {4, "EQ0_type", "EQ1 type", "", 0, 6, 1, 2},
        {5, "EQ0_bypass", "EQ1 bypass", "", 0, 1, 1, 0},
        {6, "EQ1_freq", "EQ 2 frequency", "Hz", 20, 20000, 0.001f, 125},
        {21, "EQ4_freq", "EQ 5 frequency", "Hz", 20, 20000, 0.001f, 1000},
        {36, "EQ7_freq", "EQ 8 frequency", "Hz", 20, 20000, 0.001f, 10000},
        {39, "EQ7_type", "EQ8 type", "", 0, 6, 1, 2},
        {40, "EQ7_bypass", "EQ8 bypass", "", 0, 1, 1, 0},
    };

    for (const auto& c : cases)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(all[c.index]);
        ASSERT_NE(parameter, nullptr) << c.id;
        const auto& range = parameter->getNormalisableRange();
        // Type and bypass have a step of 1, yet must report themselves as continuous like the
        // rest.
        EXPECT_FALSE(parameter->isBoolean() || parameter->isDiscrete()) << c.id;
        EXPECT_EQ(parameter->getParameterID(), c.id);
        EXPECT_EQ(parameter->getName(100), c.name);
        EXPECT_EQ(parameter->getLabel(), c.label) << c.id;
        EXPECT_EQ(range.start, c.minimum) << c.id;
        EXPECT_EQ(range.end, c.maximum) << c.id;
        EXPECT_EQ(range.interval, c.interval) << c.id;
        EXPECT_FLOAT_EQ(parameter->convertFrom0to1(parameter->getValue()), c.defaultValue) << c.id;
    }

    // The frequency and Q ranges are skewed towards their low ends.
    EXPECT_FLOAT_EQ(processor.parameters.getParameterRange("EQ3_freq").skew, 0.4f);
    // A normalised 0.5 gives 0.5^(1 / 0.5) = 0.25 of the range, so Q = 0.1 + 0.25 x 23.9 = 6.075.
    EXPECT_FLOAT_EQ(processor.parameters.getParameterRange("EQ3_Q").skew, 0.5f);
}

TEST(EqualiserParameters, BypassReadsActiveOrBypassAndOnlyTheExactWordBypasses)
{
    const auto host = zu::testing::vst3Host();
    zu::ScopedHostEnvironment scoped(host);
    ZuzoDeAudioProcessor processor;
    auto* bypass = processor.parameters.getParameter("EQ2_bypass");
    auto* gain = processor.parameters.getParameter("EQ2_dBgain");

    // The length limit of 2 must not shorten the words; the reading has changed to "Bypass" by
    // 0.5.
    EXPECT_EQ(bypass->getText(0.4f, 2), "Active");
    EXPECT_EQ(bypass->getText(0.5f, 2), "Bypass");
    EXPECT_EQ(bypass->getValueForText("Bypass"), 1.0f);
    EXPECT_EQ(bypass->getValueForText("bypass"), 0.0f);
    EXPECT_EQ(bypass->getValueForText("Active"), 0.0f);
    // The other parameters keep the framework's number texts.
    EXPECT_EQ(gain->getText(gain->convertTo0to1(-3.5f), 10), "-3.50");
}

} // namespace
