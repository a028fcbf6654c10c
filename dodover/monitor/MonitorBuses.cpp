/*
 * Defines the monitor's default buses, decides which layouts a host may choose instead, and counts
 * the input channels that carry the ambisonic signal.
 */
#include "monitor/MonitorBuses.h"
#include "zu/Acn.h"

namespace zu::monitor
{
namespace
{

constexpr int inputOrder = 7;
constexpr int inputChannels = channelsForOrder(inputOrder);

} // namespace

BusesProperties makeMonitorBuses()
{
    return BusesProperties()
        .withInput("7th Order input", juce::AudioChannelSet::ambisonic(inputOrder), true)
        .withOutput("Stereo Output", juce::AudioChannelSet::stereo(), true);
}

bool isMonitorLayoutSupported(const juce::AudioProcessor::BusesLayout& layout)
{
    if (layout.getChannelSet(false, 0) != juce::AudioChannelSet::stereo())
        return false;

    // Compares whole channel sets, not counts: 16 discrete channels are refused although order 3
    // also has 16.
    const auto input = layout.getChannelSet(true, 0);
    for (int order = 1; order <= inputOrder; ++order)
        if (input == juce::AudioChannelSet::ambisonic(order))
            return true;
    return false;
}

int ambisonicInputChannels(const juce::AudioProcessor::BusesLayout& layout)
{
    // An order 3 input gives 16; the cap is order 7's 64.
    return juce::jmin(layout.getNumChannels(true, 0), inputChannels);
}

} // namespace zu::monitor
