#pragma once

#include <cmath>

namespace zu::equaliser
{

/** The response graph's scales, in the graph's pixels: ln f from 20 Hz at
    the left edge to 20 kHz at the right, gain from +maxGainDb at the top
    through 0 dB in the middle to -maxGainDb at the bottom, and spectrum
    levels from 0 dB at the top to -levelRangeDb at the bottom. Single
    precision, as drawn. The graph sets the size when it is laid out. */
struct GraphAxes
{
    static constexpr float minFrequency = 20.0f;
    static constexpr float maxFrequency = 20000.0f;
    static constexpr float levelRangeDb = 80.0f;

    const float logMinFrequency = std::log(minFrequency);
    const float logMaxFrequency = std::log(maxFrequency);
    const float logFrequencyRange = logMaxFrequency - logMinFrequency;

    float maxGainDb = 24.0f;
    float width = 0.0f;
    float height = 0.0f;

    float xOfLogFrequency(float logFrequency) const
    {
        return (logFrequency - logMinFrequency) / logFrequencyRange * width;
    }
    float xOfFrequency(float frequency) const { return xOfLogFrequency(std::log(frequency)); }
    float yOfGain(float gainDb) const { return height * 0.5f - height * 0.5f * gainDb / maxGainDb; }
    float yOfLevel(float levelDb) const { return -height * levelDb / levelRangeDb; }

    float frequencyAtX(float x) const { return std::exp(x * logFrequencyRange / width + logMinFrequency); }
    float gainAtY(float y) const { return (1.0f - 2.0f * y / height) * maxGainDb; }
};

} // namespace zu::equaliser
