#include "deesser/widgets/Slider_reverse.h"

#include "zu/FiniteNumber.h"

namespace zu
{

double Slider_reverse::getValueFromText(const juce::String& text)
{
    // The slider's own parse, not an attachment's: a parameter's text-to-value
    // would clamp 200 to 180 before the wrap could make it -160. A text that
    // is no finite number leaves the dial where it is.
    auto t = text.trimStart();
    while (t.startsWithChar('+'))
        t = t.substring(1).trimStart();
    const auto degrees = readFiniteNumber(t);
    return degrees ? wrapDegrees(*degrees) : getValue();
}

double Slider_reverse::proportionOfLengthToValue(double proportion)
{
    return juce::Slider::proportionOfLengthToValue(juce::jlimit(0.0, 1.0, 1.0 - proportion));
}

double Slider_reverse::valueToProportionOfLength(double value)
{
    return 1.0 - juce::Slider::valueToProportionOfLength(value);
}

void styleAsAngleDial(Slider_reverse& dial, int textBoxWidth, int textBoxHeight)
{
    dial.setSliderStyle(juce::Slider::Rotary);
    dial.setTextBoxStyle(juce::Slider::TextBoxBelow, false, textBoxWidth, textBoxHeight);
    // With the reversed direction the pointer shows the angle as seen from
    // above, front up, left to the left.
    dial.setRotaryParameters(juce::MathConstants<float>::pi, 3.0f * juce::MathConstants<float>::pi, false);
    dial.getProperties().set("fromCentre", true);
    dial.setTextValueSuffix(degreeSign);
}

} // namespace zu
