#include "MonitorBuses.h"

namespace zu::monitor
{
namespace
{

constexpr int inputOrder = 7;
constexpr int inputChannels = (inputOrder + 1) * (inputOrder + 1);
constexpr int splitBusChannels = 16;

} // namespace

BusesProperties makeMonitorBuses(const HostEnvironment& host)
{
    BusesProperties buses;
    if (host.largestFaithfulBusChannels() >= inputChannels)
        buses = buses.withInput("7th Order input", ambisonicChannelSet(inputOrder), true);
    else
        for (int bus = 0; bus < inputChannels / splitBusChannels; ++bus)
            buses = buses.withInput("7th Order input", ambisonicChannelSet(3), true);

    return buses.withOutput("Stereo Output", juce::AudioChannelSet::stereo(), true);
}

bool isMonitorLayoutSupported(const juce::AudioProcessor::BusesLayout& layout, int largestFaithfulBusChannels)
{
    if (layout.getChannelSet(false, 0) != juce::AudioChannelSet::stereo())
        return false;

    const auto input = layout.getChannelSet(true, 0);
    if (input.size() > largestFaithfulBusChannels)
        return false;

    for (int order = 1; order <= inputOrder; ++order)
        if (input == ambisonicChannelSet(order))
            return true;
    return false;
}

int ambisonicInputChannels(const juce::AudioProcessor::BusesLayout& layout)
{
    int total = layout.getNumChannels(true, 0);
    for (int bus = 1;
         bus < layout.inputBuses.size() && total % splitBusChannels == 0 && total < inputChannels; ++bus)
    {
        if (layout.getNumChannels(true, bus) != splitBusChannels)
            break;
        total += splitBusChannels;
    }
    return juce::jmin(total, inputChannels);
}

} // namespace zu::monitor
