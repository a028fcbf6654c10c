#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zu::testing
{

/** Mouse and keys as the windowing system hands them to the framework:
    through the window's peer, so that the framework's own hit-testing,
    capture, dragging, double-click timing, focus and key dispatch run, as
    for a user. The component must be on the desktop (a DesktopWindow, or an
    editor inside one); positions are in the component's own coordinates.
    The real pointer is moved along, since the framework reads it too; test
    programs that use this are declared with USER_INPUT, which gives each
    test a display of its own. Message thread. */
class UserInput
{
public:
    explicit UserInput(juce::Component& componentOnScreen);

    void move(juce::Point<float> position);
    void press(juce::Point<float> position, juce::ModifierKeys keys = {});
    void dragTo(juce::Point<float> position, juce::ModifierKeys keys = {});
    void release(juce::Point<float> position, juce::ModifierKeys keys = {});

    /** A press, a drag in `steps` moves and a release. */
    void drag(juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys keys = {}, int steps = 10);
    void click(juce::Point<float> position, juce::ModifierKeys keys = {});
    void rightClick(juce::Point<float> position);
    void doubleClick(juce::Point<float> position);

    /** Key presses to whatever has the keyboard focus: one per character,
        then `finalKey` (return by default; none when 0). */
    void type(const juce::String& text, int finalKey = juce::KeyPress::returnKey);
    void key(const juce::KeyPress& keyPress);

private:
    void send(juce::Point<float> position, juce::ModifierKeys buttonsAndKeys);
    void deliver(juce::Point<float> position, juce::ModifierKeys buttonsAndKeys);
    juce::ComponentPeer& peer() const;

    juce::Component& component;
    juce::int64 time;
};

/** The centre of `child`, a component anywhere inside `onScreen`, in
    `onScreen`'s coordinates: where UserInput on `onScreen` clicks it. */
juce::Point<float> centreIn(const juce::Component& onScreen, const juce::Component& child);

} // namespace zu::testing
