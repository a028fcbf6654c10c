#pragma once

#include "dynamics/AmbiCompAudioProcessor.h"
#include "dynamics/AmbiExpandAudioProcessor.h"
#include "zu/testing/HostPresets.h"
#include "zu/testing/Parameters.h"
#include "zu/testing/ProcessorRuns.h"

#include <cmath>
#include <vector>

namespace zu::dynamics::testing
{

/** A processor as a VST3 host outside Reaper builds it (one 64-channel
    bus each way), prepared, with helpers to set parameters and to run
    signals through it in host-sized blocks. */
template <typename Processor>
struct DynamicsRig
{
    explicit DynamicsRig(double rate = 8000.0, int block = 256) : sampleRate(rate), blockSize(block)
    {
        processor.prepareToPlay(sampleRate, blockSize);
    }

    void set(const char* id, float value) { zu::testing::setPlainValue(processor.parameters, id, value); }
    float get(const char* id) { return zu::testing::plainValue(processor.parameters, id); }

    /** Runs the buffer through processBlock in blocks of blockSize. */
    void process(juce::AudioBuffer<float>& buffer)
    {
        zu::testing::processInBlocks(processor, buffer, blockSize);
    }

    FixedHostEnvironment host = zu::testing::vst3Host();
    ScopedHostEnvironment scopedHost{host};
    Processor processor;
    double sampleRate;
    int blockSize;
};

/** A 64-channel buffer with a level of dB FS held on W (ACN 0) in successive
    segments of the given lengths; every other channel silent. */
inline juce::AudioBuffer<float> steppedDc(const std::vector<std::pair<float, int>>& segments,
                                          int channels = 64)
{
    int total = 0;
    for (const auto& s : segments)
        total += s.second;
    juce::AudioBuffer<float> buffer(channels, total);
    buffer.clear();
    int at = 0;
    for (const auto& [levelDb, length] : segments)
    {
        const float value = std::pow(10.0f, levelDb / 20.0f);
        for (int i = 0; i < length; ++i)
            buffer.setSample(0, at + i, value);
        at += length;
    }
    return buffer;
}

/** 20 log10(out / in) of one sample. */
inline double gainDb(const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in, int channel,
                     int sample)
{
    return 20.0 *
           std::log10(std::abs((double)out.getSample(channel, sample) / in.getSample(channel, sample)));
}

} // namespace zu::dynamics::testing
