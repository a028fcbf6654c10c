#include "delay/AmbiDelayAudioProcessor.h"

#include "delay/TapTail.h"
#include "delay/editor/AmbiDelayAudioProcessorEditor.h"

#include <algorithm>
#include <cmath>

namespace zu::delay
{
namespace
{

// How often synchronised tap times reach the parameters, and the message
// thread serves the lines.
constexpr int publicationIntervalMs = 50;
constexpr int serviceIntervalMs = 50;

} // namespace

template <typename T>
void DelayTapSet<T>::release()
{
    delayLines.clear();
    rotators.clear();
    for (auto& mailbox : mailboxes)
        mailbox.empty();
    tapBuffer.setSize(0, 0);
    wetBuffer.setSize(0, 0);
    lineSpec = {};
}

template <typename T>
void DelayTapSet<T>::serviceMailboxes()
{
    for (auto& mailbox : mailboxes)
    {
        mailbox.disposeRetired();
        mailbox.deliver([this] { return TapDelayLine<T>::makeMemory(lineSpec); });
    }
}

AmbiDelayAudioProcessor::AmbiDelayAudioProcessor()
    : AudioProcessor(makeAmbisonicBuses()), maxOrder(getMaxAmbisonicOrder(currentHost().wrapperType())),
      parameters(*this, nullptr, "zqDelayParams", createDelayParameterLayout())
{
    dryGainDb = parameters.getRawParameterValue("dryGain_dB");
    wetGainDb = parameters.getRawParameterValue("wetGain_dB");
    for (int tap = 0; tap < numTaps; ++tap)
    {
        auto& p = tapParameters[(size_t)tap];
        const auto raw = [&](const char* suffix)
        { return parameters.getRawParameterValue(tapParameterId(tap, suffix)); };
        p.time = raw("_time");
        p.syncFactor = raw("_syncFactor");
        p.sync = raw("_sync");
        p.gainDb = raw("_dBgain");
        p.feedbackDb = raw("_dBfeedback");
        p.yaw = raw("_yaw");
        p.pitch = raw("_pitch");
        p.roll = raw("_roll");
        p.bypass = raw("_bypass");
    }

    startTimer(serviceIntervalMs);
    isReaperHost = currentHost().isReaper();
}

AmbiDelayAudioProcessor::~AmbiDelayAudioProcessor()
{
    publisher.stopTimer();
    stopTimer();
}

void AmbiDelayAudioProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    {
        const juce::ScopedLock lock(handOffLock);
        const int maxBlockSize = effectiveBlockSize(samplesPerBlock);
        if (getProcessingPrecision() == doublePrecision)
        {
            floatTaps.release();
            prepareTaps(doubleTaps, sampleRate, maxBlockSize);
        }
        else
        {
            doubleTaps.release();
            prepareTaps(floatTaps, sampleRate, maxBlockSize);
        }
    }

    reset();
    publisher.startTimer(publicationIntervalMs);
}

void AmbiDelayAudioProcessor::releaseResources()
{
    // A host releases before it lets the edit controller go: no parameter
    // change may be on its way to the controller then.
    publisher.stopTimer();
}

template <typename T>
void AmbiDelayAudioProcessor::prepareTaps(DelayTapSet<T>& taps, double sampleRate, int maxBlockSize)
{
    // New lines are empty, so the memory of the old ones can serve again
    // where it has the same shape: hosts prepare often, and making and
    // writing 10 s of 64 channels each time is what costs.
    using Memory = typename TapDelayLine<T>::Memory;
    std::array<std::unique_ptr<Memory>, zu::delay::numTaps> reusable;
    for (int tap = 0; tap < taps.delayLines.size(); ++tap)
        if (needsLineNow(tap))
            reusable[(size_t)tap] = taps.delayLines[tap]->releaseMemory();
    taps.release();

    const int channels = channelsForOrder(maxOrder);
    taps.lineSpec = {sampleRate, (juce::uint32)maxBlockSize, (juce::uint32)channels};

    for (int tap = 0; tap < numTaps; ++tap)
    {
        auto* line = taps.delayLines.add(new TapDelayLine<T>());
        line->prepareWithoutMemory(taps.lineSpec);
        if (needsLineNow(tap))
            line->adopt(TapDelayLine<T>::makeMemory(taps.lineSpec, std::move(reusable[(size_t)tap])));
        line->outGain = 1.0f;
        line->dryGain = 0.0f; // the processor mixes the dry signal itself

        // The engine needs at least first order, even for a processor
        // without buses.
        auto* rotator = taps.rotators.add(new AmbiRotator<T>());
        rotator->prepare(taps.lineSpec);
        rotator->setOrder(juce::jmax(1, maxOrder));
    }

    taps.tapBuffer.setSize(channels, maxBlockSize);
    taps.wetBuffer.setSize(channels, maxBlockSize);
    prepareFrame(detector, taps.slicer, taps.lineSpec, orderDetectionHoldMs);
}

void AmbiDelayAudioProcessor::reset()
{
    if (getProcessingPrecision() == doublePrecision)
        resetTaps(doubleTaps);
    else
        resetTaps(floatTaps);
}

template <typename T>
void AmbiDelayAudioProcessor::resetTaps(DelayTapSet<T>& taps)
{
    const int order = juce::jlimit(-1, maxOrder, detectedOrder.load());

    // Before the first preparation there are no lines: nothing to reset.
    for (int tap = 0; tap < taps.delayLines.size(); ++tap)
    {
        auto& line = *taps.delayLines[tap];
        auto& rotator = *taps.rotators[tap];
        applyTapParameters(tap, line, rotator, order);
        line.clear(); // constant time: the host may reset on its audio thread
        // Built twice in all, so that no ramp is pending: the current matrix
        // is the tap's angles.
        rotator.computeMatrix(rotator.targetYaw, rotator.targetPitch, rotator.targetRoll, order);
        if (!isTapOn(tap))
            giveUpSilentLine(taps, tap);
    }

    taps.tapBuffer.clear();
    taps.wetBuffer.clear();
}

template <typename T>
void AmbiDelayAudioProcessor::applyTapParameters(int tap, TapDelayLine<T>& line, AmbiRotator<T>& rotator,
                                                 int order)
{
    const auto& p = tapParameters[(size_t)tap];

    line.order = order;
    line.setDelayTime(updateTapTime(tap));
    line.feedbackDb = p.feedbackDb->load();
    line.gainDb = p.gainDb->load();

    // The angles go to the engine as they are; an order change rebuilds the
    // matrix at once, an angle change ramps in the engine's next block.
    rotator.targetYaw = p.yaw->load();
    rotator.targetPitch = p.pitch->load();
    rotator.targetRoll = p.roll->load();
    if (rotator.order != order)
    {
        rotator.order = order;
        rotator.computeMatrix(rotator.targetYaw, rotator.targetPitch, rotator.targetRoll, order);
    }
}

float AmbiDelayAudioProcessor::updateTapTime(int tap)
{
    const auto& p = tapParameters[(size_t)tap];
    if ((int)p.sync->load() == 0)
        return limitTapTimeMs(p.time->load());

    const float time = syncedTimeMs((int)p.syncFactor->load(), positionInfo.bpm);
    syncedTapTimes.publish(tap, time);
    return time;
}

double AmbiDelayAudioProcessor::getTailLengthSeconds() const
{
    double longest = 0.0;
    for (int tap = 0; tap < numTaps; ++tap)
    {
        if (!isTapOn(tap))
            continue;
        const auto& p = tapParameters[(size_t)tap];
        const float time = (int)p.sync->load() == 0
                               ? limitTapTimeMs(p.time->load())
                               : syncedTimeMs((int)p.syncFactor->load(), tempoBpm.load());
        longest = std::max(longest, tapTailSeconds(time, p.feedbackDb->load()));
    }
    return longest;
}

void AmbiDelayAudioProcessor::publishSyncedTapTimes()
{
    const std::lock_guard<std::mutex> lock(publicationLock);
    syncedTapTimes.applyTo(parameters, numTaps);
}

void AmbiDelayAudioProcessor::serviceTapLines()
{
    const juce::ScopedTryLock lock(handOffLock);
    if (!lock.isLocked())
        return; // a preparation is rebuilding the lines: the next tick serves them

    floatTaps.serviceMailboxes();
    doubleTaps.serviceMailboxes();
}

bool AmbiDelayAudioProcessor::holdsLine(int tap) const
{
    const auto holds = [tap](const auto& taps)
    { return juce::isPositiveAndBelow(tap, taps.delayLines.size()) && taps.delayLines[tap]->hasMemory(); };
    return holds(floatTaps) || holds(doubleTaps);
}

void AmbiDelayAudioProcessor::timerCallback()
{
    serviceTapLines();
}

bool AmbiDelayAudioProcessor::isTapOn(int tap) const
{
    return tapParameters[(size_t)tap].bypass->load() == 0.0f;
}

// Memory for the taps that are on; the others get theirs when they are
// switched on, except in an offline render, which has no time to wait for
// the message thread: there every tap keeps a line, so that a tap switched
// on by automation sounds the same in every render.
bool AmbiDelayAudioProcessor::needsLineNow(int tap) const
{
    return isTapOn(tap) || isNonRealtime();
}

template <typename T>
bool AmbiDelayAudioProcessor::takeLine(DelayTapSet<T>& taps, int tap)
{
    auto& line = *taps.delayLines[tap];
    if (line.hasMemory())
        return true;

    auto& mailbox = taps.mailboxes[(size_t)tap];
    if (auto memory = mailbox.collect())
    {
        line.adopt(std::move(memory));
        return true;
    }
    mailbox.ask();
    return false;
}

template <typename T>
void AmbiDelayAudioProcessor::giveUpSilentLine(DelayTapSet<T>& taps, int tap)
{
    auto& line = *taps.delayLines[tap];
    auto& mailbox = taps.mailboxes[(size_t)tap];
    if (needsLineNow(tap) || !mailbox.canRetire())
        return;
    if (line.hasMemory())
    {
        if (line.holdsOnlySilence())
            mailbox.retire(line.releaseMemory());
    }
    else if (auto memory = mailbox.collect())
        mailbox.retire(std::move(memory)); // asked for while on, delivered once off
}

void AmbiDelayAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processTaps(floatTaps, buffer);
}

void AmbiDelayAudioProcessor::processBlock(juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    processTaps(doubleTaps, buffer);
}

template <typename T>
void AmbiDelayAudioProcessor::processTaps(DelayTapSet<T>& taps, juce::AudioBuffer<T>& buffer)
{
    readTempo(getPlayHead(), positionInfo);
    tempoBpm.store(positionInfo.bpm);
    juce::ScopedNoDenormals noDenormals;

    const int numInputs = juce::jmin(getTotalNumInputChannels(), buffer.getNumChannels());
    const int numOutputs = juce::jmin(getTotalNumOutputChannels(), buffer.getNumChannels());
    for (int ch = numInputs; ch < numOutputs; ++ch)
        buffer.clear(ch, 0, buffer.getNumSamples());

    taps.slicer.process(buffer, [&](juce::AudioBuffer<T>& piece) { processPiece(taps, piece, numInputs); });
}

template <typename T>
void AmbiDelayAudioProcessor::processPiece(DelayTapSet<T>& taps, juce::AudioBuffer<T>& piece, int numInputs)
{
    const int numSamples = piece.getNumSamples();
    const int inputs = juce::jmin(numInputs, piece.getNumChannels());

    // The taps run on the channels of the detected order that the input has.
    const int order = detectAndPublishOrder(detector, piece, maxOrder, inputs, detectedOrder);
    const int wetChannels = channelsForOrder(order);

    const float wet = decibelsToGain(wetGainDb->load());
    const float dry = decibelsToGain(dryGainDb->load());

    // Not prepared for this sample type (no host does that): dry only.
    const bool prepared =
        taps.delayLines.size() == numTaps && numSamples <= (int)taps.lineSpec.maximumBlockSize;

    if (prepared && order >= 0)
    {
        // Both buffers take this block's length, channel after channel in
        // their allocation: clearing and summing touch this block only, not
        // the largest one the host announced.
        for (auto* work : {&taps.tapBuffer, &taps.wetBuffer})
        {
            work->setSize(work->getNumChannels(), numSamples, false, false, true);
            work->clear();
        }

        for (int tap = 0; tap < numTaps; ++tap)
        {
            if (!isTapOn(tap))
            {
                // A bypassed tap keeps a line that holds sound as it is.
                giveUpSilentLine(taps, tap);
                continue;
            }
            if (!takeLine(taps, tap))
                continue; // silent until its line arrives: it has no past yet

            auto& line = *taps.delayLines[tap];
            auto& rotator = *taps.rotators[tap];
            applyTapParameters(tap, line, rotator, order);

            line.process(piece, taps.tapBuffer);
            juce::dsp::AudioBlock<T> block(taps.tapBuffer.getArrayOfWritePointers(),
                                           (size_t)taps.tapBuffer.getNumChannels(), 0, (size_t)numSamples);
            rotator.process(block);

            for (int ch = 0; ch < wetChannels; ++ch)
                taps.wetBuffer.addFrom(ch, 0, taps.tapBuffer, ch, 0, numSamples);
        }
    }

    for (int ch = 0; ch < inputs; ++ch)
        piece.applyGain(ch, 0, numSamples, (T)dry);

    if (prepared)
        for (int ch = 0; ch < wetChannels; ++ch)
            piece.addFrom(ch, 0, taps.wetBuffer, ch, 0, numSamples, (T)wet);
}

bool AmbiDelayAudioProcessor::isBusesLayoutSupported(const BusesLayout& layout) const
{
    return isAmbisonicLayoutSupported(layout, isReaperHost);
}

juce::AudioProcessorEditor* AmbiDelayAudioProcessor::createEditor()
{
    return new AmbiDelayAudioProcessorEditor(*this, parameters);
}

void AmbiDelayAudioProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    saveParameterState(parameters, destination);
}

void AmbiDelayAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    restoreParameterState(parameters, data, sizeInBytes);
}

} // namespace zu::delay
