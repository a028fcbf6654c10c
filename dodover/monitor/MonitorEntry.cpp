/*
 * Gives the plugin wrapper a new processor, which the wrapper then owns.
 */
#include "monitor/Rera2zozadeAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new zu::monitor::Rera2zozadeAudioProcessor();
}
