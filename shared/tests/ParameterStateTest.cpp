/*
 * Checks how a parameter store is saved and restored: the block has the framework's format, a
 * round trip brings values and root properties back, and foreign or damaged blocks are refused
 * without a change. StoreOnly makes a store under a chosen state type, savedState() takes its
 * block, and zu::restoreParameterState() loads one. A block is a four-byte marker, a four-byte
 * text length, the XML text and a zero byte, and the damaged blocks are made by altering or
 * cutting these parts.
 */
#include "zu/ParameterState.h"
#include "zu/testing/Parameters.h"
#include "zu/testing/StoreOnlyProcessor.h"

#include <gtest/gtest.h>

namespace
{

using zu::testing::plainValue;
using zu::testing::setPlainValue;

// A processor with nothing but a parameter store of a given state type.
class StoreOnly final : public zu::testing::StoreOnlyProcessor
{
public:
    // The state type becomes the root tag of the saved XML. Parameter ids are the same for every
    // StoreOnly, so the tag is what tells a gate's block from a compressor's.
    explicit StoreOnly(const juce::Identifier& stateType) : StoreOnlyProcessor(stateType, makeLayout()) {}

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add(std::make_unique<juce::AudioParameterFloat>(juce::ParameterID{"threshold", 1}, "Threshold",
                                                               juce::NormalisableRange<float>(-60.0f, 0.0f),
                                                               -20.0f));
        layout.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{"flip", 1}, "Flip", false));
        return layout;
    }
};

juce::MemoryBlock savedState(StoreOnly& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

// Works byte by byte, so the result depends on neither the machine's byte order nor alignment: 2C
// 01 00 00 gives 300. The caller makes sure that four bytes exist from `offset` on.
std::uint32_t littleEndianWord(const juce::MemoryBlock& block, size_t offset)
{
    const auto* bytes = static_cast<const std::uint8_t*>(block.getData()) + offset;
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return (std::uint32_t)bytes[0] | ((std::uint32_t)bytes[1] << 8) | ((std::uint32_t)bytes[2] << 16) |
           ((std::uint32_t)bytes[3] << 24);
}

TEST(SavedState, IsTheFrameworksXmlBlockOfTheStore)
{
    StoreOnly gate("zqGateParams");
    setPlainValue(gate.parameters, "threshold", -31.5f);
    const auto block = savedState(gate);

    // Eight bytes of header and the final zero make 9, so a larger block holds at least some text.
    // The reads below rely on this.
    ASSERT_GT(block.getSize(), 9u);
    EXPECT_EQ(std::memcmp(block.getData(), "VC2!", 4), 0);
    const auto textBytes = littleEndianWord(block, 4);
    EXPECT_EQ(textBytes + 9, block.getSize()) << "header, text and one zero byte";
    EXPECT_EQ(static_cast<const char*>(block.getData())[block.getSize() - 1], 0);

    const juce::String text =
        juce::String::fromUTF8(static_cast<const char*>(block.getData()) + 8, (int)textBytes);
    EXPECT_FALSE(text.containsChar('\n')) << "one line";
    const auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("zqGateParams"));

    int params = 0;
    for (auto* child : xml->getChildWithTagNameIterator("PARAM"))
    {
        ++params;
        if (child->getStringAttribute("id") == "threshold")
        {
            EXPECT_FLOAT_EQ((float)child->getDoubleAttribute("value"), -31.5f);
        }
    }
    // The untouched "flip" is saved as well, not just the value that was changed.
    EXPECT_EQ(params, 2);
}

TEST(SavedState, RoundTripRestoresEveryValueAndRootProperty)
{
    StoreOnly gate("zqGateParams");
    setPlainValue(gate.parameters, "threshold", -12.25f);
    setPlainValue(gate.parameters, "flip", 1.0f);
    // This is a property of the state tree and not a parameter, so it travels as an attribute of
    // the XML root.
    gate.parameters.state.setProperty("oscPortNumber", 9123, nullptr);
    const auto block = savedState(gate);

    StoreOnly restored("zqGateParams");
    EXPECT_TRUE(zu::restoreParameterState(restored.parameters, block.getData(), (int)block.getSize()));
    EXPECT_FLOAT_EQ(plainValue(restored.parameters, "threshold"), -12.25f);
    EXPECT_FLOAT_EQ(plainValue(restored.parameters, "flip"), 1.0f);
    // The new store never had this property, so it must come from the block. XML holds it as text,
    // hence the conversion to int.
    EXPECT_EQ((int)restored.parameters.state.getProperty("oscPortNumber"), 9123);
}

TEST(SavedState, BlocksThatAreNotOursLeaveTheStateUntouched)
{
    StoreOnly gate("zqGateParams");
    // Differs from the compressor's -5, so a gate block taken by mistake would show up as -40.
    setPlainValue(gate.parameters, "threshold", -40.0f);
    const auto gateBlock = savedState(gate);

    StoreOnly compressor("zqCompressorParams");
    setPlainValue(compressor.parameters, "threshold", -5.0f);
    const auto good = savedState(compressor);

    // Overwrites only the length field, bytes 4 to 7 with the lowest first, and leaves the text
    // alone. 0x80000010 is stored as 10 00 00 80 and is negative when read as a signed int.
    auto withLength = [&](std::uint32_t length)
    {
        juce::MemoryBlock block(good);
        for (int i = 0; i < 4; ++i)
            static_cast<std::uint8_t*>(block.getData())[4 + i] = (std::uint8_t)(length >> (8 * i));
        return block;
    };
    auto withHeader = [&](const char* header)
    {
        // Works on a copy, so `good` stays whole for the other cases. `header` must have at least
        // four characters, as that many are copied.
        juce::MemoryBlock block(good);
        std::memcpy(block.getData(), header, 4);
        return block;
    };
    juce::MemoryBlock unparsable;
    {
        // Marker and length are correct in this block, so only parsing the broken text can reveal
        // the damage.
        const juce::String text = "<zqCompressorParams><PARAM id=";
        // The stream may enlarge the block beyond what is written and trims it when destroyed, so
        // the inner scope has to end before the block is used.
        juce::MemoryOutputStream out(unparsable, false);
        out.write("VC2!", 4);
        out.writeInt(text.getNumBytesAsUTF8());
        out << text;
        out.writeByte(0);
    }

    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases{
        {"another plug-in's state", gateBlock},
        {"eight bytes", juce::MemoryBlock(good.getData(), 8)},
        {"four bytes", juce::MemoryBlock(good.getData(), 4)},
        {"no VC2! header", withHeader("XXXX")},
        {"length 0", withLength(0)},
        {"length with top bit set", withLength(0x80000010u)},
        {"unparsable XML", unparsable},
    };

    for (const auto& [name, block] : cases)
    {
        EXPECT_FALSE(zu::restoreParameterState(compressor.parameters, block.getData(), (int)block.getSize()))
            << name;
        EXPECT_FLOAT_EQ(plainValue(compressor.parameters, "threshold"), -5.0f) << name;
    }
    EXPECT_FALSE(zu::restoreParameterState(compressor.parameters, nullptr, 0));
}

} // namespace
