#pragma once

#include <juce_core/juce_core.h>

namespace zu::rotator
{

/** Random micro head movements: a yaw offset in degrees that moves in
    straight lines between random targets in [-size, size), a new target
    every segment (0.4 s). Advanced once per sub-block on the audio thread;
    prepared on the message thread while the audio thread is idle. */
class MicroMovementDrift
{
public:
    /** Segment length for a sample rate: round(rate * 0.4), ties to even. */
    void prepare(double sampleRate);

    /** Starts from 0 towards a new target. */
    void restart(float size);

    /** The offset for a sub-block of subLength samples that starts now; then
        moves on by subLength samples, drawing new targets at segment ends. */
    float advance(int subLength, float size);

    juce::Random random;

    static constexpr float segmentSeconds = 0.4f;
    int segmentLength = 0;
    int counter = 0;
    float start = 0.0f, target = 0.0f, slope = 0.0f;

private:
    float nextTarget(float size) { return 2.0f * random.nextFloat() * size - size; }
};

} // namespace zu::rotator
