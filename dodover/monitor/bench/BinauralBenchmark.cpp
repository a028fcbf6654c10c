// Prints the CPU share of one core that the monitor's binaural method takes
// at order 7 and 48 kHz, for 64- and 512-sample blocks. Not run by CTest.

#include "Rera2zozadeAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <iostream>
#include <random>

namespace
{

double cpuShare(int blockSize)
{
    zu::FixedHostEnvironment host;
    host.wrapper = juce::AudioProcessor::wrapperType_VST3;
    zu::ScopedHostEnvironment scoped(host);

    constexpr double rate = 48000.0;
    zu::monitor::Rera2zozadeAudioProcessor monitor{juce::File()};
    auto* method = monitor.parameters.getParameter("method");
    method->setValueNotifyingHost(method->convertTo0to1(3.0f));
    monitor.prepareToPlay(rate, blockSize);

    juce::AudioBuffer<float> buffer(64, blockSize);
    juce::MidiBuffer midi;
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> noise(-0.25f, 0.25f);

    const int blocks = (int)(20.0 * rate / blockSize); // 20 s of audio
    std::chrono::duration<double> spent{0};
    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < 64; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample(ch, i, noise(rng));
        const auto start = std::chrono::steady_clock::now();
        monitor.processBlock(buffer, midi);
        spent += std::chrono::steady_clock::now() - start;
    }
    return spent.count() / (blocks * blockSize / rate);
}

} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (int blockSize : {64, 512})
        std::cout << "binaural, order 7, 48 kHz, " << blockSize
                  << "-sample blocks: " << 100.0 * cpuShare(blockSize) << " % of one core" << std::endl;
    return 0;
}
