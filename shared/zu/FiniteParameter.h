#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace zu
{

/** A parameter of the store that only ever holds a finite value. It wraps
    one of the framework's parameters (float or bool), which keeps the value,
    range, steps and texts, and refuses what would make the value non-finite
    or move it by accident:
    - a normalised value that is NaN or infinite (a host's setParamNormalized,
      automation, a state value) leaves the parameter unchanged;
    - getValueForText reads a text that begins with a finite number ("-6",
      "250 Hz") as the wrapped parameter does, and one of the parameter's own
      value texts ("Binaural", "Inverted", "On"; letter case and surrounding
      space ignored) as that value; any other text ("nan", "inf", "1e999",
      "", "abc") gives the current value back, so nothing moves. A parameter
      with a text reading of its own (given in its attributes) reads its own
      value texts with it.
    Threads as the framework's parameters: setValue from any thread, texts on
    the message thread. */
class FiniteParameter final : public juce::RangedAudioParameter
{
public:
    FiniteParameter(const juce::ParameterID& id, const juce::String& parameterName,
                    const juce::AudioProcessorParameterWithIDAttributes& attributes,
                    std::unique_ptr<juce::RangedAudioParameter> wrapped, bool hasOwnTextReading);

    float getValue() const override;
    void setValue(float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText(float normalisedValue, int maximumLength) const override;
    float getValueForText(const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

private:
    std::optional<float> valueWithText(const juce::String& text) const;

    std::unique_ptr<juce::RangedAudioParameter> wrapped;
    const bool hasOwnTextReading;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FiniteParameter)
};

/** The framework's float parameter, kept finite. */
std::unique_ptr<FiniteParameter>
makeFloatParameter(const juce::ParameterID& id, const juce::String& name,
                   juce::NormalisableRange<float> range, float defaultValue,
                   const juce::AudioParameterFloatAttributes& attributes = {});

/** The framework's bool parameter, kept finite. */
std::unique_ptr<FiniteParameter> makeBoolParameter(const juce::ParameterID& id, const juce::String& name,
                                                   bool defaultValue,
                                                   const juce::AudioParameterBoolAttributes& attributes = {});

} // namespace zu
