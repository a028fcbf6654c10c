/*
 * Times work on blocks of noise and reports the cost as a share of real time. blockCost copies its
 * blocks from one noise buffer shared by all calls, while measureBlockCosts calls it for each work
 * in turn and keeps the lowest result. The noise and the clock's cost are function statics made on
 * first use, before the first block is timed, so their setup stays out of the measured time.
 */
#include "zu/testing/BlockCosts.h"
#include "zu/testing/Signals.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

namespace zu::testing
{
namespace
{

using Clock = std::chrono::steady_clock;

constexpr double rate = blockCostRate;
constexpr int channels = blockCostChannels;

// What one pair of clock readings costs, measured once as the least of many.
double clockCostSeconds()
{
    static const double least = []
    {
        double cost = 1.0;
        for (int i = 0; i < 10000; ++i)
        {
            const auto start = Clock::now();
            const auto end = Clock::now();
            cost = std::min(cost, std::chrono::duration<double>(end - start).count());
        }
        return cost;
    }();
    return least;
}

// One second of noise, made once; every measurement copies its blocks from it.
const juce::AudioBuffer<float>& noiseSource()
{
    static const auto source = []
    {
        juce::AudioBuffer<float> buffer(channels, (int)rate);
        fillNoise(buffer, 0.25f, 5);
        return buffer;
    }();
    return source;
}

} // namespace

double blockCost(const BlockWork& work, int blockSize, double secondsOfAudio, double warmUpSeconds)
{
    const auto& source = noiseSource();
    juce::AudioBuffer<float> block(channels, blockSize);
    const double clockCost = clockCostSeconds();
    // The product is truncated to samples, then divided as integers: 0.5 s is 24000 samples, or
    // 375 blocks of 64.
    const int warmUp = (int)(warmUpSeconds * rate) / blockSize;
    // At least one block is timed, so the division at the end has audio to divide by.
    const int blocks = std::max(1, (int)(secondsOfAudio * rate) / blockSize);

    double seconds = 0.0;
    int position = 0;
    for (int b = 0; b < warmUp + blocks; ++b)
    {
        // Starts over when the next block would not fit: 512-sample blocks use 93 * 512 = 47616
        // samples and skip the last 384. A block must therefore be no longer than the source.
        if (position + blockSize > source.getNumSamples())
            position = 0;
        for (int ch = 0; ch < channels; ++ch)
            block.copyFrom(ch, 0, source, ch, position, blockSize);
        position += blockSize;

        const auto start = Clock::now();
        work(block);
        const auto end = Clock::now();
        if (b >= warmUp)
            seconds += std::chrono::duration<double>(end - start).count() - clockCost;
    }
    // Divides by the audio really timed, not by the time asked for: 2 s in 512-sample blocks is
    // 187 blocks, or 95744 samples.
    return seconds / (blocks * blockSize / rate);
}

std::vector<double> measureBlockCosts(const std::vector<BlockWork>& works, int blockSize, int rounds,
                                      double secondsOfAudioPerRound)
{
    std::vector<double> best(works.size(), 1e300);
    for (int round = 0; round < rounds; ++round)
        for (size_t w = 0; w < works.size(); ++w)
            best[w] = std::min(best[w], blockCost(works[w], blockSize, secondsOfAudioPerRound));
    return best;
}

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    // When the file can't be read the strings stay empty, and the result is just the two spaces.
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void printCostRatio(const char* subject, const char* reference, int blockSize, double subjectCost,
                    double referenceCost, double aim)
{
    const double ratio = subjectCost / referenceCost;
    std::printf("%4d-sample blocks: %s %.3f %% of a core, %s %.3f %%: ratio %.2f", blockSize, subject,
                100.0 * subjectCost, reference, 100.0 * referenceCost, ratio);
    // The default aim of 0 leaves the verdict out; a ratio equal to the aim counts as met.
    if (aim > 0.0)
        std::printf(" (aim: at most %.1f, %s)", aim, ratio <= aim ? "met" : "NOT met");
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace zu::testing
