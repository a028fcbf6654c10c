/*
 * Declares the method and gain parameters for the processor's value tree state and supplies the
 * text shown for each method.
 */
#include "monitor/MonitorParameters.h"

#include "zu/FiniteParameter.h"

namespace zu::monitor
{

// The second argument, the longest text wanted, is ignored. A number without a case gives an empty
// string.
juce::String methodToText(float value, int)
{
    switch (methodNumber(value))
    {
    case (int)MonitorMethod::stereo:
        return "Stereo Decode";
    case (int)MonitorMethod::uhjIir:
        return "UHJ Super Stereo (IIR)";
    case (int)MonitorMethod::uhjFir:
        return "UHJ Super Stereo (FIR)";
    case (int)MonitorMethod::binaural:
        return "Binaural";
    default:
        return {};
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout makeMonitorParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The step of 1 snaps values to 0, 1, 2 or 3. Saved states refer to parameters by ID, so
    // renaming "method" would lose the stored setting.
    layout.add(makeFloatParameter(
        juce::ParameterID{"method", 0}, "Conversion Method", juce::NormalisableRange<float>(0.0f, 3.0f, 1.0f),
        3.0f, juce::AudioParameterFloatAttributes().withStringFromValueFunction(methodToText)));
    layout.add(makeFloatParameter(juce::ParameterID{"gain_dB", 0}, "Gain",
                                  juce::NormalisableRange<float>(-60.0f, 24.0f, 0.1f), 0.0f,
                                  juce::AudioParameterFloatAttributes().withLabel("dB")));
    return layout;
}

} // namespace zu::monitor
