#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zu::equaliser
{

inline constexpr int numBands = 8;

/** Band types as the type parameter stores them (its value truncated). */
enum class BandType
{
    lowShelf = 0,
    highPass = 1,
    peak = 2,
    lowPass = 3,
    highShelf = 4,
    bandPass = 5,
    notch = 6
};

inline constexpr const char* outputGainID = "outputGain";
inline constexpr const char* frequencySuffix = "_freq";
inline constexpr const char* gainSuffix = "_dBgain";
inline constexpr const char* qSuffix = "_Q";
inline constexpr const char* typeSuffix = "_type";
inline constexpr const char* bypassSuffix = "_bypass";

/** "EQ", the 0-based band index and the suffix: "EQ0_freq". */
juce::String bandParameterID(int band, const char* suffix);

/** "outputGain" first, then the five parameters of each band in the order
    frequency, gain, Q, type, bypass: 41 in all. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace zu::equaliser
