#pragma once

#include <cmath>

namespace zu::rotator
{

/** How the rotator cuts a host block: 2^updateRate sub-blocks while a tracker
    or the drift moves the angles within the block, else one. */
inline int subBlockCount(bool trackerActive, float microMovements, float updateRate) noexcept
{
    if (!(trackerActive || microMovements > 0.0f))
        return 1;
    return (int)std::pow(2.0f, updateRate);
}

/** Sub-block i of n over a block of numSamples: each numSamples / n long,
    the last taking all that is left (so with fewer samples than sub-blocks
    every one but the last is empty). */
struct SubBlock
{
    int start, length;
};

inline SubBlock subBlock(int index, int count, int numSamples) noexcept
{
    const int length = numSamples / count;
    const int start = index * length;
    return {start, index == count - 1 ? numSamples - start : length};
}

} // namespace zu::rotator
