#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zu
{

/** Writes the store's tree into the host's block in the framework's binary
    XML form ("VC2!", a little-endian byte count, the XML text, a zero byte).
    The copy is taken under the store's lock, so any thread may call it. */
void saveParameterState(juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination);

/** Replaces the store's tree with a saved block when the block is the
    framework's XML form and its root tag is the store's state type; anything
    else leaves the state untouched. Returns whether the block was taken. */
bool restoreParameterState(juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes);

} // namespace zu
