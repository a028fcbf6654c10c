#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zu::testing
{

/** Sets a parameter to a value in its own units as a host would: normalised,
    notifying the listeners (attachments, the processor's store). The id is
    taken by reference, without a copy, so that allocation-guarded tests may
    call it on the audio thread. */
void setPlainValue(juce::AudioProcessorValueTreeState& parameters, juce::StringRef id, float value);

/** A parameter's value in its own units, as the audio thread reads it. */
float plainValue(juce::AudioProcessorValueTreeState& parameters, juce::StringRef id);

} // namespace zu::testing
