/*
 * Replaces the base label's placement: a move or resize of the attached component sets the
 * caption's width, one-line height and position.
 */
#include "dynamics/editor/Label_attachBelow.h"

namespace zu::dynamics
{

void Label_attachBelow::componentMovedOrResized(juce::Component& component, bool, bool)
{
    const auto labelFont = getLookAndFeel().getLabelFont(*this);
    setSize(component.getWidth(), juce::roundToInt(labelFont.getHeight()));
    setTopLeftPosition(component.getX(), component.getBottom() + 5);
}

} // namespace zu::dynamics
