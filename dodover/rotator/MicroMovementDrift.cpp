#include "rotator/MicroMovementDrift.h"

#include <cmath>

namespace zu::rotator
{

void MicroMovementDrift::prepare(double sampleRate)
{
    // A segment of at least one sample, so the slope stays finite whatever the rate.
    segmentLength = juce::jmax(1, (int)std::nearbyint((float)sampleRate * segmentSeconds));
}

void MicroMovementDrift::restart(float size)
{
    counter = 0;
    target = nextTarget(size);
    start = 0.0f;
    slope = target / (float)segmentLength;
}

float MicroMovementDrift::advance(int subLength, float size)
{
    const float offset = float(counter) * slope + start;
    counter += subLength;

    // A sub-block longer than a segment passes several segment ends; each
    // draws its target, so the offset never runs past the last one.
    while (counter > segmentLength)
    {
        start = target;
        target = nextTarget(size);
        counter -= segmentLength;
        slope = (target - start) / float(segmentLength);
    }
    return offset;
}

} // namespace zu::rotator
