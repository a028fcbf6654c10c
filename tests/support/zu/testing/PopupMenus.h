#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zu::testing
{

/** The framework's pop-up menu open now, or null: an asynchronous menu is
    the modal component on top while it is shown. Message thread. */
juce::Component* openPopupMenu();

/** The framework's pop-up menu once it is open, running the message loop
    until then, as long as `timeoutMs` at the most (null after that): a menu
    opened by a click may show only after messages are handled, and late
    when allocation is slow. Message thread. */
juce::Component* waitForPopupMenu(int timeoutMs = 5000);

/** The texts of an open menu's items, top to bottom. */
juce::StringArray menuItemTexts(juce::Component& menu);

/** Picks the item with this text as a user does, with the mouse through the
    menu window's peer: first waits out the framework's guard against the
    release of the click that opened the menu (250 ms), running the message
    loop meanwhile, then moves onto the item, presses and releases there.
    False when no item has the text, or when the menu closed itself before
    the press. The menu answers through the message loop, as for a user. */
bool chooseMenuItem(juce::Component& menu, const juce::String& text);

} // namespace zu::testing
