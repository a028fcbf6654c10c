/*
 * Turns note values and the host's tempo into tap times and carries them to the "_time"
 * parameters. The audio thread publishes into one slot per tap; another thread later runs applyTo,
 * which takes what is new. A slot keeps the latest time alone, so earlier ones published between
 * two passes are skipped.
 */
#include "delay/TempoSync.h"

#include "delay/DelayParameters.h"

#include <cmath>

namespace zu::delay
{

const juce::StringArray& syncFactorTexts()
{
    static const juce::StringArray texts{"1/32", "1/24", "1/16", "1/12", "1/8", "1/6", "1/5",
                                         "1/4",  "1/3",  "1/2",  "2/3",  "3/4", "1",   "3/2",
                                         "2",    "3",    "4",    "5",    "6",   "8"};
    return texts;
}

float limitTapTimeMs(float milliseconds)
{
    return milliseconds > 0.0f ? std::min(milliseconds, longestTapTimeMs) : 0.0f;
}

float syncedTimeMs(int syncFactorIndex, double bpm)
{
    // One beat (index 12) at 120 bpm gives 500 ms; eight beats (index 19) at 30 bpm would be 16000
    // ms and end at 10000.
    const auto index = (size_t)juce::jlimit(0, (int)syncFactorTable.size() - 1, syncFactorIndex);
    // 0 bpm gives infinity, which the limit turns into the longest time.
    return limitTapTimeMs(syncFactorTable[index] * 60000.0f / (float)bpm);
}

void readTempo(const juce::AudioPlayHead* playHead, juce::AudioPlayHead::CurrentPositionInfo& info)
{
    if (playHead == nullptr)
        return;

    const auto position = playHead->getPosition();
    if (!position.hasValue())
        return;

    // Reset before the tempo is read, so a position without a usable one gives 120 bpm, not the
    // previous block's tempo.
    info.resetToDefault();
    if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite(*bpm) && *bpm > 0.0)
        info.bpm = *bpm;
}

void SyncedTapTimes::publish(int tap, float milliseconds) noexcept
{
    if (tap < 0 || tap >= maxTaps)
        return;
    times[(size_t)tap].store(milliseconds, std::memory_order_relaxed);
    // Stored after the time: the release pairs with the acquire in take, so a thread that sees the
    // flag also sees the time.
    fresh[(size_t)tap].store(true, std::memory_order_release);
}

bool SyncedTapTimes::take(int tap, float& milliseconds) noexcept
{
    if (tap < 0 || tap >= maxTaps)
        return false;
    bool expected = true;
    // The flag is cleared before the time is read: a publish in between raises it again, so the
    // newest time is not lost, at worst taken twice.
    if (!fresh[(size_t)tap].compare_exchange_strong(expected, false, std::memory_order_acquire))
        return false;
    milliseconds = times[(size_t)tap].load(std::memory_order_relaxed);
    return true;
}

void SyncedTapTimes::applyTo(juce::AudioProcessorValueTreeState& parameters, int numTapsToWrite)
{
    for (int tap = 0; tap < juce::jmin(numTapsToWrite, maxTaps); ++tap)
    {
        float time = 0.0f;
        if (!take(tap, time))
            continue;

        auto* parameter = parameters.getParameter(tapParameterId(tap, "_time"));
        if (parameter == nullptr)
            continue;
        // Compared as the parameter will hold it: an unchanged time then
        // sends the host no edit at every pass.
        const auto& range = parameter->getNormalisableRange();
        // With the 0.5 ms step, 333.33 ms is held as 333.5.
        const float heldTime = range.snapToLegalValue(time);
        if (range.snapToLegalValue(range.convertFrom0to1(parameter->getValue())) != heldTime)
            parameter->setValueNotifyingHost(range.convertTo0to1(heldTime));
    }
}

} // namespace zu::delay
