#pragma once

#include "delay/DelayParameters.h"
#include "delay/LineMailbox.h"
#include "delay/TapDelayLine.h"
#include "delay/TempoSync.h"
#include "zu/ProcessorFrame.h"

#include "zu/rotation/AmbiRotator.h"

#include <array>
#include <mutex>

namespace zu::delay
{

/** The taps of one sample type: a line and a rotation engine per tap, the
    mailbox through which each line gets and gives up its memory, the buffer
    of the tap being processed, the wet sum and the slicer for blocks longer
    than prepared. Empty until the processor prepares this type. */
template <typename T>
struct DelayTapSet
{
    using Memory = typename TapDelayLine<T>::Memory;

    juce::OwnedArray<TapDelayLine<T>> delayLines;
    juce::OwnedArray<AmbiRotator<T>> rotators;
    std::array<LineMailbox<Memory>, numTaps> mailboxes;
    juce::dsp::ProcessSpec lineSpec{}; // what the lines and the two buffers are made for
    juce::AudioBuffer<T> tapBuffer;
    juce::AudioBuffer<T> wetBuffer;
    BlockSlicer<T> slicer;

    void release();

    /** Message side of the mailboxes: memory for the taps that asked, and
        the memory they gave up freed. */
    void serviceMailboxes();
};

/** ZuDelay: five parallel taps on the same ambisonic input (ACN, SN3D). Each
    tap is a delay line with its own time, level and feedback, followed by its
    own rotation of the sound field (yaw, pitch, roll in degrees), so every
    repeat of a tap leaves with the same single rotation. Output = dry x input
    + wet x the sum of the active taps, on the channels of the detected order.

    Tap times are free (ms) or follow the host's tempo; synchronised times are
    handed to a publishing thread of the processor, which sets the time
    parameters (see publishSyncedTapTimes).

    A tap's line holds memory ((maxOrder+1)^2 channels x (10 s + one block))
    from the first time the tap is on: preparation gives it to the taps that
    are on (to every tap for an offline render); a tap switched on later asks
    the message thread, which hands it over, and stays silent until it
    arrives. A tap that is off keeps its frozen line while it holds sound, and
    gives the memory up, to be freed on the message thread, once it holds
    only silence (after a reset, or when its repeats had died out); memory
    that arrives for a tap switched off before it came goes back at once.

    Threads: processBlock on the audio thread (no locks, no allocation, no
    freeing); prepareToPlay and reset on a thread of the host's choice, never
    during processing: preparation builds the lines, reset empties them in
    constant time; the timer on the message thread makes and frees the lines'
    memory; the publishing thread sets synchronised times. */
class AmbiDelayAudioProcessor final : public juce::AudioProcessor, private juce::Timer
{
public:
    AmbiDelayAudioProcessor();
    ~AmbiDelayAudioProcessor() override;

    const juce::String getName() const override { return "ZuDelay"; }
    ZU_HOST_FACING_ANSWERS
    /** How long the taps that are on ring on after the input stops: the
        longest tapTailSeconds of their times and feedbacks, at the last known
        tempo; infinite when one of them feeds back at 0 dB. Any thread. */
    double getTailLengthSeconds() const override;
    /** Stops the publishing thread until the next preparation. */
    void releaseResources() override;
    bool isMidiEffect() const override { return false; }

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void reset() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock(juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;

    juce::AudioProcessorEditor* createEditor() override;
    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    /** The time tap i uses now, in ms: its free time, or its note value at the
        last known tempo (then also handed to the message thread). Audio thread
        or the thread of reset. */
    float updateTapTime(int tap);

    /** Sets the time parameters to the synchronised times handed over since
        the last call. Any thread but the audio thread, one at a time: the
        processor's publishing thread calls it, from preparation to release
        (as host automation comes). Not the message thread, as a rule: a
        Linux host that gives the plug-in no run loop calls the edit
        controller on a thread of its own while JUCE runs the plug-in's
        message thread itself, so a change made there would call the host
        back beside it; made elsewhere, JUCE's wrapper hands it to the host
        through the processor's output parameter changes. The store still
        writes its tree on the message thread only. */
    void publishSyncedTapTimes();

    /** Gives each tap that asked for a line its memory and frees the memory
        of lines given up. Message thread (the processor's timer calls it);
        skipped while a preparation runs. */
    void serviceTapLines();

    /** Whether tap i's line holds memory. From the thread that processes, or
        while nothing processes. */
    bool holdsLine(int tap) const;

    /** The tempo the taps follow, in bpm. Any thread. */
    double getTempoBpm() const noexcept { return tempoBpm.load(); }

    const int numTaps = zu::delay::numTaps;
    int maxOrder = 0;
    bool isReaperHost = false;
    juce::AudioProcessorValueTreeState parameters;
    std::atomic<int> detectedOrder{7};

private:
    struct TapParameters
    {
        std::atomic<float>* time = nullptr;
        std::atomic<float>* syncFactor = nullptr;
        std::atomic<float>* sync = nullptr;
        std::atomic<float>* gainDb = nullptr;
        std::atomic<float>* feedbackDb = nullptr;
        std::atomic<float>* yaw = nullptr;
        std::atomic<float>* pitch = nullptr;
        std::atomic<float>* roll = nullptr;
        std::atomic<float>* bypass = nullptr;
    };

    void timerCallback() override;
    bool isTapOn(int tap) const;
    bool needsLineNow(int tap) const;

    template <typename T>
    void prepareTaps(DelayTapSet<T>& taps, double sampleRate, int maxBlockSize);
    template <typename T>
    void resetTaps(DelayTapSet<T>& taps);
    template <typename T>
    void applyTapParameters(int tap, TapDelayLine<T>& line, AmbiRotator<T>& rotator, int order);
    template <typename T>
    void processTaps(DelayTapSet<T>& taps, juce::AudioBuffer<T>& buffer);
    template <typename T>
    void processPiece(DelayTapSet<T>& taps, juce::AudioBuffer<T>& piece, int numInputs);
    template <typename T>
    bool takeLine(DelayTapSet<T>& taps, int tap);
    template <typename T>
    void giveUpSilentLine(DelayTapSet<T>& taps, int tap);

    std::atomic<float>* dryGainDb = nullptr;
    std::atomic<float>* wetGainDb = nullptr;
    std::array<TapParameters, zu::delay::numTaps> tapParameters;

    AmbisonicOrderDetector detector;
    // Keeps the message thread's deliveries out of a preparation, which
    // rebuilds the lines and empties their mailboxes. Never taken by the
    // audio thread.
    juce::CriticalSection handOffLock;
    DelayTapSet<float> floatTaps;
    DelayTapSet<double> doubleTaps;

    juce::AudioPlayHead::CurrentPositionInfo positionInfo;
    std::atomic<double> tempoBpm{120.0}; // positionInfo.bpm, for other threads
    SyncedTapTimes syncedTapTimes;
    std::mutex publicationLock; // one publication at a time; never the audio thread

    struct Publisher final : juce::HighResolutionTimer
    {
        explicit Publisher(AmbiDelayAudioProcessor& p) : processor(p) {}
        ~Publisher() override { stopTimer(); }
        void hiResTimerCallback() override { processor.publishSyncedTapTimes(); }
        AmbiDelayAudioProcessor& processor;
    };
    Publisher publisher{*this}; // last: stopped before anything it reads goes
};

} // namespace zu::delay
