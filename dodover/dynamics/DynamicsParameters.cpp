/*
 * Defines the eight parameters of the dynamics processors and gathers their current values into
 * one settings struct per read. The layout builds the store; DynamicsParameterValues then finds
 * the store's atomics by the same IDs once, so that read() only loads them. The store must
 * therefore exist first, built from this layout, and outlive the values object.
 */
#include "dynamics/DynamicsParameters.h"

#include "zu/FiniteParameter.h"

#include <cmath>

namespace zu::dynamics
{
namespace
{

std::unique_ptr<FiniteParameter> makeParameter(const char* id, const char* name, float minimum, float maximum,
                                               float step, float defaultValue, const char* label)
{
    return makeFloatParameter(juce::ParameterID{id, 1}, name,
                              juce::NormalisableRange<float>(minimum, maximum, step), defaultValue,
                              juce::AudioParameterFloatAttributes().withLabel(label));
}

} // namespace

// The order of the add calls is the order in which the host sees the parameters, so moving one
// shifts the index of others.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    namespace id = ParameterIds;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add(makeParameter(id::inputGain, "Input Gain", -60.0f, 24.0f, 0.1f, 0.0f, ""));
    layout.add(makeParameter(id::threshold, "Threshold", -60.0f, 0.0f, 0.1f, -30.0f, "dB"));
    layout.add(makeParameter(id::ratio, "Ratio", 1.0f, 20.0f, 0.1f, 2.0f, ""));
    layout.add(makeParameter(id::kneeWidth, "Knee Width", 0.0f, 10.0f, 0.1f, 0.0f, "dB"));
    layout.add(makeParameter(id::attack, "Attack", 0.5f, 200.0f, 0.5f, 10.0f, "ms"));
    layout.add(makeParameter(id::release, "Release", 0.5f, 200.0f, 0.5f, 50.0f, "ms"));
    layout.add(makeParameter(id::makeUpGain, "Make Up Gain", -24.0f, 24.0f, 0.1f, 0.0f, "dB"));
    layout.add(makeParameter(id::levelDetect, "Level Detection", 0.0f, 1.0f, 1.0f, 1.0f, ""));
    return layout;
}

DynamicsParameterValues::DynamicsParameterValues(juce::AudioProcessorValueTreeState& parameters)
    : inputGain(parameters.getRawParameterValue(ParameterIds::inputGain)),
      threshold(parameters.getRawParameterValue(ParameterIds::threshold)),
      ratio(parameters.getRawParameterValue(ParameterIds::ratio)),
      kneeWidth(parameters.getRawParameterValue(ParameterIds::kneeWidth)),
      attack(parameters.getRawParameterValue(ParameterIds::attack)),
      release(parameters.getRawParameterValue(ParameterIds::release)),
      makeUpGain(parameters.getRawParameterValue(ParameterIds::makeUpGain)),
      levelDetect(parameters.getRawParameterValue(ParameterIds::levelDetect))
{
    // getRawParameterValue returns null for an ID the store lacks, so each ID looked up above must
    // also be added in createParameterLayout().
    jassert(inputGain && threshold && ratio && kneeWidth && attack && release && makeUpGain && levelDetect);
}

DynamicsSettings DynamicsParameterValues::read() const noexcept
{
    // Each value is loaded on its own, so a change arriving meanwhile can show in some fields and
    // not in others.
    DynamicsSettings settings;
    settings.inputGainDb = inputGain->load();
    settings.thresholdDb = threshold->load();
    settings.ratio = ratio->load();
    settings.kneeWidthDb = kneeWidth->load();
    settings.attackMs = attack->load();
    settings.releaseMs = release->load();
    settings.makeUpGainDb = makeUpGain->load();
    // Rounding turns the float into a two-way switch: 0.4 becomes 0 and selects peak, 0.5 becomes
    // 1 and selects rms.
    settings.detection = std::lround(levelDetect->load()) == 0 ? LevelDetection::peak : LevelDetection::rms;
    return settings;
}

} // namespace zu::dynamics
