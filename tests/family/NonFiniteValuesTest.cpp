// Every module given, as a host gives them, texts that name no finite number
// (a generic editor's typed value, VST3's getParamValueByString) and
// non-finite normalised values (setParamNormalized, automation): every
// parameter stays where it was, and no processor turns them into
// non-finite audio.

#include "FamilyModules.h"

#include "zu/HostEnvironment.h"
#include "zu/testing/AllocationGuard.h"
#include "zu/testing/HostPresets.h"
#include "zu/testing/Parameters.h"
#include "zu/testing/ProcessorRuns.h"
#include "zu/testing/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using zu::testing::FamilyModule;
using zu::testing::familyModules;
using zu::testing::moduleTestName;

// 1e999 is well-formed but beyond the range of a double (about 1.8e308), so it tests overflow
// rather than spelling. The last two hold no digits at all, which a lenient parser reads as 0.
const char* const nonNumberTexts[] = {"nan",      "-nan",  "NaN",    "inf", "-inf",
                                      "Infinity", "1e999", "-1e999", "",    " "};
const float nonFiniteValues[] = {std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity()};

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The parameter must be a juce::RangedAudioParameter, as those of a parameter store are; the tests
// need that type for its paramID.
juce::RangedAudioParameter& ranged(juce::AudioProcessorParameter* parameter)
{
    return *dynamic_cast<juce::RangedAudioParameter*>(parameter);
}

// Every parameter away from its default (on its steps, as hosts send
// stepped values), so that a text read as 0 or as the default shows.
void moveEveryParameter(juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        // A default below 0.5 moves up to 0.7, any other down to 0.3. A stepped parameter is then
        // rounded to a step: with 5 steps, 0.7 * 4 = 2.8 rounds to 3 and gives 0.75; with 2 steps,
        // 0.7 becomes 1. The check for more than one step keeps the division from being by zero.
        float value = parameter->getDefaultValue() < 0.5f ? 0.7f : 0.3f;
        if (const int steps = parameter->getNumSteps();
            (parameter->isDiscrete() || parameter->isBoolean()) && steps > 1)
            value = std::round(value * (float)(steps - 1)) / (float)(steps - 1);
        parameter->setValueNotifyingHost(value);
    }
}

// The state of all parameters seen from both sides: the normalised value the host reads and the
// plain value the store holds for the audio code. Both arrays follow the order of getParameters(),
// so an index means the same parameter in each snapshot of one processor.
struct Snapshot
{
    juce::Array<float> normalised, raw;
};

Snapshot snapshot(juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& store)
{
    Snapshot s;
    for (auto* parameter : processor.getParameters())
    {
        s.normalised.add(parameter->getValue());
        s.raw.add(store.getRawParameterValue(ranged(parameter).paramID)->load());
    }
    return s;
}

// Compares exactly, with no tolerance: a refused value must not be written at all, not even as a
// rounded copy of the old one. The ID and the text given are put into the message because one call
// covers all parameters.
void expectUnchanged(juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& store,
                     const Snapshot& before, const juce::String& given)
{
    const auto now = snapshot(processor, store);
    for (int i = 0; i < before.raw.size(); ++i)
    {
        const auto& id = ranged(processor.getParameters()[i]).paramID;
        EXPECT_TRUE(std::isfinite(now.raw[i])) << id << " given " << given;
        EXPECT_EQ(now.normalised[i], before.normalised[i]) << id << " given " << given;
        EXPECT_EQ(now.raw[i], before.raw[i]) << id << " given " << given;
    }
}

// What a host does with a typed text: asks for its normalised value, then sets it.
void giveText(juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    // Whether the text is refused while it is parsed or when the value is set makes no difference
    // here; the tests compare only the state that results.
    parameter.setValueNotifyingHost(parameter.getValueForText(text));
}

class NonFiniteTexts : public ::testing::TestWithParam<std::tuple<FamilyModule, const char*>>
{
protected:
    // Declared before scopedHost, which is constructed from it; members are built in this order
    // and destroyed in reverse.
    zu::FixedHostEnvironment host = zu::testing::vst3Host();
    zu::ScopedHostEnvironment scopedHost{host};
};

TEST_P(NonFiniteTexts, LeaveEveryParameterWhereItWas)
{
    const auto& [module, text] = GetParam();
    auto processor = module.make();
    auto& store = module.store(*processor);
    moveEveryParameter(*processor);
    // Taken after the move, so that it holds the moved values and not the defaults.
    const auto before = snapshot(*processor, store);

    for (auto* parameter : processor->getParameters())
        giveText(*parameter, text);

    expectUnchanged(*processor, store, before, juce::String("\"") + text + "\"");
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique.
// The sign is therefore spelled out before the rest is filtered: "-1e999" for ZuGate becomes
// ZuGate_minus1e999, where dropping the sign would make it collide with "1e999".
std::string testName(const ::testing::TestParamInfo<NonFiniteTexts::ParamType>& info)
{
    const auto& [module, text] = info.param;
    auto name = juce::String(text)
                    .replace("-", "minus")
                    .replace("+", "plus")
                    .retainCharacters("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    // The empty text and the single space both end up empty after filtering, so the original text
    // decides between the two names.
    if (name.isEmpty())
        name = juce::String(text).isEmpty() ? "empty" : "blank";
    return (module.name + "_" + name).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Family, NonFiniteTexts,
                         ::testing::Combine(::testing::ValuesIn(familyModules()),
                                            ::testing::ValuesIn(nonNumberTexts)),
                         testName);

class NonFiniteValues : public ::testing::TestWithParam<FamilyModule>
{
protected:
    zu::FixedHostEnvironment host = zu::testing::vst3Host();
    zu::ScopedHostEnvironment scopedHost{host};
};

TEST_P(NonFiniteValues, LeaveEveryParameterWhereItWasAndTheOutputFinite)
{
    const auto& module = GetParam();
    auto processor = module.make();
    auto& store = module.store(*processor);
    moveEveryParameter(*processor);
    const auto before = snapshot(*processor, store);

    processor->prepareToPlay(sampleRate, blockSize);
    juce::AudioBuffer<float> block(processor->getTotalNumInputChannels(), blockSize);
    juce::MidiBuffer midi;
    bool finite = true;

    // Values arrive on the audio thread, between blocks, as automation does.
    for (const float value : nonFiniteValues)
        for (auto* parameter : processor->getParameters())
        {
            // Refilled for each parameter because processBlock works in place and leaves its
            // output in block. It happens before the guard is made, so the guard counts only the
            // setting of the value and the processing.
            zu::testing::fillNoise(block, 0.5f, 3);
            zu::testing::AllocationGuard guard;
            parameter->setValueNotifyingHost(value);
            processor->processBlock(block, midi);
            EXPECT_EQ(guard.allocations(), 0u);
            // Gathered into one flag and reported once at the end, instead of a failure for each
            // block.
            finite = finite && zu::testing::allFinite(block);
        }
    // The texts go in outside the allocation guard, which covers only what is done as on the audio
    // thread.
    for (const auto* text : nonNumberTexts)
        for (auto* parameter : processor->getParameters())
            giveText(*parameter, text);
    // 20 blocks of 512 samples are 10240 samples, about 213 ms at 48 kHz, each with its own noise
    // seed. That gives a bad value held in a filter, delay or smoother time to reach the output.
    for (int i = 0; i < 20; ++i)
    {
        zu::testing::fillNoise(block, 0.5f, (std::uint32_t)i);
        processor->processBlock(block, midi);
        finite = finite && zu::testing::allFinite(block);
    }

    expectUnchanged(*processor, store, before, "NaN, infinities and non-number texts");
    EXPECT_TRUE(finite) << module.name << " put out a sample that is not finite";
}

INSTANTIATE_TEST_SUITE_P(Family, NonFiniteValues, ::testing::ValuesIn(familyModules()), moduleTestName);

// The rotator turned "nan" into NaN on every output channel: an angle given
// a text that is no number keeps the rotation it had.
TEST(NonFiniteAngles, LeaveTheRotatorTurningAsBefore)
{
    const zu::FixedHostEnvironment host = zu::testing::vst3Host();
    zu::ScopedHostEnvironment scopedHost{host};
    // Picked by its position in the table; the assertion below stops the test if the order of the
    // modules changes.
    const auto& module = familyModules()[1];
    ASSERT_EQ(module.name, "ZuRotate");
    auto processor = module.make();
    auto& store = module.store(*processor);
    zu::testing::setPlainValue(store, "yaw", 90.0f);
    zu::testing::setPlainValue(store, "pitch", -30.0f);
    zu::testing::setPlainValue(store, "roll", 10.0f);

    const auto input = zu::testing::ambisonicNoise(64, 7, 4 * blockSize, 0.5f, 5);
    const auto turned = zu::testing::renderInBlocks(*processor, sampleRate, blockSize, input, blockSize);
    for (const auto* axis : {"yaw", "pitch", "roll"})
        for (const auto* text : nonNumberTexts)
            giveText(*store.getParameter(axis), text);
    const auto after = zu::testing::renderInBlocks(*processor, sampleRate, blockSize, input, blockSize);

    // Checked before the difference, since comparisons with NaN are false and a search for the
    // largest value could pass over it. Both renders use the same input and settings, so an angle
    // reset by a text would show as a difference far above the tolerance.
    ASSERT_TRUE(zu::testing::allFinite(after));
    EXPECT_LT(zu::testing::largestDifference(after, turned), 1.0e-6f);
}

} // namespace
