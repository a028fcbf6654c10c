/*
 * Halves a block step by step and turns each length into a menu entry.
 */
#include "rotator/editor/UpdateRateItems.h"

#include <cmath>

namespace zu::rotator
{

std::vector<UpdateRateItem> updateRateItems(int blockSize, double sampleRate, int maxExponent)
{
    std::vector<UpdateRateItem> items;
    for (int exponent = 0; exponent <= maxExponent; ++exponent)
    {
        float ms = 0.0f;
        // Avoids dividing by a zero rate; ms stays 0, which disables the entry.
        if (blockSize > 0 && sampleRate > 0.0)
            ms = 1000.0f * (float)blockSize * std::pow(0.5f, (float)exponent) / (float)sampleRate;

        // 512 samples at 48000 Hz give 10.7, 5.3, 2.7 and 1.3 ms; the next, 0.67 ms, is disabled.
        if (ms > 1.0f)
            items.push_back({juce::String(ms, 1) + " ms", true});
        else
            items.push_back({"--", false});
    }
    return items;
}

} // namespace zu::rotator
