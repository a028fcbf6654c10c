/*
 * Assembles the parameter layout in one pass: the output gain, then a loop that adds the same
 * group for each band. Every parameter is a float made by one helper, even type and bypass, whose
 * interval of 1 holds them to whole numbers. IDs count bands from 0 but display names count from
 * 1, so "EQ0_dBgain" appears as "EQ 1 gain".
 */
#include "equaliser/EqualiserParameters.h"

#include "zu/FiniteParameter.h"

namespace zu::equaliser
{
namespace
{

// Hz, indexed by band. If numBands grew without new entries here, the extra bands would default to
// 0, below the 20 Hz minimum.
constexpr float defaultFrequencies[numBands] = {50, 125, 250, 500, 1000, 2000, 5000, 10000};

juce::NormalisableRange<float> range(float minimum, float maximum, float interval, float skew)
{
    return juce::NormalisableRange<float>(minimum, maximum, interval, skew);
}

std::unique_ptr<FiniteParameter> makeParameter(const juce::String& id, const juce::String& name,
                                               juce::NormalisableRange<float> values, float defaultValue,
                                               juce::AudioParameterFloatAttributes attributes = {})
{
    return makeFloatParameter(juce::ParameterID{id, 1}, name, values, defaultValue, attributes);
}

} // namespace

juce::String bandParameterID(int band, const char* suffix)
{
    return "EQ" + juce::String(band) + suffix;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add(makeParameter(outputGainID, "Output Gain", range(-24.0f, 24.0f, 0.1f, 1.0f), 0.0f,
                             juce::AudioParameterFloatAttributes().withLabel("dB")));

    // Reading text is an exact match: "Bypass" gives 1, and anything else, "bypass" included,
    // gives 0.
    const auto bypassAttributes =
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction([](float value, int) { return value < 0.5f ? "Active" : "Bypass"; })
            .withValueFromStringFunction([](const juce::String& text)
                                         { return text == "Bypass" ? 1.0f : 0.0f; });

    for (int band = 0; band < numBands; ++band)
    {
        const juce::String number(band + 1);
        // The skew of 0.4 widens the low end: the half-way position is 20 + 19980 * 0.5^(1 / 0.4),
        // about 3552 Hz rather than 10010.
        layout.add(makeParameter(bandParameterID(band, frequencySuffix), "EQ " + number + " frequency",
                                 range(20.0f, 20000.0f, 0.001f, 0.4f), defaultFrequencies[band],
                                 juce::AudioParameterFloatAttributes().withLabel("Hz")));
        layout.add(makeParameter(bandParameterID(band, gainSuffix), "EQ " + number + " gain",
                                 range(-24.0f, 24.0f, 0.01f, 1.0f), 0.0f));
        // With skew 0.5 the half-way position is Q 6.075, a quarter of the span.
        layout.add(makeParameter(bandParameterID(band, qSuffix), "EQ " + number + " Q",
                                 range(0.1f, 24.0f, 0.00001f, 0.5f), 1.0f));
        layout.add(makeParameter(bandParameterID(band, typeSuffix), "EQ" + number + " type",
                                 range(0.0f, 6.0f, 1.0f, 1.0f), (float)BandType::peak));
        layout.add(makeParameter(bandParameterID(band, bypassSuffix), "EQ" + number + " bypass",
                                 range(0.0f, 1.0f, 1.0f, 1.0f), 0.0f, bypassAttributes));
    }
    return layout;
}

} // namespace zu::equaliser
