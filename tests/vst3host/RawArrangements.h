#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace zu::host
{

/** Offers a hosted VST3 module a speaker arrangement for input bus 0 and,
    when `outputToo`, output bus 0, as a host that is not JUCE would (a bit
    mask, one bit a channel), with the other buses as they are. Returns
    whether the module took it; the module's arrangement is put back
    afterwards. Message thread, inactive processor. */
bool offerBusZeroArrangement(juce::AudioPluginInstance& plugin, std::uint64_t arrangement,
                             bool outputToo = true);

/** The lowest n speaker bits: how hosts lay out a wide bus that no named
    arrangement covers. */
std::uint64_t lowestSpeakerBits(int n);

} // namespace zu::host
