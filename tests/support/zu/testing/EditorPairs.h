#pragma once

#include "zu/gui/ZuLookAndFeel.h"
#include "zu/testing/Rendering.h"

#include <gtest/gtest.h>

#include <memory>

namespace zu::testing
{

/** True while the family's look-and-feel is the framework's default. */
inline bool defaultIsOurs()
{
    return dynamic_cast<zu::ZuLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()) != nullptr;
}

/** One round of closeEitherOfTwoOpenEditors. */
template <typename Open, typename Check>
void closeOneOfTwoOpenEditors(Open&& open, bool closeTheFirst, Check&& check)
{
    auto first = open();
    auto firstWindow = std::make_unique<DesktopWindow>(*first);
    auto second = open();
    auto secondWindow = std::make_unique<DesktopWindow>(*second);

    (closeTheFirst ? firstWindow : secondWindow).reset();
    (closeTheFirst ? first : second).reset();

    auto& left = closeTheFirst ? second : first;
    auto& leftWindow = closeTheFirst ? secondWindow : firstWindow;
    check(*left, *leftWindow);

    leftWindow.reset();
    left.reset();
}

/** Two editors of one module open at once, each in its own window, as two
    plug-in instances in a host; then the first is closed and `check` gets
    the one left open and its window; last that one closes too. The same
    again with the second closed. `open` makes an editor (a unique_ptr).
    Message thread, with a display. */
template <typename Open, typename Check>
void closeEitherOfTwoOpenEditors(Open&& open, Check&& check)
{
    for (const bool closeTheFirst : {true, false})
    {
        SCOPED_TRACE(closeTheFirst ? "the first closed" : "the second closed");
        closeOneOfTwoOpenEditors(open, closeTheFirst, check);
    }
}

} // namespace zu::testing
