/*
 * Gives the plug-in wrapper a new processor, which the caller owns.
 */
#include "deesser/ZUdeesserAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new zu::deesser::ZUdeesserAudioProcessor();
}
