#pragma once

namespace zu::monitor
{

/** The first-order channels the stereo and UHJ methods read (ACN order, SN3D). */
enum FirstOrderChannel
{
    channelW = 0,
    channelY = 1, // left
    channelZ = 2, // up
    channelX = 3  // front
};

inline constexpr int firstOrderChannels = 4;

} // namespace zu::monitor
