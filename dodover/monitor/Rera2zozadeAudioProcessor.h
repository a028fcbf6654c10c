#pragma once

#include "monitor/BinauralDecoder.h"
#include "monitor/HrtfStorage.h"
#include "monitor/MonitorParameters.h"
#include "monitor/SofaConversionWorker.h"
#include "monitor/UhjAllpassNetwork.h"
#include "monitor/UhjFirPhaseShifter.h"
#include "zu/ProcessorFrame.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <mutex>

namespace zu::monitor
{

/** The monitor: decodes an ambisonic input of order 1 to 7 (ACN, SN3D) to
    two channels by the "method" parameter (0 stereo decode, 1 UHJ with the
    IIR phase shifter, 2 UHJ with the FIR phase shifter, which reports 128
    samples of latency, 3 binaural), followed by the ramped "gain_dB".
    Binaural rendering uses the HRIR set named by the state property
    "currentHRTF": the embedded default set, or a converted set stored below
    `hrtfBaseFolder` (see HrtfStorage).

    Threads: the audio thread runs processBlock; prepareToPlay and reset run
    on the host's preparing thread, never beside processBlock; the message
    thread builds the processor and its editor, reads the atomics below,
    serves HRIR reloads and tells the host of latency changes. The audio
    thread never reads the state tree, touches files, waits or calls the
    host: when the input's order changes in binaural mode, or the method
    changes the latency, it only leaves a value that the message thread's
    timer picks up. The SofaHandOver base holds the flags through which the
    HRTF manager follows the "SofaProcess" worker that converts SOFA files
    into stored sets. */
class Rera2zozadeAudioProcessor final : public juce::AudioProcessor, public SofaHandOver
{
public:
    explicit Rera2zozadeAudioProcessor(juce::File hrtfBaseFolder = HrtfStorage::userBaseFolder());
    ~Rera2zozadeAudioProcessor() override;

    const juce::String getName() const override { return "ZuMonitor"; }
    ZU_HOST_FACING_DEFAULTS

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void reset() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    /** W and Y on the two outputs, as late as the reported latency. */
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;

    juce::AudioProcessorEditor* createEditor() override;
    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    /** SOFA conversion (message thread): hands a file to the "SofaProcess"
        worker, takes the outcome once `sofaDone`, or abandons a conversion
        (the manager closing). See SofaConversionWorker. */
    bool requestSofaConversion(const juce::String& sofaPath) { return sofaWorker.request(sofaPath); }
    std::optional<SofaConversionOutcome> takeFinishedSofaConversion() { return sofaWorker.takeFinished(); }
    void cancelSofaConversion() { sofaWorker.cancel(); }
    bool isSofaWorkerRunning() const { return sofaWorker.isRunning(); }

    /** Where this processor's converted sets live (the user's folder in a
        host, a test's own folder in tests). */
    const HrtfStorage& getHrtfStorage() const { return storage; }

    /** Puts the named HRIR set, for the current order and rate, into the
        binaural convolvers and sets hrtfAvailable; the audio thread takes the
        responses at its next block. Message thread; never the audio thread.
        At an unsupported rate every convolver gets a unit response on W. */
    void loadHrtf(const juce::String& name);

    /** Serves a reload the audio thread asked for (an order change in
        binaural mode) with the set "currentHRTF" names, and frees what the
        binaural decoder is done with. Called by the processor's timer on
        the message thread. */
    void serviceHrtfReload();

    /** Reports the latency the current method requires to the host when it
        changed. Called by the processor's timer on the message thread and
        by prepareToPlay; never the audio thread. */
    void announceLatency();

    /** What the processor's timer does on the message thread: announceLatency,
        then serviceHrtfReload. */
    void serviceMessageThread();

    /** Reloads the audio thread has asked for since construction. */
    int hrtfReloadRequests() const noexcept { return reloadRequests.load(); }

    /** Sets of responses the audio thread has taken from the message thread. */
    int hrtfHandOffsTaken() const noexcept { return binauralDecoder.handOffsTaken(); }

    /** True while the binaural method would play silence: no set for the
        order. At an unsupported rate W plays on both ears whatever the set. */
    bool isBinauralOutputSilenced() const noexcept
    {
        return !hrtfAvailable.load() && isSupportedSampleRate.load();
    }

    const int maxOrder = 7;
    juce::AudioProcessorValueTreeState parameters;

    const juce::String defaultHrtfName{"Google Resonance (YouTube360)"};

    // Polled by the editor.
    std::atomic<int> detectedOrder{7};
    std::atomic<int> currentMethod{0};
    std::atomic<bool> isSupportedSampleRate{false};
    std::atomic<double> preparedSampleRate{44100.0};
    std::atomic<bool> hrtfAvailable{false};

private:
    enum class Delivery
    {
        install, // while the host does not process
        post     // while audio may run
    };

    void loadHrtf(const juce::String& name, Delivery delivery);
    juce::AudioBuffer<float> readEmbeddedHrir() const;
    int readMethod() const;
    void followMethod(int method);
    void applyLatencyRule(int method);
    void processPiece(juce::AudioBuffer<float>& piece);
    void applyOutputGain(juce::AudioBuffer<float>& piece, int numSamples);

    std::atomic<float>* methodValue = nullptr;
    std::atomic<float>* gainDb = nullptr;

    AmbisonicOrderDetector detector;
    BlockSlicer<float> slicer;
    int previousMethod = 0;
    float previousGain = 1.0f;
    int ambisonicInputs = 0;

    juce::AudioBuffer<float> workBuffer, quadratureWork;

    UhjAllpassNetwork allpassNetwork;
    UhjFirPhaseShifter firShifter;
    // Room for the whole past of the longest set a user can convert.
    BinauralDecoder binauralDecoder{HrtfStorage::maximumFrames};

    HrtfStorage storage;
    SofaConversionWorker sofaWorker{*this, storage};
    juce::CriticalSection loadLock; // serialises loadHrtf; never taken by the audio thread
    int loadedHrtfOrder = 7;
    std::atomic<bool> reloadRequested{false};
    std::atomic<int> reloadRequests{0};

    std::atomic<int> requiredLatency{0}; // set by the audio thread, announced by the timer
    std::mutex announceLock;             // one announcement at a time; never the audio thread
    BypassDelay<float> bypassDelay;      // delays by what announceLatency last reported

    struct ServiceTimer final : juce::Timer
    {
        explicit ServiceTimer(Rera2zozadeAudioProcessor& p) : processor(p) {}
        void timerCallback() override { processor.serviceMessageThread(); }
        Rera2zozadeAudioProcessor& processor;
    };
    ServiceTimer serviceTimer{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Rera2zozadeAudioProcessor)
};

} // namespace zu::monitor
