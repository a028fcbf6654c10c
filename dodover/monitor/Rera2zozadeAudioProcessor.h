#pragma once

#include "MonitorParameters.h"
#include "UhjAllpassNetwork.h"
#include "UhjFirPhaseShifter.h"
#include "zu/ProcessorFrame.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace zu::monitor
{

/** The monitor: decodes an ambisonic input of order 1 to 7 (ACN, SN3D) to
    two channels by the "method" parameter (0 stereo decode, 1 UHJ with the
    IIR phase shifter, 2 UHJ with the FIR phase shifter, which reports 128
    samples of latency, 3 binaural), followed by the ramped "gain_dB".

    Threads: the audio thread runs processBlock; prepareToPlay and reset run
    on the host's preparing thread, never beside processBlock; the message
    thread builds the processor and its editor and reads the atomics below.
    The Thread base is the "SofaProcess" worker of the SOFA conversion, which
    this processor does not start yet. */
class Rera2zozadeAudioProcessor final : public juce::AudioProcessor, public juce::Thread
{
public:
    Rera2zozadeAudioProcessor();
    ~Rera2zozadeAudioProcessor() override;

    const juce::String getName() const override { return "ZuMonitor"; }
    ZU_HOST_FACING_DEFAULTS

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void reset() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;

    juce::AudioProcessorEditor* createEditor() override;
    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    /** The SOFA conversion worker; nothing to convert yet. */
    void run() override {}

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
    int readMethod() const;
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

    juce::dsp::ConvolutionMessageQueue convolutionQueue;
    UhjAllpassNetwork allpassNetwork;
    UhjFirPhaseShifter firShifter{convolutionQueue};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Rera2zozadeAudioProcessor)
};

} // namespace zu::monitor
