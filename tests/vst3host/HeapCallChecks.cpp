#include "HostChecks.h"
#include "zu/testing/AllocationGuard.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace zu::host
{
namespace
{

// What a real host does: the blocks come on an audio thread of their own, at
// the pace of the audio, while the message thread runs the plug-in's timers
// and hand-offs. After a warm-up (lines and sets handed over, detectors
// settled), every heap call the process calls make on the audio thread is
// counted: the module's own, its wrapper's and its libraries'.
std::size_t heapCallsInProcess(juce::AudioPluginInstance& plugin, double sampleRate, int blockSize)
{
    plugin.prepareToPlay(sampleRate, blockSize);

    const int channels = juce::jmax(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    const auto blocksOf = [&](double seconds)
    { return juce::jmax(4, (int)(seconds * sampleRate / blockSize)); };
    const auto blockTime = std::chrono::duration<double>(blockSize / sampleRate);
    const int warmUpBlocks = blocksOf(0.4), countedBlocks = blocksOf(0.5);

    std::atomic<bool> done{false};
    std::size_t calls = 0;
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(channels, blockSize);
            juce::MidiBuffer midi;
            std::mt19937 rng(23);
            std::uniform_real_distribution<float> noise(-0.25f, 0.25f);
            for (int block = 0; block < warmUpBlocks + countedBlocks; ++block)
            {
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample(ch, i, noise(rng));
                {
                    zu::testing::AllocationGuard guard;
                    plugin.processBlock(buffer, midi);
                    if (block >= warmUpBlocks)
                        calls += guard.heapCalls();
                }
                std::this_thread::sleep_for(blockTime);
            }
            done = true;
        });
    while (!done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    audio.join();

    plugin.releaseResources();
    return calls;
}

juce::String describe(const juce::StringPairArray& texts)
{
    juce::StringArray parts;
    for (const auto& name : texts.getAllKeys())
        parts.add(name + " " + texts[name]);
    return parts.isEmpty() ? juce::String("defaults") : parts.joinIntoString(", ");
}

} // namespace

void checkNoHeapCallsInProcess(juce::AudioPluginInstance& plugin, const Expectations& expected,
                               Report& report)
{
    // The rate most sessions run at, whatever rate the other checks use.
    constexpr double rate = 48000.0;
    const auto before = parameterValues(plugin);
    juce::Array<juce::StringPairArray> settings{juce::StringPairArray()};
    settings.addArray(expected.heapCallSettings);

    for (const auto& setting : settings)
    {
        for (auto* parameter : plugin.getParameters())
            parameter->setValueNotifyingHost(parameter->getDefaultValue());
        processUnbypassed(plugin);
        const auto missing = applyParameterTexts(plugin, setting);
        if (!report.check(missing.isEmpty(), "heap-call setting found: " + describe(setting),
                          missing.joinIntoString(", ")))
            continue;

        for (int blockSize : {512, 64})
        {
            const auto calls = heapCallsInProcess(plugin, rate, blockSize);
            report.check(calls == 0,
                         "no heap calls in process (" + describe(setting) + ", blocks of " +
                             juce::String(blockSize) + ")",
                         juce::String((juce::int64)calls) + " calls");
        }
    }
    restoreParameterValues(plugin, before);
}

} // namespace zu::host
