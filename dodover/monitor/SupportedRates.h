#pragma once

#include <array>

namespace zu::monitor
{

/** The rates for which the monitor holds FIR and HRIR responses, in Hz. */
inline constexpr std::array<int, 5> supportedSampleRates{44100, 48000, 88200, 96000, 192000};

/** True when the rate is exactly one of the supported rates. */
inline bool isSupportedRate(double sampleRate)
{
    for (int rate : supportedSampleRates)
        if (sampleRate == (double)rate)
            return true;
    return false;
}

} // namespace zu::monitor
