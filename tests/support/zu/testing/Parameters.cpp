/*
 * Writes and reads parameters by id in their own units, reporting an unknown id as a test failure
 * instead of dereferencing null.
 */
#include "zu/testing/Parameters.h"

#include <gtest/gtest.h>

namespace zu::testing
{

void setPlainValue(juce::AudioProcessorValueTreeState& parameters, juce::StringRef id, float value)
{
    auto* parameter = parameters.getParameter(id);
    if (parameter == nullptr)
    {
        ADD_FAILURE() << "no parameter " << juce::String(id);
        return;
    }
    // Hosts speak in 0 to 1: on a linear range of 0 to 10, 5 is sent as 0.5.
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

float plainValue(juce::AudioProcessorValueTreeState& parameters, juce::StringRef id)
{
    auto* value = parameters.getRawParameterValue(id);
    if (value == nullptr)
    {
        ADD_FAILURE() << "no parameter " << juce::String(id);
        return 0.0f;
    }
    return value->load();
}

} // namespace zu::testing
