#include "zu/AmbisonicBuses.h"

#include <array>

namespace zu
{
namespace
{

using WrapperType = juce::AudioProcessor::WrapperType;

constexpr std::array<int, 5> tenthOrderBusOrders{7, 3, 3, 3, 2};
constexpr int seventhOrderChannels = 64;

bool isVst3Like(WrapperType wrapper)
{
    return wrapper == juce::AudioProcessor::wrapperType_VST3 ||
           wrapper == juce::AudioProcessor::wrapperType_AudioUnit;
}

int channelsOfOrder(int order) { return (order + 1) * (order + 1); }

// The 10th-order layout needs Reaper 7 and a wrapper that carries its
// 64-channel first bus; otherwise VST3 gets the 7th-order layout.
bool usesTenthOrderLayout(const HostEnvironment& host)
{
    return isReaper7OrLater(host) && host.largestFaithfulBusChannels() >= seventhOrderChannels;
}

bool fitsWrapper(const juce::AudioChannelSet& set, int largestFaithfulBusChannels)
{
    return set.size() <= largestFaithfulBusChannels;
}

} // namespace

juce::AudioChannelSet ambisonicChannelSet(int order)
{
    jassert(order >= 0);
    if (order <= 5)
        return juce::AudioChannelSet::ambisonic(order);
    return juce::AudioChannelSet::discreteChannels(channelsOfOrder(order));
}

bool isReaper7OrLater(const HostEnvironment& host)
{
    return host.isReaper() && hostMajorVersion(host.hostVersionText()) > 6;
}

BusesProperties makeAmbisonicBuses(const HostEnvironment& host)
{
    BusesProperties buses;
    const auto wrapper = host.wrapperType();

    if (wrapper == juce::AudioProcessor::wrapperType_AAX)
    {
        buses = buses.withInput("7th Order input", ambisonicChannelSet(7), true)
                    .withOutput("7th Order output", ambisonicChannelSet(7), true);
    }
    else if (isVst3Like(wrapper) && usesTenthOrderLayout(host))
    {
        for (auto order : tenthOrderBusOrders)
            buses = buses.withInput("10th Order Input", ambisonicChannelSet(order), true);
        for (auto order : tenthOrderBusOrders)
            buses = buses.withOutput("10th Order Output", ambisonicChannelSet(order), true);
    }
    else if (isVst3Like(wrapper))
    {
        for (int i = 0; i < 4; ++i)
            buses = buses.withInput("7th Order input", ambisonicChannelSet(3), true);
        for (int i = 0; i < 4; ++i)
            buses = buses.withOutput("7th Order output", ambisonicChannelSet(3), true);
    }

    return buses;
}

int getMaxAmbisonicOrder(WrapperType wrapperType, const HostEnvironment& host)
{
    if (wrapperType == juce::AudioProcessor::wrapperType_AAX)
        return 7;
    if (isVst3Like(wrapperType))
        return usesTenthOrderLayout(host) ? 10 : 7;
    return 0;
}

bool isAmbisonicLayoutSupported(const juce::AudioProcessor::BusesLayout& layout, bool isReaperHost,
                                int largestFaithfulBusChannels)
{
    const auto numBuses = static_cast<int>(tenthOrderBusOrders.size());

    if (isReaperHost && layout.inputBuses.size() == numBuses && layout.outputBuses.size() == numBuses)
    {
        for (int bus = 0; bus < numBuses; ++bus)
        {
            const auto expected = ambisonicChannelSet(tenthOrderBusOrders[(size_t)bus]);
            if (layout.getChannelSet(false, bus) != expected || layout.getChannelSet(true, bus) != expected)
                return false;
            if (!fitsWrapper(expected, largestFaithfulBusChannels))
                return false;
        }
        return true;
    }

    const auto input = layout.getChannelSet(true, 0);
    if (input != layout.getChannelSet(false, 0) || !fitsWrapper(input, largestFaithfulBusChannels))
        return false;

    if (input == juce::AudioChannelSet::discreteChannels(seventhOrderChannels))
        return true;

    for (int order = 1; order <= 7; ++order)
        if (input == ambisonicChannelSet(order))
            return true;

    return false;
}

} // namespace zu
