#pragma once

#include "zu/Angles.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zu
{

/** A slider whose direction is reversed: its smallest value sits where a
    normal slider has its largest. Typed values are read as angles in degrees
    and wrapped into [-180, 180), before an attached parameter sees them; a
    text that is no finite number ("nan", "inf", "") leaves the value. Range, interval, skew and the
   attached parameter are the framework slider's; only the mapping between positions and values is mirrored,
   so dragging and drawing follow it. Message thread. */
class Slider_reverse : public juce::Slider
{
public:
    using juce::Slider::Slider;
    ~Slider_reverse() override = default;

    double getValueFromText(const juce::String& text) override;
    double proportionOfLengthToValue(double proportion) override;
    double valueToProportionOfLength(double value) override;
};

/** The degree sign that angle texts end in. */
inline const juce::String degreeSign{juce::CharPointer_UTF8("\xc2\xb0")};

/** Makes `dial` an angle dial: a knob turning one full circle from six
    o'clock, filled from its centre, the value in degrees in a text box
    below. */
void styleAsAngleDial(Slider_reverse& dial, int textBoxWidth, int textBoxHeight);

} // namespace zu
