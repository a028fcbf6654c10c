/*
 * Builds the layout that a juce::AudioProcessorValueTreeState takes at construction, and writes
 * single values back through that state. Two local helpers fix what their parameters share: floats
 * start at 0, flips start off. Value-to-text lambdas turn stored numbers into wording for display
 * and leave the values themselves unchanged.
 */
#include "rotator/RotatorParameters.h"

#include "zu/FiniteParameter.h"

namespace zu::rotator
{

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using Attributes = juce::AudioParameterFloatAttributes;

// The default is fixed at 0, so minimum and maximum must enclose 0.
void addFloat(Layout& layout, const char* id, const char* name, float minimum, float maximum, float step,
              Attributes attributes = {})
{
    layout.add(makeFloatParameter(juce::ParameterID{id, 0}, name,
                                  juce::NormalisableRange<float>(minimum, maximum, step), 0.0f, attributes));
}

void addFlip(Layout& layout, const char* id, const char* name)
{
    layout.add(makeBoolParameter(juce::ParameterID{id, 0}, name, false,
                                 juce::AudioParameterBoolAttributes().withStringFromValueFunction(
                                     [](bool inverted, int)
                                     { return juce::String(inverted ? "Inverted" : "Standard"); })));
}
} // namespace

Layout createRotatorParameterLayout()
{
    Layout layout;
    // The first std::pair sets the element type that lets the following entries be bare braces.
    for (const auto& [id, name] : {std::pair{"yaw", "Yaw"}, {"pitch", "Pitch"}, {"roll", "Roll"}})
        addFloat(layout, id, name, -180.0f, 180.0f, 0.1f, Attributes().withLabel("deg"));

    // The value is an exponent, matching subBlockCount(): 3 shows "DAW buffer size / 8", and 9
    // shows 512 as the divisor.
    addFloat(layout, "updateRate", "Update Rate", 0.0f, (float)maxUpdateExponent, 1.0f,
             Attributes().withStringFromValueFunction(
                 [](float v, int) { return "DAW buffer size / " + juce::String((int)std::pow(2.0f, v)); }));
    addFloat(layout, "microMovements", "Micro Head Movements Max Size", 0.0f, 10.0f, 1.0f,
             Attributes().withStringFromValueFunction(
                 [](float v, int)
                 { return v == 0.0f ? juce::String("Off") : juce::String((int)v) + " deg"; }));
    // A two-state switch held as a float: the step of 1 leaves only 0 and 1.
    addFloat(layout, "enableConnection", "Enable Tracker Connection", 0.0f, 1.0f, 1.0f,
             Attributes().withStringFromValueFunction(
                 [](float v, int)
                 { return juce::String(v != 0.0f ? "Enable Connection" : "Disable Connection"); }));
    addFloat(layout, "oscConnect", "OSC Connect", 0.0f, 1.0f, 1.0f);

    addFlip(layout, "yawFlip", "Flip Yaw");
    addFlip(layout, "pitchFlip", "Flip Pitch");
    addFlip(layout, "rollFlip", "Flip Roll");
    return layout;
}

// Takes the plain value, not a normalised one: 30 for "yaw" means 30 degrees. An unknown id yields
// an unattached Value, so nothing changes.
void setThroughState(juce::AudioProcessorValueTreeState& parameters, const char* id, float value)
{
    parameters.getParameterAsValue(id).setValue(value);
}

} // namespace zu::rotator
