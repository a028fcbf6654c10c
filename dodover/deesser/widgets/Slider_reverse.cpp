#include "Slider_reverse.h"

#include <cmath>

namespace zu
{

double wrapDegrees(double degrees)
{
    auto r = std::fmod(degrees + 180.0, 360.0);
    if (r < 0.0)
        r += 360.0;
    return r - 180.0;
}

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
