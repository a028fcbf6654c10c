#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zu
{

/** The ambisonic order a processor's input really carries, re-evaluated every
    `period` blocks from the RMS level of each order. The period follows the
    length of the blocks the host sends, so the analyses keep their spacing
    in time (and their cost) however large a block the host announced. Audio
    thread only, apart from prepareOrderDetector, which is never concurrent
    with processing. */
struct AmbisonicOrderDetector
{
    int callCounter = 0;   // blocks since the last analysis; 0: the next call analyses
    int period = 10;       // analysis interval in blocks
    int detectedOrder = 7; // last result, returned between analyses

    // Set by preparation: what the period is worked out from, and the block
    // length it was last worked out for. Without a rate the period stays as set.
    double sampleRate = 0.0;
    float holdMs = 0.0f;
    int periodBlockSize = 0;
};

/** Below or at this RMS level (2^-23) an order counts as silent. */
inline constexpr double orderSilenceThreshold = 1.0 / 8388608.0;

/** Hold times of the analysis: the equaliser's is longer. */
inline constexpr float orderDetectionHoldMs = 100.0f;
inline constexpr float equaliserOrderDetectionHoldMs = 200.0f;

/** Restarts the schedule: the next call analyses, then every
    max(1, floor(holdMs / block duration)) calls, the duration of the blocks
    as they come (blockSize until then). A block size or rate that gives no
    positive block duration analyses every second call. */
void prepareOrderDetector(AmbisonicOrderDetector& detector, double sampleRate, int blockSize,
                          float holdMs = orderDetectionHoldMs);

/** The effective order of the block, never above the order its channels
    carry (orderForChannels) nor above 10: the levels of orders 0 and 1 decide whether the block is
    silent (then the last order stays); from order 2 up, the components of
    degree -n, 0 and +n decide, and two silent orders in a row end the search
    two orders below. Reads the buffer only. */
template <typename SampleType>
int detectAmbisonicOrder(AmbisonicOrderDetector& detector, const juce::AudioBuffer<SampleType>& buffer);

} // namespace zu
