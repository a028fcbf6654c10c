#include "zu/AmbisonicOrderDetector.h"

#include <cmath>
#include <limits>

namespace zu
{
namespace
{

// The largest order of any layout of the family (121 channels).
constexpr int highestOrder = 10;

template <typename SampleType>
SampleType levelOf(const juce::AudioBuffer<SampleType>& buffer, int channel)
{
    if (channel >= buffer.getNumChannels() || buffer.getNumSamples() <= 0)
        return SampleType(0);
    return buffer.getRMSLevel(channel, 0, buffer.getNumSamples());
}

// Blocks per hold time, at least 1, in single precision.
int periodFor(double sampleRate, int blockSize, float holdMs)
{
    const float blockDurationMs = (float)blockSize * 1000.0f / (float)sampleRate;
    const float blocksPerHold = std::floor(holdMs / blockDurationMs);

    if (!(blockDurationMs > 0.0f) || !std::isfinite(blocksPerHold))
        return 1;
    if (blocksPerHold >= (float)std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return juce::jmax(1, (int)blocksPerHold);
}

} // namespace

void prepareOrderDetector(AmbisonicOrderDetector& detector, double sampleRate, int blockSize, float holdMs)
{
    detector.callCounter = 0;
    detector.period = periodFor(sampleRate, blockSize, holdMs);
    detector.sampleRate = sampleRate;
    detector.holdMs = holdMs;
    detector.periodBlockSize = blockSize;
}

template <typename SampleType>
int detectAmbisonicOrder(AmbisonicOrderDetector& detector, const juce::AudioBuffer<SampleType>& buffer)
{
    const int cap =
        juce::jmin(highestOrder, (int)std::floor(std::sqrt((double)buffer.getNumChannels()) - 1.0));

    if (cap < detector.detectedOrder)
        detector.detectedOrder = cap;

    // Hosts announce a maximum and often send much less: a period counted in
    // blocks of the announced size would analyse far more often than the
    // hold time asks (every second block of 64 samples when 8192 were announced).
    const int numSamples = buffer.getNumSamples();
    if (detector.sampleRate > 0.0 && numSamples != detector.periodBlockSize)
    {
        detector.period = periodFor(detector.sampleRate, numSamples, detector.holdMs);
        detector.periodBlockSize = numSamples;
    }

    const int calls = detector.callCounter++;
    if (calls != 0)
    {
        if (detector.callCounter >= detector.period)
            detector.callCounter = 0;
        return detector.detectedOrder;
    }

    const auto threshold = (SampleType)orderSilenceThreshold;
    const SampleType sum0 = levelOf(buffer, 0);
    const SampleType sum1 = levelOf(buffer, 1) + levelOf(buffer, 2) + levelOf(buffer, 3);

    if ((sum0 + sum1) * SampleType(0.5) <= threshold)
        return detector.detectedOrder;

    int silentRun = 0;
    for (int n = 2; n <= cap; ++n)
    {
        const int centre = n * n + n;
        const SampleType sum =
            levelOf(buffer, centre - n) + levelOf(buffer, centre) + levelOf(buffer, centre + n);

        if (sum <= threshold)
        {
            if (++silentRun == 2)
            {
                detector.detectedOrder = n - 2;
                break;
            }
        }
        else
        {
            detector.detectedOrder = n;
            silentRun = 0;
        }
    }

    return detector.detectedOrder;
}

template int detectAmbisonicOrder<float>(AmbisonicOrderDetector&, const juce::AudioBuffer<float>&);
template int detectAmbisonicOrder<double>(AmbisonicOrderDetector&, const juce::AudioBuffer<double>&);

} // namespace zu
