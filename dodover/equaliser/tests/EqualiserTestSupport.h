#pragma once

#include "ZuzoDeAudioProcessor.h"

namespace zu::equaliser::test
{

/** Sets a parameter to a plain value as a host would (normalised, notifying). */
inline void setParameter(ZuzoDeAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter(id);
    jassert(parameter != nullptr);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

inline float parameterValue(ZuzoDeAudioProcessor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue(id)->load();
}

} // namespace zu::equaliser::test
