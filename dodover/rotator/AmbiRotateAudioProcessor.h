#pragma once

#include "rotator/AngleMailbox.h"
#include "rotator/HidHeadTracker.h"
#include "rotator/MicroMovementDrift.h"
#include "rotator/OscLogQueue.h"
#include "rotator/RotatorParameters.h"
#include "zu/rotation/AmbiRotator.h"

#include "zu/ProcessorFrame.h"

#include <juce_osc/juce_osc.h>

#include <atomic>
#include <mutex>

namespace zu::rotator
{

/** ZuRotate: rotates the whole ambisonic input (ACN, SN3D) by yaw, pitch and
    roll in degrees, from its parameters, from OSC messages or from an
    EDTracker head tracker measured from the orientation Rezero stored. While
    the tracker is active or micro head movements are on, each block is cut
    into 2^updateRate sub-blocks, and the tracker is polled or the yaw drift
    advanced once per sub-block. Angle changes ramp over the (sub-)block.

    Threads: processBlock on the audio thread (tracker polled only through a
    try-lock, nothing allocated); the OSC receiver's thread calls the OSC
    listener; the message thread builds, prepares, saves and loads, connects
    the tracker and OSC, rezeroes, and alone writes the angle parameters that
    the other two threads post to the angle mailbox (drained on a timer). */
class AmbiRotateAudioProcessor final
    : public juce::AudioProcessor,
      public juce::OSCReceiver::Listener<juce::OSCReceiver::RealtimeCallback>,
      private juce::Timer
{
public:
    explicit AmbiRotateAudioProcessor(HidApi& hidApi = systemHidApi());
    ~AmbiRotateAudioProcessor() override;

    const juce::String getName() const override { return "ZuRotate"; }
    ZU_HOST_FACING_DEFAULTS

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void reset() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;

    juce::AudioProcessorEditor* createEditor() override;
    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // Head tracker (message thread).
    /** Allows the tracker connection and opens the tracker; true when it opened. */
    bool connectTracker();
    /** Makes the tracker's current orientation the one that reads 0, 0, 0. */
    void rezero();

    // OSC (message thread).
    /** Binds the OSC receiver to a UDP port of 1 to 65535 that no other
        socket holds, dropping any previous connection first. On success the
        port becomes the state's "oscPortNumber". */
    bool connectOsc(int port);
    bool disconnectOsc();
    /** The UDP port the receiver is really bound to, -1 when none. What the
        editor shows as the connection, never the stored port alone. */
    int getOscBoundPort() const noexcept { return oscBoundPort.load(); }

    /** Receiver thread / message thread ends of the editor's log queue. */
    void pushOscLogMessage(const juce::OSCMessage& message);
    void popOscLogMessages(juce::OwnedArray<juce::OSCMessage>& destination, int maxCount);

    /** Writes the angles waiting in the mailbox into the parameters (message
        thread; the timer calls it). */
    void writePendingAngles();

    /** The rotation engine, for the editor and tests to read. */
    const AmbiRotator<float>& getRotationEngine() const noexcept { return rotator; }
    /** Restarts the drift's random sequence (tests). */
    void seedMicroMovements(juce::int64 seed) { drift.random.setSeed(seed); }

    int maxOrder = 0;
    bool isReaperHost = false;
    juce::AudioProcessorValueTreeState parameters;

    std::atomic<int> detectedOrder{7};
    std::atomic<bool> trackerOpen{false};
    std::atomic<bool> trackerActive{false};
    std::atomic<bool> microActive{false};
    std::atomic<int> lastBlockSize{0};
    std::atomic<double> lastSampleRate{0.0};
    std::atomic<bool> updateRateLabelsDirty{true};

    std::atomic<bool> logOpen{false};
    std::atomic<int> pendingLogMessages{0};

    static constexpr int defaultOscPort = 9001;

    /** The receiver thread's callbacks: log copy, then the angles to the mailbox. */
    void oscMessageReceived(const juce::OSCMessage& message) override;
    void oscBundleReceived(const juce::OSCBundle& bundle) override;

private:
    void timerCallback() override { writePendingAngles(); }

    /** Yaw, pitch and roll in degrees. */
    struct Angles
    {
        float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
    };

    void processPiece(juce::AudioBuffer<float>& piece);
    void bindAngleValues();
    float snapAngle(float degrees) const noexcept;
    bool pollTracker();
    Angles parameterAngles() const noexcept;
    Angles heardAngles(Angles angles, float microOffset) const noexcept;
    void setEngineTargets(const Angles& heard) noexcept;
    void setRestingTargets() noexcept;

    std::atomic<float>* yawParameter = nullptr;
    std::atomic<float>* pitchParameter = nullptr;
    std::atomic<float>* rollParameter = nullptr;
    std::atomic<float>* updateRate = nullptr;
    std::atomic<float>* microMovements = nullptr;
    std::atomic<float>* enableConnection = nullptr;
    std::atomic<float>* oscConnect = nullptr;
    std::atomic<float>* yawFlip = nullptr;
    std::atomic<float>* pitchFlip = nullptr;
    std::atomic<float>* rollFlip = nullptr;
    juce::NormalisableRange<float> angleRange;

    AmbisonicOrderDetector detector;
    BlockSlicer<float> slicer;
    AmbiRotator<float> rotator;
    MicroMovementDrift drift;

    HidHeadTracker tracker;
    std::mutex trackerLock;
    // The tracker's last relative angles, snapped; what a reset between
    // blocks turns to while the tracker drives the rotation.
    Angles trackedAngles;
    bool hasTrackedAngles = false;

    juce::CachedValue<float> yawValue, pitchValue, rollValue;
    AngleMailbox angleMailbox;

    juce::OSCReceiver oscReceiver;
    std::unique_ptr<juce::DatagramSocket> oscSocket;
    std::atomic<int> oscBoundPort{-1};
    OscLogQueue oscLogQueue;
};

} // namespace zu::rotator
