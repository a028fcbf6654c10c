#pragma once

#include "rotator/AmbiRotateAudioProcessor.h"
#include "rotator/tests/ScriptedHidApi.h"

#include "zu/testing/Ambisonics.h"
#include "zu/testing/HostPresets.h"
#include "zu/testing/Parameters.h"

#include <gtest/gtest.h>

namespace zu::rotator::testing
{

/** A rotator as the VST3 wrapper builds it (one 64-channel bus each way,
    order 7), on a scripted HID stand-in. */
class RotatorProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override { makeProcessor(); }

    void makeProcessor() { processor = std::make_unique<AmbiRotateAudioProcessor>(hid); }

    void set(const char* id, float value) { zu::testing::setPlainValue(processor->parameters, id, value); }
    float get(const char* id) const { return zu::testing::plainValue(processor->parameters, id); }

    void process(juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor->processBlock(buffer, midi);
    }

    zu::FixedHostEnvironment host = zu::testing::vst3Host();
    zu::ScopedHostEnvironment scopedHost{host};
    ScriptedHidApi hid;
    std::unique_ptr<AmbiRotateAudioProcessor> processor;
};

/** A plane wave from a direction encoded at an order (SN3D, ACN) on a
    64-channel buffer, carrying a slow sine; channels above the order silent. */
inline juce::AudioBuffer<float> planeWave(const zu::testing::Vector3& direction, int order, int numSamples,
                                          int offset = 0)
{
    const auto y = zu::testing::encodeDirection(order, direction);
    juce::AudioBuffer<float> buffer(64, numSamples);
    buffer.clear();
    for (int s = 0; s < numSamples; ++s)
    {
        const double signal = 0.5 * std::sin(2.0 * M_PI * 200.0 * (s + offset) / 48000.0) + 0.25;
        for (size_t ch = 0; ch < y.size(); ++ch)
            buffer.setSample((int)ch, s, float(y[ch] * signal));
    }
    return buffer;
}

} // namespace zu::rotator::testing
