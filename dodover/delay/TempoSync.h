#pragma once

#include "delay/TapDelayLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace zu::delay
{

/** Length in beats of each note value a tap can follow, indexed by the
    "Delay" i "_syncFactor" parameter (the nearest floats of the fractions). */
inline constexpr std::array<float, 20> syncFactorTable{
    1.0f / 32.0f, 1.0f / 24.0f, 1.0f / 16.0f, 1.0f / 12.0f, 1.0f / 8.0f, 1.0f / 6.0f, 1.0f / 5.0f,
    1.0f / 4.0f,  1.0f / 3.0f,  1.0f / 2.0f,  2.0f / 3.0f,  3.0f / 4.0f, 1.0f,        1.5f,
    2.0f,         3.0f,         4.0f,         5.0f,         6.0f,        8.0f};

/** The texts of the note values, in the order of syncFactorTable. */
const juce::StringArray& syncFactorTexts();

/** A tap time limited to what a line holds: 0 to longestTapTimeMs (NaN gives 0). */
float limitTapTimeMs(float milliseconds);

/** The time of a note value at a tempo, in single precision:
    beats x 60000 / bpm, limited to the line (so a slow tempo, 0 bpm or a
    factor index outside the table never asks for more than the line holds). */
float syncedTimeMs(int syncFactorIndex, double bpm);

/** Refreshes the tempo from the host's play head, once per block on the audio
    thread. With a position, the info goes back to the framework's defaults
    (120 bpm) and takes the host's tempo when it gives a usable one (finite,
    above 0); without a position or a play head it keeps what it held. */
void readTempo(const juce::AudioPlayHead* playHead, juce::AudioPlayHead::CurrentPositionInfo& info);

/** The hand-off of synchronised tap times from the audio thread to the
    time parameters: one slot per tap holding the latest time (ms) and a flag
    that it is new. publish() is wait-free (audio thread, or the thread of the
    processor's reset); applyTo() runs on one thread at a time, never the
    audio thread (it notifies listeners, which lock). */
class SyncedTapTimes
{
public:
    static constexpr int maxTaps = 5;

    void publish(int tap, float milliseconds) noexcept;

    /** Takes the new time of a tap, if one was published since the last take. */
    bool take(int tap, float& milliseconds) noexcept;

    /** For each tap with a new time: sets the parameter "Delay" i "_time"
        to the time, on its step, when it holds another value, notifying the
        host and the store, which writes its tree on the message thread. */
    void applyTo(juce::AudioProcessorValueTreeState& parameters, int numTaps);

private:
    std::array<std::atomic<float>, maxTaps> times{};
    std::array<std::atomic<bool>, maxTaps> fresh{};
};

} // namespace zu::delay
