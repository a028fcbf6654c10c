#include "rotator/AmbiRotateAudioProcessor.h"

#include "rotator/editor/AmbiRotateAudioProcessorEditor.h"

#include "rotator/OscAngleMessages.h"
#include "rotator/SubBlocks.h"

#include <cmath>

namespace zu::rotator
{

namespace
{
// How often the message thread takes the angles the other threads posted.
constexpr int mailboxIntervalMs = 20;
} // namespace

AmbiRotateAudioProcessor::AmbiRotateAudioProcessor(HidApi& hidApi)
    : AudioProcessor(makeAmbisonicBuses()), maxOrder(getMaxAmbisonicOrder(currentHost().wrapperType())),
      parameters(*this, nullptr, "zqRotateParams", createRotatorParameterLayout()),
      tracker("EDTracker", hidApi)
{
    parameters.state.setProperty(oscPortProperty, defaultOscPort, nullptr);

    yawParameter = parameters.getRawParameterValue("yaw");
    pitchParameter = parameters.getRawParameterValue("pitch");
    rollParameter = parameters.getRawParameterValue("roll");
    updateRate = parameters.getRawParameterValue("updateRate");
    microMovements = parameters.getRawParameterValue("microMovements");
    enableConnection = parameters.getRawParameterValue("enableConnection");
    oscConnect = parameters.getRawParameterValue("oscConnect");
    yawFlip = parameters.getRawParameterValue("yawFlip");
    pitchFlip = parameters.getRawParameterValue("pitchFlip");
    rollFlip = parameters.getRawParameterValue("rollFlip");
    angleRange = parameters.getParameterRange("yaw");

    bindAngleValues();
    oscReceiver.addListener(this);

    {
        const std::lock_guard<std::mutex> lock(trackerLock);
        trackerOpen = tracker.open();
        if (trackerOpen)
        {
            tracker.readAngles();
            yawValue = tracker.yaw;
            pitchValue = tracker.pitch;
            rollValue = tracker.roll;
        }
    }

    isReaperHost = currentHost().isReaper();
    startTimer(mailboxIntervalMs);
}

AmbiRotateAudioProcessor::~AmbiRotateAudioProcessor()
{
    // The receiver's thread first, so no callback reaches a half-destroyed processor.
    disconnectOsc();
    oscReceiver.removeListener(this);
    stopTimer();

    const std::lock_guard<std::mutex> lock(trackerLock);
    tracker.close();
}

void AmbiRotateAudioProcessor::bindAngleValues()
{
    for (auto [value, id] : {std::pair{&yawValue, "yaw"}, {&pitchValue, "pitch"}, {&rollValue, "roll"}})
    {
        auto child = parameters.state.getChildWithProperty("id", id);
        value->referTo(child, "value", nullptr);
    }
}

void AmbiRotateAudioProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    const int maximumBlock = effectiveBlockSize(samplesPerBlock);
    trackerActive = enableConnection->load() != 0.0f && trackerOpen.load();

    updateRateLabelsDirty = samplesPerBlock != lastBlockSize.load() || sampleRate != lastSampleRate.load();
    lastBlockSize = samplesPerBlock;
    lastSampleRate = sampleRate;

    detectedOrder = maxOrder;
    const juce::dsp::ProcessSpec spec{sampleRate, (juce::uint32)maximumBlock,
                                      (juce::uint32)channelsForOrder(maxOrder)};
    rotator.prepare(spec);
    rotator.setOrder(maxOrder);
    // Nothing here touches the state tree: hosts prepare on threads other
    // than the message thread, where the store's timer writes the tree. The
    // angle writers stay bound from construction and each state load.

    hasTrackedAngles = false;
    if (trackerActive)
    {
        const std::lock_guard<std::mutex> lock(trackerLock);
        pollTracker();
        microActive = false;
    }
    else
        microActive = microMovements->load() > 0.0f;

    drift.prepare(sampleRate);
    if (microActive)
        drift.restart(microMovements->load());

    // The matrix of the angles the blocks will ask for, flips included: the
    // engine compares the next targets with the angles it last applied, not
    // with this matrix, so any other matrix here would stay until they change.
    setRestingTargets();
    rotator.computeMatrix(rotator.targetYaw, rotator.targetPitch, rotator.targetRoll, detectedOrder);
    prepareFrame(detector, slicer, spec);
    reset();
}

void AmbiRotateAudioProcessor::reset()
{
    setRestingTargets();
    if (detectedOrder.load() != rotator.order)
    {
        rotator.order = detectedOrder;
        rotator.computeMatrix(rotator.targetYaw, rotator.targetPitch, rotator.targetRoll, rotator.order);
    }
}

AmbiRotateAudioProcessor::Angles AmbiRotateAudioProcessor::parameterAngles() const noexcept
{
    return {yawParameter->load(), pitchParameter->load(), rollParameter->load()};
}

// What the engine turns by: the drift added to the yaw, each axis negated
// when its flip is on.
AmbiRotateAudioProcessor::Angles AmbiRotateAudioProcessor::heardAngles(Angles angles,
                                                                       float microOffset) const noexcept
{
    const auto sign = [](const std::atomic<float>* flip) { return flip->load() != 0.0f ? -1.0f : 1.0f; };
    return {(angles.yaw + microOffset) * sign(yawFlip), angles.pitch * sign(pitchFlip),
            angles.roll * sign(rollFlip)};
}

void AmbiRotateAudioProcessor::setEngineTargets(const Angles& heard) noexcept
{
    rotator.targetYaw = heard.yaw;
    rotator.targetPitch = heard.pitch;
    rotator.targetRoll = heard.roll;
}

// Between blocks: the tracker's last angles while it drives the rotation,
// else the parameters', without drift.
void AmbiRotateAudioProcessor::setRestingTargets() noexcept
{
    const bool tracking = trackerActive.load() && hasTrackedAngles;
    setEngineTargets(heardAngles(tracking ? trackedAngles : parameterAngles(), 0.0f));
}

float AmbiRotateAudioProcessor::snapAngle(float degrees) const noexcept
{
    return angleRange.snapToLegalValue(degrees);
}

// Reads the tracker once with trackerLock held: true with trackedAngles
// holding the angles relative to the reference, snapped (also posted for the
// parameters), false when nothing was read; a read error marks the tracker
// not open.
bool AmbiRotateAudioProcessor::pollTracker()
{
    if (tracker.readAngles() != 0)
    {
        trackerOpen = false;
        return false;
    }

    const auto measured = rotator.getRelativeAngles(tracker.yaw, tracker.pitch, tracker.roll);
    angleMailbox.post(Axis::yaw, measured.yaw);
    angleMailbox.post(Axis::pitch, measured.pitch);
    angleMailbox.post(Axis::roll, measured.roll);
    trackedAngles = {snapAngle(measured.yaw), snapAngle(measured.pitch), snapAngle(measured.roll)};
    hasTrackedAngles = true;
    return true;
}

void AmbiRotateAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    slicer.process(buffer, [this](juce::AudioBuffer<float>& piece) { processPiece(piece); });

    // Channels beyond the largest order carry nothing (pieces of a long block
    // leave them as they came).
    for (int ch = channelsForOrder(maxOrder); ch < buffer.getNumChannels(); ++ch)
        buffer.clear(ch, 0, buffer.getNumSamples());
}

void AmbiRotateAudioProcessor::processPiece(juce::AudioBuffer<float>& piece)
{
    const int numSamples = piece.getNumSamples();
    const int numChannels = piece.getNumChannels();
    const int inputs = juce::jmin(getTotalNumInputChannels(), numChannels);

    const bool trackerOn = enableConnection->load() != 0.0f && trackerOpen.load();
    trackerActive = trackerOn;

    const int order = detectAndPublishOrder(detector, piece, maxOrder, inputs, detectedOrder);

    for (int ch = inputs; ch < numChannels; ++ch)
        piece.clear(ch, 0, numSamples);

    const float microSize = microMovements->load();
    const int count = subBlockCount(trackerOn, microSize, updateRate->load());
    const bool drifting = !trackerOn && microSize > 0.0f;
    microActive = drifting;
    const int subLength = numSamples / count;

    for (int i = 0; i < count; ++i)
    {
        Angles angles = parameterAngles();
        float microOffset = 0.0f;

        if (trackerOn)
        {
            // The message thread may hold the lock (Connect, Rezero): then
            // the parameters drive this sub-block.
            std::unique_lock<std::mutex> lock(trackerLock, std::try_to_lock);
            if (lock.owns_lock() && pollTracker())
                angles = trackedAngles;
        }
        else if (drifting)
            microOffset = drift.advance(subLength, microSize);

        setEngineTargets(heardAngles(angles, microOffset));

        if (order != rotator.order)
        {
            rotator.order = order;
            rotator.computeMatrix(rotator.targetYaw, rotator.targetPitch, rotator.targetRoll, order);
        }

        const auto part = subBlock(i, count, numSamples);
        juce::dsp::AudioBlock<float> block(piece.getArrayOfWritePointers(), (size_t)numChannels,
                                           (size_t)part.start, (size_t)part.length);
        rotator.process(block);
    }
}

bool AmbiRotateAudioProcessor::isBusesLayoutSupported(const BusesLayout& layout) const
{
    return isAmbisonicLayoutSupported(layout, isReaperHost);
}

juce::AudioProcessorEditor* AmbiRotateAudioProcessor::createEditor()
{
    return new AmbiRotateAudioProcessorEditor(*this, parameters);
}

void AmbiRotateAudioProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    saveParameterState(parameters, destination);
}

void AmbiRotateAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // States of this plug-in saved before the tracker switch existed come
    // back with the connection allowed. A block that is not ours changes
    // nothing, the switch included.
    if (restoreParameterState(parameters, data, sizeInBytes))
    {
        const auto xml = getXmlFromBinary(data, sizeInBytes);
        bool hasSwitch = false;
        for (const auto* child : xml->getChildWithTagNameIterator("PARAM"))
            hasSwitch = hasSwitch || child->getStringAttribute("id") == "enableConnection";
        if (!hasSwitch)
            setThroughState(parameters, "enableConnection", 1.0f);
    }

    bindAngleValues();

    // Only a user who switched OSC on gets a listening socket; the stored
    // port stays in the state either way.
    if (oscConnect->load() != 0.0f)
        connectOsc((int)parameters.state.getProperty(oscPortProperty, 0));
    else
        disconnectOsc();
}

bool AmbiRotateAudioProcessor::connectTracker()
{
    setThroughState(parameters, "enableConnection", 1.0f);
    const std::lock_guard<std::mutex> lock(trackerLock);
    trackerOpen = tracker.open();
    return trackerOpen;
}

void AmbiRotateAudioProcessor::rezero()
{
    const std::lock_guard<std::mutex> lock(trackerLock);
    if (!trackerOpen)
        return;

    tracker.readAngles();
    rotator.referenceMatrix = transposed(eulerRotationFromDegrees(tracker.yaw, tracker.pitch, tracker.roll));
}

void AmbiRotateAudioProcessor::writePendingAngles()
{
    angleMailbox.take(
        [this](Axis axis, float degrees)
        {
            auto& value = axis == Axis::yaw ? yawValue : axis == Axis::pitch ? pitchValue : rollValue;
            value = degrees;
        });
}

bool AmbiRotateAudioProcessor::connectOsc(int port)
{
    disconnectOsc();
    if (port < 1 || port > 65535)
        return false;

    // Port reuse off: a port another socket holds must fail to bind, not be
    // shared with it (JUCE's datagram sockets turn reuse on by default).
    auto socket = std::make_unique<juce::DatagramSocket>(false);
    socket->setEnablePortReuse(false);
    if (!socket->bindToPort(port) || !oscReceiver.connectToSocket(*socket))
        return false;

    oscSocket = std::move(socket);
    oscBoundPort = port;
    parameters.state.setProperty(oscPortProperty, port, nullptr);
    return true;
}

bool AmbiRotateAudioProcessor::disconnectOsc()
{
    const bool disconnected = oscReceiver.disconnect();
    oscSocket.reset();
    oscBoundPort = -1;
    return disconnected;
}

void AmbiRotateAudioProcessor::pushOscLogMessage(const juce::OSCMessage& message)
{
    oscLogQueue.push(message);
}

void AmbiRotateAudioProcessor::popOscLogMessages(juce::OwnedArray<juce::OSCMessage>& destination,
                                                 int maxCount)
{
    oscLogQueue.pop(destination, maxCount);
}

void AmbiRotateAudioProcessor::oscMessageReceived(const juce::OSCMessage& message)
{
    if (logOpen.load() && getActiveEditor() != nullptr)
    {
        pushOscLogMessage(message);
        pendingLogMessages += 1;
    }

    const auto angles = readOscAngles(message);
    if (angles.yaw)
        angleMailbox.post(Axis::yaw, *angles.yaw);
    if (angles.pitch)
        angleMailbox.post(Axis::pitch, *angles.pitch);
    if (angles.roll)
        angleMailbox.post(Axis::roll, *angles.roll);
}

void AmbiRotateAudioProcessor::oscBundleReceived(const juce::OSCBundle& bundle)
{
    for (const auto& element : bundle)
    {
        if (element.isMessage())
            oscMessageReceived(element.getMessage());
        else if (element.isBundle())
            oscBundleReceived(element.getBundle());
    }
}

} // namespace zu::rotator
