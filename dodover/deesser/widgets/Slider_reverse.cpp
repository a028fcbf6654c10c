#include "Slider_reverse.h"

namespace zu
{

double Slider_reverse::getValueFromText(const juce::String& text)
{
    return wrapDegrees(juce::Slider::getValueFromText(text));
}

double Slider_reverse::proportionOfLengthToValue(double proportion)
{
    return juce::Slider::proportionOfLengthToValue(juce::jlimit(0.0, 1.0, 1.0 - proportion));
}

double Slider_reverse::valueToProportionOfLength(double value)
{
    return 1.0 - juce::Slider::valueToProportionOfLength(value);
}

} // namespace zu
