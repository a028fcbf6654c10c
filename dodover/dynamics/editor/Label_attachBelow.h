#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zu::dynamics
{

/** A caption that, while attached to a component (attachToComponent),
    sits 5 pixels under it at its width instead of above it. Unattached it
    is a plain label. Message thread only. */
class Label_attachBelow : public juce::Label
{
public:
    using juce::Label::Label;

    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;
};

} // namespace zu::dynamics
