/*
 * Decides which ambisonic buses a plug-in declares, the highest order it handles and which layouts
 * it accepts. The declared buses and the maximum order both go through usesTenthOrderLayout first
 * and hasAmbisonicBuses second, which keeps the two in agreement. The layout check takes only a
 * Reaper flag and tells the five-bus case by the bus count. Nothing here keeps state between
 * calls.
 */
#include "zu/AmbisonicBuses.h"

#include <array>

namespace zu
{
namespace
{

using WrapperType = juce::AudioProcessor::WrapperType;

// Channels add up to 64 + 16 + 16 + 16 + 9 = 121 = (10 + 1)^2, exactly what order 10 needs. The
// builder and the layout check both read this table.
constexpr std::array<int, 5> tenthOrderBusOrders{7, 3, 3, 3, 2};

bool isVst3Like(WrapperType wrapper)
{
    return wrapper == juce::AudioProcessor::wrapperType_VST3 ||
           wrapper == juce::AudioProcessor::wrapperType_AudioUnit;
}

bool usesTenthOrderLayout(WrapperType wrapper, const HostEnvironment& host)
{
    return isVst3Like(wrapper) && isReaper7OrLater(host);
}

bool hasAmbisonicBuses(WrapperType wrapper)
{
    return isVst3Like(wrapper) || wrapper == juce::AudioProcessor::wrapperType_AAX;
}

} // namespace

bool isReaper7OrLater(const HostEnvironment& host)
{
    return host.isReaper() && hostMajorVersion(host.hostVersionText()) > 6;
}

BusesProperties makeAmbisonicBuses(const HostEnvironment& host)
{
    using Set = juce::AudioChannelSet;
    BusesProperties buses;
    const auto wrapper = host.wrapperType();

    if (usesTenthOrderLayout(wrapper, host))
    {
        // withInput returns a new description, so each result is assigned back; dropping it would
        // lose the bus.
        for (auto order : tenthOrderBusOrders)
            buses = buses.withInput("10th Order Input", Set::ambisonic(order), true);
        for (auto order : tenthOrderBusOrders)
            buses = buses.withOutput("10th Order Output", Set::ambisonic(order), true);
    }
    else if (hasAmbisonicBuses(wrapper))
    {
        buses = buses.withInput("7th Order input", Set::ambisonic(7), true)
                    .withOutput("7th Order output", Set::ambisonic(7), true);
    }

    return buses;
}

int getMaxAmbisonicOrder(WrapperType wrapperType, const HostEnvironment& host)
{
    if (usesTenthOrderLayout(wrapperType, host))
        return 10;
    return hasAmbisonicBuses(wrapperType) ? 7 : 0;
}

bool isAmbisonicLayoutSupported(const juce::AudioProcessor::BusesLayout& layout, bool isReaperHost)
{
    using Set = juce::AudioChannelSet;
    const auto numBuses = static_cast<int>(tenthOrderBusOrders.size());

    // Once the counts match, this branch decides alone: orders 7, 3, 3, 3, 3 are refused although
    // bus 0 would pass the rule below.
    if (isReaperHost && layout.inputBuses.size() == numBuses && layout.outputBuses.size() == numBuses)
    {
        for (int bus = 0; bus < numBuses; ++bus)
        {
            const auto expected = Set::ambisonic(tenthOrderBusOrders[(size_t)bus]);
            if (layout.getChannelSet(false, bus) != expected || layout.getChannelSet(true, bus) != expected)
                return false;
        }
        return true;
    }

    const auto input = layout.getChannelSet(true, 0);
    if (input != layout.getChannelSet(false, 0))
        return false;

    // 64 = (7 + 1)^2, the channel count of order 7 without ambisonic labels.
    if (input == Set::discreteChannels(64))
        return true;

    for (int order = 1; order <= 7; ++order)
        if (input == Set::ambisonic(order))
            return true;

    // Equal sets on both sides still end here when they are disabled or of order 0.
    return false;
}

} // namespace zu
