// The OSC log's line format, for every argument type a sender can use.

#include "rotator/editor/OSCLogListBox.h"

#include <gtest/gtest.h>

namespace
{

using zu::rotator::oscLogLines;
using zu::rotator::OSCLogListBox;

// Each argument line pads the type name to 12 characters before the value: "float32" is 7 long and
// gets 5 spaces, "(unknown)" is 9 and gets 3.
TEST(OscLogLines, AHeaderLineThenOneLinePerArgumentWithTheTypePaddedToTwelve)
{
    juce::OSCMessage message("/head/ypr");
    message.addFloat32(10.0f);
    message.addFloat32(-33.25f);
    message.addInt32(-7);
    message.addString("left");
    const char bytes[] = "blob text";
    // The size leaves out the string's terminating zero, so the blob holds just the nine visible
    // characters and prints as text.
    message.addBlob(juce::MemoryBlock(bytes, sizeof(bytes) - 1));
    // A colour is a valid OSC type that the log has no name for, so its line ends after the
    // padding, with no value.
    message.addColour(juce::OSCColour::fromInt32(0x11223344));

    const juce::StringArray expected{
        "- osc message, address = '/head/ypr', 6 argument(s)",
        "    - float32     10",
        "    - float32     -33.25",
        "    - int32       -7",
        "    - string      left",
        "    - blob        blob text",
        "    - (unknown)   ",
    };
    EXPECT_EQ(oscLogLines(message), expected);
}

TEST(OscLogLines, AMessageWithoutArgumentsIsOneLine)
{
    EXPECT_EQ(oscLogLines(juce::OSCMessage("/ping")),
              juce::StringArray("- osc message, address = '/ping', 0 argument(s)"));
}

TEST(OscLogLines, TheLogKeepsTheNewestLinesInOrderWhenASenderNeverStops)
{
    OSCLogListBox log;
    // This makes maxLines + 200 lines. The oldest 200 belong to messages 0 to 99, so the first
    // line kept is the header of message 100.
    const int messages = OSCLogListBox::maxLines / 2 + 100; // two lines each
    for (int i = 0; i < messages; ++i)
        log.addOSCMessage(juce::OSCMessage("/yaw", (float)i));

    ASSERT_EQ(log.getNumRows(), OSCLogListBox::maxLines);
    EXPECT_EQ(log.getLine(log.getNumRows() - 1), "    - float32     " + juce::String((float)(messages - 1)));
    EXPECT_EQ(log.getLine(0), "- osc message, address = '/yaw', 1 argument(s)");
    EXPECT_EQ(log.getLine(1), "    - float32     " + juce::String(100.0f));

    log.clear();
    EXPECT_EQ(log.getNumRows(), 0);
}

} // namespace
