#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace zu::rotator
{

/** One choice of the update-rate box: what it reads and whether it can be taken. */
struct UpdateRateItem
{
    juce::String text;
    bool enabled = false;
};

/** The update-rate choices for exponents 0 to maxExponent: each the length of
    a sub-block, 1000 * blockSize / 2^exponent / sampleRate ms in single
    precision, shown with one decimal ("10.7 ms"); sub-blocks of 1 ms or less
    read "--" and cannot be chosen, as can none before the first preparation
    (block size or rate 0). */
std::vector<UpdateRateItem> updateRateItems(int blockSize, double sampleRate, int maxExponent);

} // namespace zu::rotator
