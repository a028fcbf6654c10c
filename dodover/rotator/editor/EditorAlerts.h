#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zu::rotator
{

/** How an editor tells the user something went wrong: a title, a message
    and an "OK" button, without icon. It must return at once, never running
    a modal loop, so that neither the host nor its audio thread waits for
    the user. Tests put a recorder in its place. Message thread. */
using EditorAlerts = std::function<void(const juce::String& title, const juce::String& message)>;

/** The framework's asynchronous alert window, placed over `associated`
    (while it exists) and drawn with the module's default look-and-feel. */
EditorAlerts asyncAlertWindows(juce::Component& associated);

} // namespace zu::rotator
