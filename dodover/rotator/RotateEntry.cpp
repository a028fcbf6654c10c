/*
 * Creates the plugin's processor when JUCE's wrapper asks for one.
 */
#include "rotator/AmbiRotateAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new zu::rotator::AmbiRotateAudioProcessor();
}
