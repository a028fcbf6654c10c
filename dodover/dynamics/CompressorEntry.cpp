/*
 * Hands JUCE's plug-in wrapper a new compressor processor, which the wrapper then owns.
 */
#include "dynamics/AmbiCompAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new zu::dynamics::AmbiCompAudioProcessor();
}
