#include "zu/testing/PopupMenus.h"

#include "zu/testing/Rendering.h"
#include "zu/testing/UserInput.h"

namespace zu::testing
{
namespace
{

// The framework ignores a release within this time of the menu opening.
constexpr int menuOpeningGuardMs = 250;

juce::String titleOf(juce::Component& item)
{
    auto* handler = item.getAccessibilityHandler();
    return handler != nullptr ? handler->getTitle() : juce::String();
}

} // namespace

juce::Component* openPopupMenu()
{
    auto* modal = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal->getNumModalComponents(); ++i)
        if (auto* component = modal->getModalComponent(i);
            component != nullptr && component->isOnDesktop() && component->getNumChildComponents() > 0)
            return component;
    return nullptr;
}

juce::Component* waitForPopupMenu(int timeoutMs)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    for (;;)
    {
        dispatchPendingMessages();
        if (auto* menu = openPopupMenu())
            return menu;
        if (juce::Time::getMillisecondCounter() >= until)
            return nullptr;
        juce::Thread::sleep(5);
    }
}

juce::StringArray menuItemTexts(juce::Component& menu)
{
    juce::StringArray texts;
    for (auto* item : menu.getChildren())
        if (const auto text = titleOf(*item); text.isNotEmpty())
            texts.add(text);
    return texts;
}

bool chooseMenuItem(juce::Component& menu, const juce::String& text)
{
    for (auto* item : menu.getChildren())
    {
        if (titleOf(*item) != text)
            continue;
        // The menu may close itself on any message (its process lost the
        // focus, say): each step goes only to a menu still there.
        const juce::Component::SafePointer<juce::Component> open(&menu);
        const auto stillOpen = [&] { return open != nullptr && open->isOnDesktop(); };
        // The message loop runs meanwhile, as in a host: the menu watches the
        // mouse on its timer and must see the opening click's release early.
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32)menuOpeningGuardMs + 50;
        while (juce::Time::getMillisecondCounter() < until && stillOpen())
        {
            dispatchPendingMessages();
            juce::Thread::sleep(5);
        }
        if (!stillOpen())
            return false;
        const auto centre = menu.getLocalPoint(item, item->getLocalBounds().getCentre()).toFloat();
        UserInput user(menu);
        user.move(centre);
        if (!stillOpen())
            return false;
        user.press(centre);
        // The menu's timer reads the real buttons, which stay up: when it
        // ticks between the press and the release it takes the click then.
        if (!stillOpen())
            return true;
        user.release(centre);
        dispatchPendingMessages();
        return true;
    }
    return false;
}

} // namespace zu::testing
