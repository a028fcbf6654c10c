#include "equaliser/editor/Slider_1dp.h"

namespace zu::equaliser
{

juce::String Slider_1dp::getTextFromValue(double value)
{
    // Below half the last digit one decimal would read "0.0" or "-0.0".
    if (getNumDecimalPlacesToDisplay() > 0 && std::abs(value) >= 0.05)
        return juce::String(value, 1) + getTextValueSuffix();
    return juce::String(juce::roundToInt(value)) + getTextValueSuffix();
}

} // namespace zu::equaliser
