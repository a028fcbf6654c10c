/*
 * Forwards value, range, steps and texts to an owned inner parameter, so that object holds the
 * only copy of the value. Two paths are guarded: a new value passes only when finite, and a typed
 * text is tried first as a number, then against the parameter's own value texts, and otherwise
 * yields the current value. The two factory functions build the inner parameter and its wrapper
 * from the same id, name and attributes.
 */
#include "zu/FiniteParameter.h"

#include "zu/FiniteNumber.h"

#include <cmath>

namespace zu
{
namespace
{

// Ranges with more values than this are read as numbers only: a search
// through their texts would be long, and their texts are numbers anyway.
constexpr float mostNamedValues = 128.0f;

} // namespace

FiniteParameter::FiniteParameter(const juce::ParameterID& id, const juce::String& parameterName,
                                 const juce::AudioProcessorParameterWithIDAttributes& attributes,
                                 std::unique_ptr<juce::RangedAudioParameter> wrappedParameter,
                                 bool ownTextReading)
    : RangedAudioParameter(id, parameterName, attributes), wrapped(std::move(wrappedParameter)),
      hasOwnTextReading(ownTextReading)
{
    // Checked in debug builds only; the forwarding methods dereference the pointer without testing
    // it.
    jassert(wrapped != nullptr);
}

float FiniteParameter::getValue() const
{
    return wrapped->getValue();
}

void FiniteParameter::setValue(float newValue)
{
    // Only finiteness is tested here: a finite value outside 0 to 1 still reaches the wrapped
    // parameter.
    if (std::isfinite(newValue))
        wrapped->setValue(newValue);
}

float FiniteParameter::getDefaultValue() const
{
    return wrapped->getDefaultValue();
}

int FiniteParameter::getNumSteps() const
{
    return wrapped->getNumSteps();
}

bool FiniteParameter::isDiscrete() const
{
    return wrapped->isDiscrete();
}

bool FiniteParameter::isBoolean() const
{
    return wrapped->isBoolean();
}

juce::String FiniteParameter::getText(float normalisedValue, int maximumLength) const
{
    return wrapped->getText(normalisedValue, maximumLength);
}

const juce::NormalisableRange<float>& FiniteParameter::getNormalisableRange() const
{
    return wrapped->getNormalisableRange();
}

std::optional<float> FiniteParameter::valueWithText(const juce::String& text) const
{
    const auto& range = getNormalisableRange();
    const auto wanted = text.trim();
    // An interval of 0 means a continuous range, which has no steps to list.
    if (!(range.interval > 0.0f) || wanted.isEmpty())
        return std::nullopt;

    // Adding 0.5 before the floor absorbs float error in the division: 0 to 1 in steps of 1 gives
    // floor(1.5) + 1 = 2 values, both ends included.
    const float count = std::floor((range.end - range.start) / range.interval + 0.5f) + 1.0f;
    // Negated so that a NaN count is refused too, which also keeps the cast to int below in range.
    if (!(count <= mostNamedValues))
        return std::nullopt;

    for (int k = 0; k < (int)count; ++k)
    {
        const float normalised = convertTo0to1(range.start + (float)k * range.interval);
        // When two values share a text, the lower one wins.
        if (getText(normalised, 0).trim().equalsIgnoreCase(wanted))
            return normalised;
    }
    return std::nullopt;
}

float FiniteParameter::getValueForText(const juce::String& text) const
{
    const float current = getValue();
    float value = current;
    // Numbers go first, so a value text that starts with a digit is never searched for by name.
    if (readFiniteNumber(text))
        value = wrapped->getValueForText(text);
    else if (const auto named = valueWithText(text))
        value = hasOwnTextReading ? wrapped->getValueForText(text) : *named;
    return std::isfinite(value) ? value : current;
}

std::unique_ptr<FiniteParameter> makeFloatParameter(const juce::ParameterID& id, const juce::String& name,
                                                    juce::NormalisableRange<float> range, float defaultValue,
                                                    const juce::AudioParameterFloatAttributes& attributes)
{
    return std::make_unique<FiniteParameter>(
        id, name, attributes.getAudioProcessorParameterWithIDAttributes(),
        std::make_unique<juce::AudioParameterFloat>(id, name, range, defaultValue, attributes),
        attributes.getValueFromStringFunction() != nullptr);
}

std::unique_ptr<FiniteParameter> makeBoolParameter(const juce::ParameterID& id, const juce::String& name,
                                                   bool defaultValue,
                                                   const juce::AudioParameterBoolAttributes& attributes)
{
    return std::make_unique<FiniteParameter>(
        id, name, attributes.getAudioProcessorParameterWithIDAttributes(),
        std::make_unique<juce::AudioParameterBool>(id, name, defaultValue, attributes),
        attributes.getValueFromStringFunction() != nullptr);
}

} // namespace zu
