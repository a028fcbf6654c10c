/*
 * Checks which ambisonic buses are offered for a plugin wrapper and host, and which bus layouts
 * are then accepted. The first half feeds a made-up host environment to makeAmbisonicBuses and
 * getMaxAmbisonicOrder and compares both with one table row, so that the buses and the reported
 * order cannot drift apart. The second half passes finished layouts to isAmbisonicLayoutSupported,
 * whose answer depends on the layout and on whether the host is Reaper. Tenth order is spread over
 * five buses because 121 channels do not go into one 64-channel bus.
 */
#include "zu/AmbisonicBuses.h"
#include "zu/Acn.h"

#include <gtest/gtest.h>

namespace
{

using juce::AudioChannelSet;
using juce::AudioProcessor;
using zu::FixedHostEnvironment;

// Builds the environment of one table row. The defaults describe a host that is not Reaper and
// reports no version, so a row names just what differs from that.
FixedHostEnvironment host(AudioProcessor::WrapperType wrapper, bool reaper = false, const char* version = "")
{
    FixedHostEnvironment environment;
    environment.wrapper = wrapper;
    environment.reaper = reaper;
    environment.version = version;
    return environment;
}

// One combination of wrapper and host with the buses expected for it. Input and output sides share
// the list of orders, as they are expected to be the same.
struct BusRow
{
    const char* name;
    FixedHostEnvironment environment;
    std::vector<int> orders; // of every bus, one side
    const char* inputName;
    const char* outputName;
    // The order that all buses carry together, not that of the widest one: {7, 3, 3, 3, 2} belongs
    // to 10. 0 goes with an empty bus list.
    int maxOrder;
};

// Reads the orders back from the channel counts of the default layouts, so a bus of 64 channels
// counts as order 7 whatever kind of channel set it has.
std::vector<int> ordersOf(const juce::Array<zu::BusProperties>& buses)
{
    std::vector<int> orders;
    for (const auto& bus : buses)
        orders.push_back(zu::orderForChannels(bus.defaultLayout.size()));
    return orders;
}

class BusTable : public testing::TestWithParam<BusRow>
{
};

// Comparing whole lists of orders checks the number of buses, their sizes and their sequence at
// once. The names are compared on each bus, since all buses of one side share one name.
TEST_P(BusTable, BuildsTheBusesAndOrderOfItsWrapperAndHost)
{
    const auto& row = GetParam();
    const auto buses = zu::makeAmbisonicBuses(row.environment);

    EXPECT_EQ(ordersOf(buses.inputLayouts), row.orders);
    EXPECT_EQ(ordersOf(buses.outputLayouts), row.orders);
    for (const auto& bus : buses.inputLayouts)
    {
        EXPECT_EQ(bus.busName, row.inputName);
        EXPECT_TRUE(bus.isActivatedByDefault);
    }
    for (const auto& bus : buses.outputLayouts)
        EXPECT_EQ(bus.busName, row.outputName);

    // The orders above come from channel counts alone, and 64 discrete channels would pass there
    // as order 7. Here the channel set itself has to be the ambisonic one.
    for (size_t i = 0; i < row.orders.size(); ++i)
    {
        EXPECT_EQ(buses.inputLayouts[(int)i].defaultLayout, AudioChannelSet::ambisonic(row.orders[i]));
        EXPECT_EQ(buses.outputLayouts[(int)i].defaultLayout, AudioChannelSet::ambisonic(row.orders[i]));
    }

    const int maxOrder = zu::getMaxAmbisonicOrder(row.environment.wrapper, row.environment);
    EXPECT_EQ(maxOrder, row.maxOrder);

    // The buses together have to hold exactly the channels of the reported order: 64 + 16 + 16 +
    // 16 + 9 = 121 = 11 * 11 for order 10.
    int channels = 0;
    for (const auto& bus : buses.inputLayouts)
        channels += bus.defaultLayout.size();
    // Order 0 means no buses here, so the formula, which would give 1 channel, is bypassed.
    EXPECT_EQ(channels, row.maxOrder == 0 ? 0 : (row.maxOrder + 1) * (row.maxOrder + 1));
}

// Five buses need three things together: a VST3 or Audio Unit wrapper, Reaper as the host, and a
// major version of 7. Rows that miss one of them, such as Reaper 6, an empty version text or
// another host with version 7, expect the single 64-channel bus.
INSTANTIATE_TEST_SUITE_P(
    EveryWrapperAndHost, BusTable,
    testing::Values(
        BusRow{"AaxInAnyHost",
               host(AudioProcessor::wrapperType_AAX),
               {7},
               "7th Order input",
               "7th Order output",
               7},
        BusRow{"AaxInReaper7",
               host(AudioProcessor::wrapperType_AAX, true, "7.2.0.0"),
               {7},
               "7th Order input",
               "7th Order output",
               7},
        // One 64-channel bus, not four of 16: hosts that treat later buses as
        // side chains would silence orders 4 to 7.
        BusRow{"Vst3InOtherHost",
               host(AudioProcessor::wrapperType_VST3),
               {7},
               "7th Order input",
               "7th Order output",
               7},
        BusRow{"Vst3InReaper6",
               host(AudioProcessor::wrapperType_VST3, true, "6.83.0.0"),
               {7},
               "7th Order input",
               "7th Order output",
               7},
        BusRow{"Vst3InReaper7",
               host(AudioProcessor::wrapperType_VST3, true, "7.0.0.0"),
               {7, 3, 3, 3, 2},
               "10th Order Input",
               "10th Order Output",
               10},
        BusRow{"Vst3InReaperWithoutVersionResource",
               host(AudioProcessor::wrapperType_VST3, true, ""),
               {7},
               "7th Order input",
               "7th Order output",
               7},
        BusRow{"Vst3InOtherHostClaimingVersion7",
               host(AudioProcessor::wrapperType_VST3, false, "7.0.0.0"),
               {7},
               "7th Order input",
               "7th Order output",
               7},
        BusRow{"AudioUnitInReaper7",
               host(AudioProcessor::wrapperType_AudioUnit, true, "7.1"),
               {7, 3, 3, 3, 2},
               "10th Order Input",
               "10th Order Output",
               10},
        BusRow{"Standalone", host(AudioProcessor::wrapperType_Standalone), {}, "", "", 0},
        BusRow{"Undefined", host(AudioProcessor::wrapperType_Undefined, true, "7.0"), {}, "", "", 0}),
    [](const auto& p) { return std::string(p.param.name); });

// Reading stops at the first character that is not a digit, so "12.3" gives 12 and not 1 or 123.
// Text without a leading digit gives 0, which a check for version 7 or later treats as too old.
TEST(HostMajorVersion, IsTheLeadingRunOfDigits)
{
    EXPECT_EQ(zu::hostMajorVersion("7.0.1.0"), 7);
    EXPECT_EQ(zu::hostMajorVersion("12.3"), 12);
    EXPECT_EQ(zu::hostMajorVersion(""), 0);
    EXPECT_EQ(zu::hostMajorVersion("v7.0"), 0);
}

// The test program is not loaded through a plugin wrapper, so the real host query has to give
// order 0 and an empty version text.
TEST(AmbisonicBuses, RunningModuleOfThisTestIsNoPlugin)
{
    EXPECT_EQ(zu::getMaxAmbisonicOrder(zu::runningHost().wrapperType(), zu::runningHost()), 0);
    EXPECT_EQ(zu::runningHost().hostVersionText(), "");
}

//==============================================================================
juce::AudioProcessor::BusesLayout layoutOf(std::vector<AudioChannelSet> inputs,
                                           std::vector<AudioChannelSet> outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    for (const auto& set : inputs)
        layout.inputBuses.add(set);
    for (const auto& set : outputs)
        layout.outputBuses.add(set);
    return layout;
}

AudioChannelSet ambi(int order)
{
    return AudioChannelSet::ambisonic(order);
}
AudioChannelSet discrete(int n)
{
    return AudioChannelSet::discreteChannels(n);
}

// A layout, the kind of host it is offered in, and the expected answer. The host flag matters for
// five-bus layouts, as the two rows with five order 3 buses show.
struct LayoutCase
{
    const char* name;
    juce::AudioProcessor::BusesLayout layout;
    bool reaper;
    bool supported;
};

class LayoutRule : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(LayoutRule, AcceptsExactlyTheFamilysLayouts)
{
    const auto& c = GetParam();
    EXPECT_EQ(zu::isAmbisonicLayoutSupported(c.layout, c.reaper), c.supported);
}

// The one five-bus layout accepted in Reaper, with 64 + 3 * 16 + 9 = 121 channels on each side.
// The cases below change single buses of it.
const auto tenthOrder =
    layoutOf({ambi(7), ambi(3), ambi(3), ambi(3), ambi(2)}, {ambi(7), ambi(3), ambi(3), ambi(3), ambi(2)});
// Four buses of 16 channels, 64 on each side, accepted in both kinds of host.
const auto fourBuses = layoutOf({ambi(3), ambi(3), ambi(3), ambi(3)}, {ambi(3), ambi(3), ambi(3), ambi(3)});

// In Reaper, five buses have to match the tenth-order layout exactly, on both sides and in
// sequence. In the remaining cases bus 0 decides: its input and output must agree and be ambisonic
// of order 1 to 7 or 64 discrete channels. So 16 discrete channels fail although order 3 has as
// many, and a missing output bus fails too.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutRule,
    testing::Values(LayoutCase{"ReaperTenthOrder", tenthOrder, true, true},
                    LayoutCase{"ReaperTenthOrderWithOrder3OnLastInput",
                               layoutOf({ambi(7), ambi(3), ambi(3), ambi(3), ambi(3)},
                                        {ambi(7), ambi(3), ambi(3), ambi(3), ambi(2)}),
                               true, false},
                    LayoutCase{"ReaperFiveBusesSwappedOutputs",
                               layoutOf({ambi(7), ambi(3), ambi(3), ambi(3), ambi(2)},
                                        {ambi(7), ambi(3), ambi(3), ambi(2), ambi(3)}),
                               true, false},
                    // Five buses that would pass the per-bus-0 rule do not fall through to it.
                    LayoutCase{"ReaperFiveBusesNoFallThrough",
                               layoutOf({ambi(3), ambi(3), ambi(3), ambi(3), ambi(3)},
                                        {ambi(3), ambi(3), ambi(3), ambi(3), ambi(3)}),
                               true, false},
                    LayoutCase{"OtherHostFiveBusesUsesBus0Rule",
                               layoutOf({ambi(3), ambi(3), ambi(3), ambi(3), ambi(3)},
                                        {ambi(3), ambi(3), ambi(3), ambi(3), ambi(3)}),
                               false, true},
                    LayoutCase{"ReaperSixFourBuses", fourBuses, true, true},
                    LayoutCase{"OtherHostFourBuses", fourBuses, false, true},
                    LayoutCase{"Order5InAndOut", layoutOf({ambi(5)}, {ambi(5)}), false, true},
                    LayoutCase{"Order7InAndOut", layoutOf({ambi(7)}, {ambi(7)}), false, true},
                    LayoutCase{"Order1InAndOut", layoutOf({ambi(1)}, {ambi(1)}), false, true},
                    LayoutCase{"Order5InOrder4Out", layoutOf({ambi(5)}, {ambi(4)}), false, false},
                    LayoutCase{"Order0", layoutOf({ambi(0)}, {ambi(0)}), false, false},
                    LayoutCase{"EightyOneDiscrete", layoutOf({discrete(81)}, {discrete(81)}), false, false},
                    LayoutCase{"SixtyFourDiscrete", layoutOf({discrete(64)}, {discrete(64)}), false, true},
                    LayoutCase{"SixteenDiscrete", layoutOf({discrete(16)}, {discrete(16)}), false, false},
                    LayoutCase{"Stereo", layoutOf({AudioChannelSet::stereo()}, {AudioChannelSet::stereo()}),
                               false, false},
                    LayoutCase{"NoOutputBus", layoutOf({ambi(3)}, {}), false, false},
                    LayoutCase{"NoBuses", layoutOf({}, {}), false, false},
                    LayoutCase{"LaterBusesNotExamined",
                               layoutOf({ambi(2), AudioChannelSet::stereo()}, {ambi(2)}), false, true}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
