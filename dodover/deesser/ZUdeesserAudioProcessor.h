#pragma once

#include "deesser/BandSplitFilters.h"
#include "deesser/DeesserDynamics.h"
#include "deesser/VirtualMicrophone.h"

#include "zu/ProcessorFrame.h"

#include <array>
#include <atomic>
#include <vector>

namespace zu::deesser
{

/** The de-esser: a steerable virtual microphone forms a mono sidechain from
    the ambisonic input (ACN, SN3D), the sidechain is band-limited to the
    user's band, and the gain computed from it is applied to the middle band
    of every channel; the low and high bands pass. One gain for all channels
    keeps the image intact. No latency, no look-ahead.

    Host calls as the framework makes them; processBlock on the audio thread
    (allocation-free, blocks longer than prepared are sliced). The detected
    order and the two meter values are published in atomics for the editor. */
class ZUdeesserAudioProcessor final : public juce::AudioProcessor
{
public:
    ZUdeesserAudioProcessor();

    const juce::String getName() const override { return "ZuDeesser"; }
    bool isMidiEffect() const override { return false; }
    ZU_HOST_FACING_DEFAULTS

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void reset() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;

    juce::AudioProcessorEditor* createEditor() override;
    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    int maxOrder = 0;
    bool isReaperHost = false;
    juce::AudioProcessorValueTreeState parameters;

    std::atomic<int> detectedOrder{7};
    std::atomic<float> bandLevel{0.0f}; // smoothed RMS of the band-limited sidechain, linear
    std::atomic<float> gainLevel{1.0f}; // smoothed RMS of the de-essing gain, linear (1: none)

    /** The band edges the filters were last designed for (Hz). Audio thread, or tests. */
    BandEdges getBandEdges() const noexcept { return bandFilters.getEdges(); }

private:
    void processPiece(juce::AudioBuffer<float>& piece);
    void updateBandFilters();
    void updateDynamicsParameters();
    float currentFocusOrder() const;
    void setWorkingLength(int numSamples);

    std::atomic<float>* virtualMicAzimuth = nullptr;
    std::atomic<float>* virtualMicElevation = nullptr;
    std::atomic<float>* virtualMicFocus = nullptr;
    std::atomic<float>* bandCentre = nullptr;
    std::atomic<float>* bandWidth = nullptr;
    std::atomic<float>* threshold = nullptr;
    std::atomic<float>* ratio = nullptr;
    std::atomic<float>* attackTime = nullptr;
    std::atomic<float>* releaseTime = nullptr;
    std::atomic<float>* monitorBand = nullptr;

    AmbisonicOrderDetector detector;
    BlockSlicer<float> slicer;
    VirtualMicrophone virtualMicrophone;
    DeesserDynamics dynamics;
    BandSplitFilters bandFilters;

    juce::AudioBuffer<float> sidechainBuffer;
    juce::AudioBuffer<float> lowBandBuffer;
    std::array<juce::AudioBuffer<float>, 2> lowBandScratch;
    juce::AudioBuffer<float> midBandBuffer;
    juce::AudioBuffer<float> highBandBuffer;
    std::vector<float> gainCopy;

    double meterRate = 44100.0; // the meters' time constant is counted in samples of it
};

} // namespace zu::deesser
