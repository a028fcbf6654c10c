#pragma once

#include "zu/Acn.h"
#include "zu/AmbisonicBuses.h"
#include "zu/AmbisonicOrderDetector.h"
#include "zu/BlockSlicer.h"
#include "zu/BypassDelay.h"
#include "zu/Decibels.h"
#include "zu/HostFacingDefaults.h"
#include "zu/ParameterState.h"

#include <atomic>

namespace zu
{

/** The frame's part of prepareToPlay: restarts the order detector's schedule
    for the rate and the block size and sizes the slicer for the processor's
    channels and the block size (512 for a block size of 0). */
template <typename SampleType>
void prepareFrame(AmbisonicOrderDetector& detector, BlockSlicer<SampleType>& slicer,
                  const juce::dsp::ProcessSpec& spec, float holdMs = orderDetectionHoldMs)
{
    prepareOrderDetector(detector, spec.sampleRate, effectiveBlockSize((int)spec.maximumBlockSize), holdMs);
    slicer.prepare(spec);
}

/** Runs the detector on a block before the processor changes it and
    publishes the result for the editor. The order returned never exceeds
    maxOrder, however wide the host's buffer. Audio thread. */
template <typename SampleType>
int detectAndPublishOrder(AmbisonicOrderDetector& detector, const juce::AudioBuffer<SampleType>& block,
                          int maxOrder, std::atomic<int>& published)
{
    const int order = juce::jmin(detectAmbisonicOrder(detector, block), maxOrder);
    published.store(order);
    return order;
}

/** As above, and also limited to the order the input's first inputChannels
    channels carry: the order that is published and returned. Audio thread. */
template <typename SampleType>
int detectAndPublishOrder(AmbisonicOrderDetector& detector, const juce::AudioBuffer<SampleType>& block,
                          int maxOrder, int inputChannels, std::atomic<int>& published)
{
    const int order =
        orderWithinChannels(juce::jmin(detectAmbisonicOrder(detector, block), maxOrder), inputChannels);
    published.store(order);
    return order;
}

} // namespace zu
