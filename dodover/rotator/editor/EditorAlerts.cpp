/*
 * Builds a callback that can be kept and called even after the component it was made for has gone.
 */
#include "rotator/editor/EditorAlerts.h"

namespace zu::rotator
{

EditorAlerts asyncAlertWindows(juce::Component& associated)
{
    // The safe pointer turns null when the component is deleted, so a late call shows the alert
    // without a parent instead of using a dangling reference.
    return [safe = juce::Component::SafePointer<juce::Component>(&associated)](const juce::String& title,
                                                                               const juce::String& message)
    {
        auto options = juce::MessageBoxOptions()
                           .withIconType(juce::MessageBoxIconType::NoIcon)
                           .withTitle(title)
                           .withMessage(message)
                           .withButton("OK");
        if (safe != nullptr)
            options = options.withAssociatedComponent(safe.getComponent());
        juce::AlertWindow::showAsync(options, nullptr);
    };
}

} // namespace zu::rotator
