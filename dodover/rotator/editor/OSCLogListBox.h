#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_osc/juce_osc.h>

namespace zu::rotator
{

/** The log lines of one OSC message: "- osc message, address = '<address>',
    <n> argument(s)", then per argument four spaces, "- ", the type name
    padded to 12 characters and the value (float32, int32, string, blob as
    UTF-8 text; "(unknown)" with no value for other types). */
juce::StringArray oscLogLines(const juce::OSCMessage& message);

/** The editor's OSC message log: a list box that is its own model, white
    lines on the list's background, the newest scrolled into view. Keeps the
    newest `maxLines` lines, so a sender that never stops cannot make it grow
    without end. Changes are shown asynchronously. Message thread only. */
class OSCLogListBox : public juce::ListBox, private juce::ListBoxModel, private juce::AsyncUpdater
{
public:
    static constexpr int maxLines = 10000;

    OSCLogListBox();
    ~OSCLogListBox() override;

    void addOSCMessage(const juce::OSCMessage& message);
    void clear();

    int getNumRows() override;
    const juce::String& getLine(int row) const { return lines.getReference(row); }

private:
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void handleAsyncUpdate() override;

    juce::StringArray lines;
    // Monospaced, so the padded type names line the values up.
    juce::Font lineFont{juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::plain};
};

} // namespace zu::rotator
