#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <string>
#include <vector>

namespace zu::testing
{

/** Work done in place on one block of 64 channels, as a host calls a plug-in. */
using BlockWork = std::function<void(juce::AudioBuffer<float>&)>;

/** The rate and the channels of the noise every cost here is measured on. */
constexpr double blockCostRate = 48000.0;
constexpr int blockCostChannels = 64;

/** What the work costs over `secondsOfAudio` of 64-channel noise at 48 kHz
    in blocks of `blockSize` samples, as a share of one core (1 is real
    time), after `warmUpSeconds` of it run untimed. Every call gets a fresh
    block of noise, copied in untimed, so the work finds its input in the
    cache as it would after the host's own copy; the calls are timed one by
    one and the clock's own cost is taken off. */
double blockCost(const BlockWork& work, int blockSize, double secondsOfAudio, double warmUpSeconds = 0.0);

/** The blockCost of each piece of work. The works take turns, round after
    round, and each one's best round counts, so that a passing load on the
    machine weighs on none of them alone. */
std::vector<double> measureBlockCosts(const std::vector<BlockWork>& works, int blockSize, int rounds = 11,
                                      double secondsOfAudioPerRound = 2.0);

/** The machine's load average as /proc/loadavg gives it (1, 5, 15 minutes). */
std::string loadAverage();

/** One line: the subject's and the reference's cost and their ratio, against
    the aim when one is given (aim > 0). */
void printCostRatio(const char* subject, const char* reference, int blockSize, double subjectCost,
                    double referenceCost, double aim = 0.0);

} // namespace zu::testing
