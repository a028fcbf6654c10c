#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zu::delay::testing
{

/** A play head that reports what a test tells it: a position or none, and
    within a position a tempo or none. */
struct StandInPlayHead : juce::AudioPlayHead
{
    bool hasPosition = true;
    juce::Optional<double> bpm;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!hasPosition)
            return {};
        PositionInfo info;
        info.setBpm(bpm);
        return info;
    }
};

} // namespace zu::delay::testing
