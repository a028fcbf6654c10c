/*
 * Turns OSC messages into text lines and shows them in a list that serves as its own model. Adding
 * and clearing change the lines at once, while the list is refreshed later in handleAsyncUpdate,
 * so a burst of messages can share one refresh.
 */
#include "rotator/editor/OSCLogListBox.h"

namespace zu::rotator
{

namespace
{
juce::String argumentLine(const juce::OSCArgument& argument)
{
    const auto line = [](const char* type, const juce::String& value)
    { return "    - " + juce::String(type).paddedRight(' ', 12) + value; };

    if (argument.isFloat32())
        return line("float32", juce::String(argument.getFloat32()));
    if (argument.isInt32())
        return line("int32", juce::String(argument.getInt32()));
    if (argument.isString())
        return line("string", argument.getString());
    if (argument.isBlob())
    {
        const auto& blob = argument.getBlob();
        return line("blob",
                    juce::String::fromUTF8(static_cast<const char*>(blob.getData()), (int)blob.getSize()));
    }
    return line("(unknown)", {});
}
} // namespace

juce::StringArray oscLogLines(const juce::OSCMessage& message)
{
    juce::StringArray result;
    result.add("- osc message, address = '" + message.getAddressPattern().toString() + "', " +
               juce::String(message.size()) + " argument(s)");
    for (const auto& argument : message)
        result.add(argumentLine(argument));
    return result;
}

OSCLogListBox::OSCLogListBox()
{
    setModel(this);
}

OSCLogListBox::~OSCLogListBox()
{
    // No pending update may reach a half-destroyed list, and the list box base, destroyed after
    // the model base, must not keep a pointer to it.
    cancelPendingUpdate();
    setModel(nullptr);
}

void OSCLogListBox::addOSCMessage(const juce::OSCMessage& message)
{
    lines.addArray(oscLogLines(message));
    // Drops the oldest lines: 10003 lines lose the first 3.
    if (const int excess = lines.size() - maxLines; excess > 0)
        lines.removeRange(0, excess);
    triggerAsyncUpdate();
}

void OSCLogListBox::clear()
{
    lines.clear();
    triggerAsyncUpdate();
}

int OSCLogListBox::getNumRows()
{
    return lines.size();
}

void OSCLogListBox::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool)
{
    // Until the refresh has run, the list may still ask for rows that are gone.
    if (!juce::isPositiveAndBelow(row, lines.size()))
        return;
    g.setColour(juce::Colours::white);
    g.setFont(lineFont);
    g.drawText(lines[row], juce::Rectangle<int>(width, height).reduced(4, 0),
               juce::Justification::centredLeft, true);
}

void OSCLogListBox::handleAsyncUpdate()
{
    // Takes in the new row count before the scroll needs it. The repaint is needed when a full log
    // keeps its count but its lines have moved up.
    updateContent();
    if (lines.size() > 0)
        scrollToEnsureRowIsOnscreen(lines.size() - 1);
    repaint();
}

} // namespace zu::rotator
