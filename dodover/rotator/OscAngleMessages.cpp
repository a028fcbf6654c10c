/*
 * Turns one OSC message into up to three optional angles. The lower-cased address picks the form,
 * then the argument count and types are checked, then the values, and what passes is wrapped into
 * range. A message that fails a check leaves the result empty.
 */
#include "rotator/OscAngleMessages.h"

#include <cmath>

namespace zu::rotator
{

namespace
{
bool allFloats(const juce::OSCMessage& message, int count)
{
    if (message.size() != count)
        return false;
    for (const auto& argument : message)
        if (!argument.isFloat32())
            return false;
    return true;
}

// A NaN or infinite value would turn the rotation matrix, and with it every
// output channel, into NaN.
bool allFinite(const juce::OSCMessage& message)
{
    for (const auto& argument : message)
        if (!std::isfinite(argument.getFloat32()))
            return false;
    return true;
}
} // namespace

OscAngles readOscAngles(const juce::OSCMessage& message)
{
    const auto address = message.getAddressPattern().toString().toLowerCase();
    OscAngles angles;

    if (address.contains("ypr") && allFloats(message, 3))
    {
        if (allFinite(message))
        {
            angles.yaw = wrapDegrees(message[0].getFloat32());
            angles.pitch = wrapDegrees(message[1].getFloat32());
            angles.roll = wrapDegrees(message[2].getFloat32());
        }
        return angles;
    }

    // The order of the tests decides when an address names two axes: "/yaw/pitch" sets yaw only.
    std::optional<float>* axis = address.contains("yaw")     ? &angles.yaw
                                 : address.contains("pitch") ? &angles.pitch
                                 : address.contains("roll")  ? &angles.roll
                                                             : nullptr;
    // The type check must come first, since allFinite() reads each argument as a float32 without
    // testing its type.
    if (axis != nullptr && allFloats(message, 1) && allFinite(message))
        *axis = wrapDegrees(message[0].getFloat32());
    return angles;
}

} // namespace zu::rotator
