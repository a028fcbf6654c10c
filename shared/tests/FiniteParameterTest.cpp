/*
 * Checks that parameters from zu::makeFloatParameter and zu::makeBoolParameter keep their value
 * when given a NaN, an infinity or a text without a meaning, and otherwise act like the
 * framework's own. Store holds the parameters under test. The tests set starting values, send
 * something in as a normalised value, a text or a saved block, and read back the parameter, the
 * store's raw value or both. The number reader zu::readFiniteNumber is tested first by itself,
 * with the same list of bad texts that the parameters get later.
 */
#include "zu/FiniteParameter.h"
#include "zu/FiniteNumber.h"
#include "zu/testing/AllocationGuard.h"
#include "zu/testing/Parameters.h"
#include "zu/testing/StoreOnlyProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using zu::testing::plainValue;
using zu::testing::setPlainValue;

// NaN is unequal to everything, itself included, so a parameter that had taken it would fail any
// comparison with its earlier value.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Texts a host's generic editor or a typing user may hand over that name no
// finite number.
const char* const nonNumbers[] = {"nan",   "NaN",    "-nan", " nan", "inf", "-inf", "+inf", "Infinity",
                                  "1e999", "-1e999", "",     "   ",  "abc", "dB",   "-",    "."};

// Reading stops at the first character that cannot continue the number, so "7,5" gives 7 and
// "12abc" gives 12. Too small a number is still finite: "1e-999" becomes 0, while "1e999"
// overflows and is among the refused texts.
TEST(FiniteNumber, IsTheNumberATextBeginsWithWhenThatIsFinite)
{
    const std::pair<const char*, double> numbers[] = {
        {"0", 0.0},      {"-6", -6.0},        {"+6", 6.0},        {"  -24.5 dB", -24.5},
        {".5", 0.5},     {"-.25", -0.25},     {"12abc", 12.0},    {"1e3", 1000.0},
        {"1e-999", 0.0}, {"5000 Hz", 5000.0}, {"1e308", 1.0e308}, {"7,5", 7.0}};
    for (const auto& [text, value] : numbers)
    {
        const auto read = zu::readFiniteNumber(text);
        // Asserted rather than expected, because the next line dereferences the optional.
        ASSERT_TRUE(read.has_value()) << '"' << text << '"';
        EXPECT_DOUBLE_EQ(*read, value) << '"' << text << '"';
    }
    // The result must be empty and not 0, or a caller could not tell "abc" from "0".
    for (const auto* text : nonNumbers)
        EXPECT_FALSE(zu::readFiniteNumber(text).has_value()) << '"' << text << '"';
}

// A processor with a store of the parameter kinds the family uses: a plain
// float, a float with named values, a bool with texts of its own, a bool with
// the framework's texts, and a float with a text reading of its own.
class Store final : public zu::testing::StoreOnlyProcessor
{
public:
    // The saved-block test writes this name by hand as its XML root tag. Change both together, or
    // that test might pass without its values ever being read.
    Store() : StoreOnlyProcessor("zqStoreParams", makeLayout()) {}

    // `id` must be one from makeLayout(): getParameter() returns null for an unknown id, and the
    // result is dereferenced unchecked.
    juce::RangedAudioParameter& parameter(const char* id) { return *parameters.getParameter(id); }

private:
    // Static because it runs as an argument of the base constructor, before there is an object to
    // call it on.
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        using Range = juce::NormalisableRange<float>;
        using FloatAttributes = juce::AudioParameterFloatAttributes;
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add(zu::makeFloatParameter({"threshold", 1}, "Threshold", Range(-60.0f, 0.0f, 0.1f), -30.0f,
                                          FloatAttributes().withLabel("dB")));
        layout.add(zu::makeFloatParameter(
            {"method", 1}, "Method", Range(0.0f, 3.0f, 1.0f), 3.0f,
            FloatAttributes().withStringFromValueFunction(
                [](float v, int) {
                    // The value serves as an index, so it must lie from 0 to 3, which the range
                    // with its step of 1 ensures; the default 3 is "Binaural". Converting a NaN to
                    // int would be undefined.
                    return juce::StringArray{"Stereo", "UHJ (IIR)", "UHJ (FIR)", "Binaural"}[(int)v];
                })));
        // Only the way from value to text is given. Reading "Inverted" back as 1 is left to the
        // parameter, which has to find the value from the text it shows.
        layout.add(zu::makeBoolParameter({"flip", 1}, "Flip", false,
                                         juce::AudioParameterBoolAttributes().withStringFromValueFunction(
                                             [](bool v, int) { return v ? "Inverted" : "Standard"; })));
        layout.add(zu::makeBoolParameter({"monitor", 1}, "Monitor", false));
        // This reading turns everything but the exact "Bypass" into 0, so "bypass" in small
        // letters means active.
        layout.add(zu::makeFloatParameter(
            {"bypass", 1}, "Bypass", Range(0.0f, 1.0f, 1.0f), 0.0f,
            FloatAttributes()
                .withStringFromValueFunction([](float v, int) { return v < 0.5f ? "Active" : "Bypass"; })
                .withValueFromStringFunction([](const juce::String& t)
                                             { return t == "Bypass" ? 1.0f : 0.0f; })));
        return layout;
    }
};

// Keep in step with makeLayout(): a parameter not listed here is left out of the loops over all
// ids.
const char* const allIds[] = {"threshold", "method", "flip", "monitor", "bypass"};

TEST(FiniteParameter, ANonFiniteNormalisedValueLeavesTheParameterAndTheRawValueAsTheyWere)
{
    Store store;
    // These values differ from the defaults of -30, 3 and off, so a parameter that fell back to
    // its default would be noticed too.
    setPlainValue(store.parameters, "threshold", -12.0f);
    setPlainValue(store.parameters, "method", 1.0f);
    setPlainValue(store.parameters, "flip", 1.0f);

    for (const auto* id : allIds)
    {
        auto& parameter = store.parameter(id);
        // The two readings are on different scales: a threshold of -12 dB is 0.8 normalised, (-12
        // + 60) / 60, while the raw value is -12. Both have to survive.
        const float before = parameter.getValue();
        const float raw = plainValue(store.parameters, id);
        for (const float value : {nan, inf, -inf})
        {
            zu::testing::AllocationGuard guard; // hosts send values on the audio thread
            // Tries both entries: setValueNotifyingHost() calls setValue() and also informs the
            // listeners, which is how a bad value could spread further.
            parameter.setValueNotifyingHost(value);
            parameter.setValue(value);
            EXPECT_EQ(guard.allocations(), 0u) << id;
            EXPECT_EQ(parameter.getValue(), before) << id << " given " << value;
            EXPECT_EQ(plainValue(store.parameters, id), raw) << id << " given " << value;
        }
        // A parameter that refused everything would pass the loop above. Threshold, method and
        // flip stand above 0 at this point, so they must visibly move.
        parameter.setValueNotifyingHost(0.0f);
        EXPECT_EQ(parameter.getValue(), 0.0f) << id << ": finite values are still taken";
    }
}

TEST(FiniteParameter, ATextThatIsNoFiniteNumberNorAValueTextGivesTheCurrentValueBack)
{
    Store store;
    setPlainValue(store.parameters, "threshold", -12.0f);
    setPlainValue(store.parameters, "method", 1.0f);
    setPlainValue(store.parameters, "flip", 1.0f);
    // At 1 the current value can be told from the 0 that the parameter's own reading would make of
    // "abc".
    setPlainValue(store.parameters, "bypass", 1.0f);

    for (const auto* id : allIds)
        for (const auto* text : nonNumbers)
        {
            auto& parameter = store.parameter(id);
            // getValueForText() only translates and sets nothing, so the parameter keeps its
            // starting value through all the texts.
            EXPECT_EQ(parameter.getValueForText(text), parameter.getValue())
                << id << " given \"" << text << '"';
        }
}

TEST(FiniteParameter, NumbersAreReadAsTheFrameworkReadsThemAndValueTextsAsTheirValues)
{
    struct Reading
    {
        const char* id;
        float from; // the value before the text
        const char* text;
        float expected;
    };
    // In each row `expected` differs from `from`, so a parameter that merely gave its current
    // value back would fail. Value texts match whatever their case and outer spaces, as in "  uhj
    // (iir) ", unless the parameter has a reading of its own.
    const Reading readings[] = {
        {"threshold", -30.0f, "-6", -6.0f},
        {"threshold", -30.0f, " -24.5 dB", -24.5f},
        {"threshold", -30.0f, "-75", -60.0f}, // limited to the range
        {"threshold", -30.0f, "1e-999", 0.0f},
        {"method", 0.0f, "2", 2.0f},
        {"method", 0.0f, "Binaural", 3.0f},
        {"method", 0.0f, "  uhj (iir) ", 1.0f},
        {"method", 1.0f, "Stereo", 0.0f},
        {"flip", 0.0f, "Inverted", 1.0f},
        {"flip", 0.0f, "1", 1.0f},
        {"flip", 1.0f, "standard", 0.0f},
        {"monitor", 0.0f, "On", 1.0f},
        {"monitor", 1.0f, "off", 0.0f},
        // A reading of its own decides for its value texts: "Bypass" exactly.
        {"bypass", 0.0f, "Bypass", 1.0f},
        {"bypass", 1.0f, "bypass", 0.0f},
        {"bypass", 1.0f, "Active", 0.0f},
    };

    Store store;
    for (const auto& r : readings)
    {
        setPlainValue(store.parameters, r.id, r.from);
        auto& parameter = store.parameter(r.id);
        // The text gives a normalised value, which is turned back into a plain one: "-6" becomes
        // 0.9 and then -6 dB. The detour rounds, hence the comparison with a tolerance.
        EXPECT_FLOAT_EQ(parameter.convertFrom0to1(parameter.getValueForText(r.text)), r.expected)
            << r.id << " given \"" << r.text << '"';
    }
}

TEST(FiniteParameter, ShowsAHostWhatTheFrameworksParameterShows)
{
    Store store;
    // Built with the same arguments as "threshold" in makeLayout(), as is `monitor` below; a
    // change to one side needs the same change here.
    juce::AudioParameterFloat threshold({"threshold", 1}, "Threshold",
                                        juce::NormalisableRange<float>(-60.0f, 0.0f, 0.1f), -30.0f,
                                        juce::AudioParameterFloatAttributes().withLabel("dB"));
    juce::AudioParameterBool monitor({"monitor", 1}, "Monitor", false);

    const std::pair<juce::RangedAudioParameter*, juce::RangedAudioParameter*> pairs[] = {
        {&store.parameter("threshold"), &threshold}, {&store.parameter("monitor"), &monitor}};
    for (auto [ours, theirs] : pairs)
    {
        SCOPED_TRACE(theirs->paramID);
        EXPECT_EQ(ours->paramID, theirs->paramID);
        EXPECT_EQ(ours->getVersionHint(), theirs->getVersionHint());
        // The limit of 100 characters is longer than either name, so nothing is cut off.
        EXPECT_EQ(ours->getName(100), theirs->getName(100));
        EXPECT_EQ(ours->getLabel(), theirs->getLabel());
        EXPECT_EQ(ours->getNumSteps(), theirs->getNumSteps());
        EXPECT_EQ(ours->isDiscrete(), theirs->isDiscrete());
        EXPECT_EQ(ours->isBoolean(), theirs->isBoolean());
        EXPECT_EQ(ours->isAutomatable(), theirs->isAutomatable());
        EXPECT_EQ(ours->getDefaultValue(), theirs->getDefaultValue());
        EXPECT_EQ(ours->getValue(), theirs->getValue());
        EXPECT_EQ(ours->getAllValueStrings(), theirs->getAllValueStrings());
        // Besides both ends, 0.3 tests a value in between: -42 dB for the threshold, and for the
        // bool a value that has to be rounded to off.
        for (const float v : {0.0f, 0.3f, 1.0f})
            EXPECT_EQ(ours->getText(v, 0), theirs->getText(v, 0));
        EXPECT_EQ(ours->getNormalisableRange().start, theirs->getNormalisableRange().start);
        EXPECT_EQ(ours->getNormalisableRange().end, theirs->getNormalisableRange().end);
        EXPECT_EQ(ours->getNormalisableRange().interval, theirs->getNormalisableRange().interval);
    }
}

TEST(FiniteParameter, NonFiniteValuesInASavedBlockLeaveTheParametersAsTheyWere)
{
    Store store;
    setPlainValue(store.parameters, "threshold", -12.0f);
    setPlainValue(store.parameters, "flip", 1.0f);
    setPlainValue(store.parameters, "method", 1.0f);

    // Has the shape in which the store saves itself: a root named after the state type, with a
    // PARAM child holding id and value for each parameter.
    juce::XmlElement xml("zqStoreParams");
    for (const auto& [id, value] : {std::pair{"threshold", "nan"}, {"flip", "-nan"}, {"method", "NaN"}})
    {
        auto* child = xml.createNewChildElement("PARAM");
        child->setAttribute("id", id);
        child->setAttribute("value", value);
    }
    juce::MemoryBlock block;
    // Wraps the XML in the framework's binary header, the form in which a host hands a state back.
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    store.setStateInformation(block.getData(), (int)block.getSize());

    // None of these is a default, so resetting the parameters would fail here just as loading the
    // NaN would.
    EXPECT_FLOAT_EQ(plainValue(store.parameters, "threshold"), -12.0f);
    EXPECT_FLOAT_EQ(plainValue(store.parameters, "flip"), 1.0f);
    EXPECT_FLOAT_EQ(plainValue(store.parameters, "method"), 1.0f);
}

} // namespace
