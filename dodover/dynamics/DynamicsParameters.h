#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zu::dynamics
{

/** IDs of the eight parameters the gate and the compressor share. */
namespace ParameterIds
{
inline constexpr const char* inputGain = "inputGain";
inline constexpr const char* threshold = "threshold";
inline constexpr const char* ratio = "ratio";
inline constexpr const char* kneeWidth = "kneeWidth";
inline constexpr const char* attack = "attack";
inline constexpr const char* release = "release";
inline constexpr const char* makeUpGain = "makeUpGain";
inline constexpr const char* levelDetect = "levelDetect";
} // namespace ParameterIds

/** How the W-channel detector measures the level. */
enum class LevelDetection
{
    peak,
    rms
};

/** The shared layout: input gain, threshold, ratio, knee width, attack,
    release, make-up gain and level detection, in that order, all linear
    float parameters. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** One block's parameter values. Levels and gains in dB, times in ms, the
    ratio as the n of n:1. */
struct DynamicsSettings
{
    float inputGainDb = 0.0f;
    float thresholdDb = -30.0f;
    float ratio = 2.0f;
    float kneeWidthDb = 0.0f;
    float attackMs = 10.0f;
    float releaseMs = 50.0f;
    float makeUpGainDb = 0.0f;
    LevelDetection detection = LevelDetection::rms;
};

/** The store's raw values of the eight parameters, fetched once when the
    processor is built; read() loads each once, on the audio thread. */
class DynamicsParameterValues
{
public:
    explicit DynamicsParameterValues(juce::AudioProcessorValueTreeState& parameters);

    DynamicsSettings read() const noexcept;

private:
    std::atomic<float>* inputGain;
    std::atomic<float>* threshold;
    std::atomic<float>* ratio;
    std::atomic<float>* kneeWidth;
    std::atomic<float>* attack;
    std::atomic<float>* release;
    std::atomic<float>* makeUpGain;
    std::atomic<float>* levelDetect;
};

} // namespace zu::dynamics
