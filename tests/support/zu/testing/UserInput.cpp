#include "zu/testing/UserInput.h"

#include "zu/testing/Rendering.h"

namespace zu::testing
{
namespace
{

// Further apart than the framework's double-click interval.
constexpr int pauseBetweenClicksMs = 1000;

} // namespace

// The clock starts at the present but then moves only by fixed steps, so click timing does not
// depend on how fast a test runs.
UserInput::UserInput(juce::Component& componentOnScreen)
    : component(componentOnScreen), time(juce::Time::currentTimeMillis())
{
    jassert(component.getPeer() != nullptr);
}

juce::ComponentPeer& UserInput::peer() const
{
    auto* p = component.getPeer();
    jassert(p != nullptr);
    return *p;
}

void UserInput::send(juce::Point<float> position, juce::ModifierKeys buttonsAndKeys)
{
    deliver(position, buttonsAndKeys);
    dispatchPendingMessages();
}

void UserInput::deliver(juce::Point<float> position, juce::ModifierKeys buttonsAndKeys)
{
    auto& window = peer().getComponent();
    const auto inPeer = window.getLocalPoint(&component, position);
    // The framework asks the windowing system where the pointer is (whether
    // a button is over itself, say), so the real pointer goes there too.
    juce::Desktop::setMousePosition(component.localPointToGlobal(position).roundToInt());
    time += 20;
    juce::ModifierKeys::currentModifiers = buttonsAndKeys;
    peer().handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, inPeer, buttonsAndKeys,
                            juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, time);
}

void UserInput::move(juce::Point<float> position)
{
    send(position, {});
}

void UserInput::press(juce::Point<float> position, juce::ModifierKeys keys)
{
    move(position);
    send(position, keys.withFlags(juce::ModifierKeys::leftButtonModifier));
}

void UserInput::dragTo(juce::Point<float> position, juce::ModifierKeys keys)
{
    send(position, keys.withFlags(juce::ModifierKeys::leftButtonModifier));
}

void UserInput::release(juce::Point<float> position, juce::ModifierKeys keys)
{
    send(position, keys.withoutMouseButtons());
}

void UserInput::drag(juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys keys, int steps)
{
    press(from, keys);
    // Starts at 1 because the press was already at the start: from 0 to 100 in 10 steps gives 10,
    // 20 and so on up to 100.
    for (int i = 1; i <= steps; ++i)
        dragTo(from + (to - from) * ((float)i / (float)steps), keys);
    release(to, keys);
}

void UserInput::click(juce::Point<float> position, juce::ModifierKeys keys)
{
    time += pauseBetweenClicksMs;
    press(position, keys);
    release(position, keys);
}

void UserInput::rightClick(juce::Point<float> position)
{
    time += pauseBetweenClicksMs;
    move(position);
    // Press and release as one quick click, no message handled between them:
    // a menu the press opens takes a release it sees more than 250 ms after
    // opening as the end of a press-drag-release (choosing the item under the
    // pointer, or closing), and painting the new menu first can take that
    // long when allocation is slow.
    deliver(position, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
    deliver(position, {});
    dispatchPendingMessages();
}

void UserInput::doubleClick(juce::Point<float> position)
{
    // One pause parts this from earlier clicks; the second press then follows the first by three
    // events of 20 ms, 60 ms in all.
    time += pauseBetweenClicksMs;
    press(position);
    release(position);
    press(position);
    release(position);
}

void UserInput::type(const juce::String& text, int finalKey)
{
    for (auto character : text)
        key(juce::KeyPress((int)character, {}, character));
    if (finalKey != 0)
        key(juce::KeyPress(finalKey));
}

void UserInput::key(const juce::KeyPress& keyPress)
{
    peer().handleKeyPress(keyPress);
    dispatchPendingMessages();
}

juce::Point<float> centreIn(const juce::Component& onScreen, const juce::Component& child)
{
    return onScreen.getLocalPoint(&child, child.getLocalBounds().getCentre().toFloat());
}

} // namespace zu::testing
