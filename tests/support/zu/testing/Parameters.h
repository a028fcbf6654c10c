#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zu::testing
{

/** Sets a parameter to a value in its own units as a host would: normalised,
    notifying the listeners (attachments, the processor's store). */
void setPlainValue(juce::AudioProcessorValueTreeState& parameters, const juce::String& id, float value);

/** A parameter's value in its own units, as the audio thread reads it. */
float plainValue(juce::AudioProcessorValueTreeState& parameters, const juce::String& id);

} // namespace zu::testing
