/*
 * Mixes five phase-aligned signals into a stereo pair, sample by sample, through a sum and a
 * difference signal.
 */
#include "monitor/UhjMatrix.h"
#include "monitor/FirstOrderChannels.h"

#include <cmath>

namespace zu::monitor
{

void encodeUhj(const juce::AudioBuffer<float>& inPhase, const juce::AudioBuffer<float>& quadrature,
               juce::AudioBuffer<float>& output, int numSamples)
{
    const float root2 = std::sqrt(2.0f);
    const float sW = 0.9397f, sX = root2 * 0.1856f;
    const float dXq = root2 * 0.5099f, dWq = -0.342f, dY = root2 * 0.6555f;

    const float* w = inPhase.getReadPointer(channelW);
    const float* y = inPhase.getReadPointer(channelY);
    const float* x = inPhase.getReadPointer(channelX);
    const float* wq = quadrature.getReadPointer(channelW);
    const float* xq = quadrature.getReadPointer(channelX);
    float* left = output.getWritePointer(0);
    float* right = output.getWritePointer(1);

    for (int i = 0; i < numSamples; ++i)
    {
        const float s = sW * w[i] + sX * x[i];
        const float d = dXq * xq[i] + dWq * wq[i] + dY * y[i];
        // Left plus right gives s and left minus right gives d. Y enters only d, so it comes out
        // with opposite signs: y = 1 alone gives about 0.4635 left and -0.4635 right.
        left[i] = 0.5f * (s + d);
        right[i] = 0.5f * (s - d);
    }
}

} // namespace zu::monitor
