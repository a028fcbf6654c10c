/*
 * Creates the delay processor for the plugin host, which owns it.
 */
#include "delay/AmbiDelayAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new zu::delay::AmbiDelayAudioProcessor();
}
