#pragma once

#include "zu/HostEnvironment.h"

namespace zu::testing
{

/** The hosts processors are built in for tests, installed with
    ScopedHostEnvironment: a VST3 host other than Reaper (one order-7 bus each
    way), an AAX host, and Reaper of a version (10th order from 7 on). */
inline FixedHostEnvironment vst3Host()
{
    FixedHostEnvironment host;
    host.wrapper = juce::AudioProcessor::wrapperType_VST3;
    return host;
}

inline FixedHostEnvironment aaxHost()
{
    FixedHostEnvironment host;
    host.wrapper = juce::AudioProcessor::wrapperType_AAX;
    return host;
}

inline FixedHostEnvironment reaperHost(const char* version = "7.0.0.0")
{
    auto host = vst3Host();
    host.reaper = true;
    host.version = version;
    return host;
}

} // namespace zu::testing
