#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zu::equaliser
{

/** A slider whose text shows one decimal place, whatever finer step its
    range has, followed by its suffix; values that would read 0.0 or -0.0
    read 0. Sliders with a whole-number step show whole numbers. */
class Slider_1dp : public juce::Slider
{
public:
    using juce::Slider::Slider;

    juce::String getTextFromValue(double value) override;
};

} // namespace zu::equaliser
