#pragma once

namespace zu
{

/** ACN channel arithmetic: the component of order n and degree m
    (-n <= m <= n) sits in channel n^2 + n + m, so orders 0 to N fill the
    first (N + 1)^2 channels. Integer only, constexpr, usable on any thread. */

/** The whole part of the square root of x, 0 for x <= 0. */
constexpr int floorSqrt(int x) noexcept
{
    int root = 0;
    while ((root + 1) * (root + 1) <= x)
        ++root;
    return root;
}

/** Channels of the orders 0 to order: (order + 1)^2, none for a negative order. */
constexpr int channelsForOrder(int order) noexcept
{
    return order < 0 ? 0 : (order + 1) * (order + 1);
}

/** The channel of the component of order n and degree m. */
constexpr int channelOf(int order, int degree) noexcept
{
    return order * order + order + degree;
}

/** The order n of a channel (0 or more): floor(sqrt(channel)). */
constexpr int orderOfChannel(int channel) noexcept
{
    return floorSqrt(channel);
}

/** The degree m of a channel (0 or more), -n to n. */
constexpr int degreeOfChannel(int channel) noexcept
{
    const int order = orderOfChannel(channel);
    return channel - order * order - order;
}

/** The highest order whose channels all fit in `channels`:
    floor(sqrt(channels)) - 1, so -1 for none. */
constexpr int orderForChannels(int channels) noexcept
{
    return floorSqrt(channels) - 1;
}

/** An order limited to what `channels` channels carry: the order of the
    smaller of its own channels and `channels`; -1 for a negative order or
    no channels. */
constexpr int orderWithinChannels(int order, int channels) noexcept
{
    return orderForChannels(channelsForOrder(order) < channels ? channelsForOrder(order) : channels);
}

/** The sign a channel takes when the sound field is mirrored left to right
    (y to -y): -1 for a negative degree m (sin(|m| azimuth) components), else +1. */
constexpr int leftRightSign(int channel) noexcept
{
    return degreeOfChannel(channel) < 0 ? -1 : 1;
}

} // namespace zu
