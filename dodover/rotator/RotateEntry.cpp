#include "AmbiRotateAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new zu::rotator::AmbiRotateAudioProcessor();
}
