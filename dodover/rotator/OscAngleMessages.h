#pragma once

#include "zu/Angles.h"

#include <juce_osc/juce_osc.h>

#include <optional>

namespace zu::rotator
{

/** The angles an OSC message sets, in degrees wrapped into [-180, 180). */
struct OscAngles
{
    std::optional<float> yaw, pitch, roll;

    bool any() const noexcept { return yaw || pitch || roll; }
};

/** Reads a head-tracking message: an address containing "ypr" (any case)
    with exactly three float32 arguments sets all three angles; otherwise the
    first of "yaw", "pitch", "roll" the address contains, with exactly one
    float32 argument, sets that angle. Anything else, and any message with a
    value that is not finite, sets nothing. */
OscAngles readOscAngles(const juce::OSCMessage& message);

} // namespace zu::rotator
