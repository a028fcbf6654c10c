/*
 * Checks the channel arithmetic of ambisonic signals in ACN order, where order N needs (N + 1) *
 * (N + 1) channels and component (n, m) sits on channel n * n + n + m. Tables pin the edges, such
 * as negative input and counts one below or above a square, and loops compare the integer
 * functions with closed formulas. An order of -1 stands for too few channels to carry even order
 * 0.
 */
#include "zu/Acn.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace zu;

TEST(Acn, ChannelCountsOfOrders)
{
    struct Row
    {
        int order, channels;
    };
    for (const auto row :
         {Row{-3, 0}, Row{-1, 0}, Row{0, 1}, Row{1, 4}, Row{2, 9}, Row{3, 16}, Row{7, 64}, Row{10, 121}})
        EXPECT_EQ(channelsForOrder(row.order), row.channels) << "order " << row.order;
}

TEST(Acn, OrdersThatChannelCountsCarry)
{
    struct Row
    {
        int channels, order;
    };
    // A channel count carries the highest order it holds completely: 15 channels give order 2,
    // since order 3 needs 16.
    for (const auto row :
         {Row{-4, -1}, Row{0, -1}, Row{1, 0}, Row{3, 0}, Row{4, 1}, Row{8, 1}, Row{9, 2}, Row{15, 2},
          Row{16, 3}, Row{63, 6}, Row{64, 7}, Row{120, 9}, Row{121, 10}, Row{122, 10}})
        EXPECT_EQ(orderForChannels(row.channels), row.order) << row.channels << " channels";

    // The same as floor(sqrt(C)) - 1 in floating point, over every width a bus can have.
    for (int channels = 0; channels <= 256; ++channels)
        EXPECT_EQ(orderForChannels(channels), (int)std::floor(std::sqrt((double)channels)) - 1) << channels;
}

TEST(Acn, EveryChannelHasItsOrderAndDegree)
{
    for (int n = 0; n <= 10; ++n)
        for (int m = -n; m <= n; ++m)
        {
            // For example n = 2 and m = -1 give channel 5, and the two inverse functions have to
            // lead back to 2 and -1.
            const int channel = channelOf(n, m);
            EXPECT_EQ(channel, n * n + n + m);
            EXPECT_EQ(orderOfChannel(channel), n) << "channel " << channel;
            EXPECT_EQ(degreeOfChannel(channel), m) << "channel " << channel;
            EXPECT_EQ(leftRightSign(channel), m < 0 ? -1 : 1) << "channel " << channel;
        }

    // W, then first order Y, Z, X: only Y changes sign left to right.
    EXPECT_EQ(leftRightSign(0), 1);
    EXPECT_EQ(leftRightSign(1), -1);
    EXPECT_EQ(leftRightSign(2), 1);
    EXPECT_EQ(leftRightSign(3), 1);
}

TEST(Acn, DetectedOrdersLimitedToTheInputsChannels)
{
    struct Row
    {
        int order, channels, limited;
    };
    // The result is the smaller of the order asked for and the one the channels carry: order 7 in
    // 15 channels gives 2. Negative orders all come back as -1, so -5 does too.
    for (const auto row :
         {Row{3, 64, 3}, Row{7, 64, 7}, Row{7, 16, 3}, Row{7, 15, 2}, Row{2, 8, 1}, Row{1, 3, 0},
          Row{0, 1, 0}, Row{7, 0, -1}, Row{-1, 64, -1}, Row{-5, 64, -1}, Row{10, 121, 10}, Row{10, 64, 7}})
        EXPECT_EQ(orderWithinChannels(row.order, row.channels), row.limited)
            << "order " << row.order << " in " << row.channels << " channels";
}

static_assert(channelsForOrder(7) == 64 && orderForChannels(121) == 10 && degreeOfChannel(8) == 2,
              "usable in constant expressions");

} // namespace
