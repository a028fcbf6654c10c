/*
 * Builds the parameter layout: two global gains, then a group of nine parameters for each tap. The
 * loop makes its IDs with tapParameterId, which other code also calls to look parameters up. IDs
 * count taps from 0 and displayed names from 1, so "Delay0_time" is shown as "Delay 1 time".
 */
#include "delay/DelayParameters.h"

#include "zu/FiniteParameter.h"

namespace zu::delay
{
namespace
{

using Range = juce::NormalisableRange<float>;

std::unique_ptr<FiniteParameter> makeParameter(const juce::String& id, const juce::String& name, Range range,
                                               float defaultValue, const char* label)
{
    return makeFloatParameter(juce::ParameterID{id, 1}, name, range, defaultValue,
                              juce::AudioParameterFloatAttributes().withLabel(label));
}

} // namespace

juce::String tapParameterId(int tap, const juce::String& suffix)
{
    return "Delay" + juce::String(tap) + suffix;
}

juce::AudioProcessorValueTreeState::ParameterLayout createDelayParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add(makeParameter("dryGain_dB", "Dry gain", Range(-60.0f, 12.0f, 0.1f), 0.0f, "dB"));
    layout.add(makeParameter("wetGain_dB", "Wet gain", Range(-60.0f, 12.0f, 0.1f), 0.0f, "dB"));

    for (int tap = 0; tap < numTaps; ++tap)
    {
        const auto number = juce::String(tap + 1);
        const auto named = [&](const char* what) { return "Delay " + number + " " + what; };

        // The skew of 0.4 gives short times more travel: the middle of the control is 10000 x
        // 0.5^(1/0.4), about 1768 ms. The upper end equals longestTapTimeMs.
        layout.add(makeParameter(tapParameterId(tap, "_time"), named("time"),
                                 Range(0.0f, 10000.0f, 0.5f, 0.4f), 50.0f, "ms"));
        // An index into syncFactorTable, so the range ends at its last entry, 19; the default 4 is
        // 1/8 beat.
        layout.add(makeParameter(tapParameterId(tap, "_syncFactor"), named("sync factor"),
                                 Range(0.0f, 19.0f, 1.0f), 4.0f, "beat"));
        layout.add(
            makeParameter(tapParameterId(tap, "_sync"), "Sync " + number, Range(0.0f, 1.0f, 1.0f), 0.0f, ""));
        layout.add(makeParameter(tapParameterId(tap, "_dBgain"), named("gain"), Range(-60.0f, 6.0f, 0.1f),
                                 -6.0f, "dB"));
        // The lowest setting still feeds back a gain of 0.001; the line takes feedback as silent
        // only from -100 dB down.
        layout.add(makeParameter(tapParameterId(tap, "_dBfeedback"), named("feedback"),
                                 Range(-60.0f, 0.0f, 0.1f), -60.0f, "dB"));
        for (const char* axis : {"yaw", "pitch", "roll"})
            layout.add(makeParameter(tapParameterId(tap, juce::String("_") + axis), named(axis),
                                     Range(-180.0f, 180.0f, 1.0f), 0.0f, "deg"));
        // Tap 0 alone starts switched on.
        layout.add(makeParameter(tapParameterId(tap, "_bypass"), named("bypass"), Range(0.0f, 1.0f, 1.0f),
                                 tap == 0 ? 0.0f : 1.0f, ""));
    }
    return layout;
}

} // namespace zu::delay
