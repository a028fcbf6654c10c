#include "zu/AmbisonicOrderDetector.h"
#include "zu/Acn.h"
#include "zu/Lanes.h"

#include <cmath>
#include <limits>

namespace zu
{
namespace
{

// The largest order of any layout of the family (121 channels).
constexpr int highestOrder = 10;

// The squares of one sample of several channels, summed in double precision
// lane by lane: each lane is the channel's own sum, in the order and with
// the roundings of AudioBuffer::getRMSLevel (a float sample's square is
// formed in float).
inline void addSquares(const float* const* channels, int i, Lanes<double> (&sums)[2]) noexcept
{
    const Lanes<float> x = {channels[0][i], channels[1][i], channels[2][i], channels[3][i]};
    const Lanes<float> squares = x * x;
    sums[0] += Lanes<double>{(double)squares[0], (double)squares[1]};
    sums[1] += Lanes<double>{(double)squares[2], (double)squares[3]};
}

inline void addSquares(const double* const* channels, int i, Lanes<double> (&sums)[2]) noexcept
{
    const Lanes<double> x = {channels[0][i], channels[1][i]}, y = {channels[2][i], channels[3][i]};
    sums[0] += x * x;
    sums[1] += y * y;
}

// AudioBuffer::getRMSLevel of up to four channels over the whole buffer, the
// same numbers, the four sums side by side: each is a chain of additions
// that waits on the one before, so four run in the time of one. Channels at
// or beyond the buffer's count, a buffer flagged as cleared and an empty
// buffer give 0.
template <typename SampleType>
void levelsOf(const juce::AudioBuffer<SampleType>& buffer, const int (&channels)[4], SampleType (&levels)[4])
{
    const int numSamples = buffer.getNumSamples();
    const SampleType* rows[4];
    bool present[4];
    for (int k = 0; k < 4; ++k)
    {
        present[k] = channels[k] >= 0 && channels[k] < buffer.getNumChannels();
        rows[k] = buffer.getReadPointer(present[k] ? channels[k] : 0);
    }

    Lanes<double> sums[2] = {};
    for (int i = 0; i < numSamples; ++i)
        addSquares(rows, i, sums);

    for (int k = 0; k < 4; ++k)
        levels[k] = present[k] && numSamples > 0 && !buffer.hasBeenCleared()
                        ? static_cast<SampleType>(std::sqrt(sums[k / 2][k % 2] / numSamples))
                        : SampleType(0);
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
    const int cap = juce::jmin(highestOrder, orderForChannels(buffer.getNumChannels()));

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
    if (buffer.getNumChannels() <= 0)
        return detector.detectedOrder;

    SampleType low[4];
    levelsOf(buffer, {0, 1, 2, 3}, low);
    const SampleType sum0 = low[0];
    const SampleType sum1 = low[1] + low[2] + low[3];

    if ((sum0 + sum1) * SampleType(0.5) <= threshold)
        return detector.detectedOrder;

    int silentRun = 0;
    for (int n = 2; n <= cap; n += 2)
    {
        // Orders n and n + 1 in two passes of four channels: the components
        // of degree -n, 0 and +n of each.
        SampleType levels[2][4] = {};
        const int next = n + 1;
        levelsOf(buffer, {channelOf(n, -n), channelOf(n, 0), channelOf(n, n), channelOf(next, -next)},
                 levels[0]);
        if (next <= cap)
            levelsOf(buffer, {channelOf(next, 0), channelOf(next, next), -1, -1}, levels[1]);
        const SampleType sums[2] = {levels[0][0] + levels[0][1] + levels[0][2],
                                    levels[0][3] + levels[1][0] + levels[1][1]};

        for (int k = 0; k < 2 && n + k <= cap; ++k)
        {
            if (sums[k] <= threshold)
            {
                if (++silentRun == 2)
                {
                    detector.detectedOrder = n + k - 2;
                    return detector.detectedOrder;
                }
            }
            else
            {
                detector.detectedOrder = n + k;
                silentRun = 0;
            }
        }
    }

    return detector.detectedOrder;
}

template int detectAmbisonicOrder<float>(AmbisonicOrderDetector&, const juce::AudioBuffer<float>&);
template int detectAmbisonicOrder<double>(AmbisonicOrderDetector&, const juce::AudioBuffer<double>&);

} // namespace zu
