/*
 * Gives JUCE's plug-in wrapper a new processor, which the wrapper then owns.
 */
#include "equaliser/ZuzoDeAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new zu::equaliser::ZuzoDeAudioProcessor();
}
