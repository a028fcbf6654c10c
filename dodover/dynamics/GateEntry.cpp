/*
 * Hands JUCE's plug-in wrapper a new gate processor, which the wrapper then owns.
 */
#include "dynamics/AmbiExpandAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new zu::dynamics::AmbiExpandAudioProcessor();
}
