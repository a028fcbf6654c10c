#pragma once

#include "equaliser/BandDesign.h"
#include "equaliser/EqualiserParameters.h"
#include "equaliser/SpectrumAnalyser.h"
#include "zu/GainRamp.h"
#include "zu/MultiChannelSmoothedIIRFilter.h"
#include "zu/ProcessorFrame.h"

#include <array>
#include <atomic>
#include <vector>

namespace zu::equaliser
{

/** The equaliser ZuEqualizer: eight biquad bands in series, each run alike on
    every channel of the detected order, then an output gain ramped across
    each block.

    Whenever a band setting changes, all bands are designed again and each
    band's filter glides to its new section. The processor also keeps what
    the editor draws: the response curve (computeResponseCurve(), message
    thread) and the input and output spectra. Audio thread: processBlock and
    what it calls; prepareToPlay and reset while the host does not process. */
class ZuzoDeAudioProcessor final : public juce::AudioProcessor
{
public:
    ZuzoDeAudioProcessor();
    ~ZuzoDeAudioProcessor() override;

    const juce::String getName() const override { return "ZuEqualizer"; }
    ZU_HOST_FACING_DEFAULTS

    void prepareToPlay(double newSampleRate, int samplesPerBlock) override;
    void reset() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;

    juce::AudioProcessorEditor* createEditor() override;
    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    /** Message thread: the product of the active bands' magnitudes at
        responseFrequencies into responseMagnitudes, one entry for each
        frequency below Nyquist (all 200 from 40 kHz up). */
    void computeResponseCurve();

    /** Message thread, the editor's hooks into the analysers: on opening
        (0.2 s smoothing from then on, feeding starts), on every timer tick
        (takes waiting frames into inputSpectrum and outputSpectrum) and on
        closing (feeding stops, smoothing falls back to the floor). */
    void startSpectrumAnalysis();
    void updateSpectra();
    void stopSpectrumAnalysis();

    static constexpr int numResponsePoints = 200;

    std::vector<double> responseFrequencies;   // Hz, evenly spaced in ln f from 20 Hz to 20 kHz
    std::vector<float> responseLogFrequencies; // ln of responseFrequencies: the curve's x axis
    std::vector<double> responseMagnitudes;    // linear, below Nyquist, message thread only
    juce::AudioProcessorValueTreeState parameters;
    const int numBands = equaliser::numBands;
    const float maxGainDb = 24.0f;

    SpectrumAnalyser inputAnalyser{44100.0};
    SpectrumAnalyser outputAnalyser{44100.0};
    std::vector<float> inputSpectrum;  // dB, fftSize entries, message thread
    std::vector<float> outputSpectrum; // dB, fftSize entries, message thread
    std::atomic<bool> analyserEnabled{false};

    std::atomic<int> detectedOrder{7};

    int maxOrder = 0;
    bool isReaperHost = false;

private:
    void processPiece(juce::AudioBuffer<float>& piece);
    void updateBandCoefficients();
    bool bandParametersChanged();
    void forgetBandDesigns();
    BandSettings currentSettings(int band) const;

    // The rate of the designs; the analysers' until the first prepareToPlay.
    std::atomic<double> sampleRate{44100.0};

    std::array<float, equaliser::numBands> cachedFrequency{}, cachedQ{}, cachedGainDb{};
    std::array<int, equaliser::numBands> cachedType{}, cachedBypassFlag{}, bypassState{};
    int appliedOrder = 10;
    float previousOutputGain = 1.0f;

    std::array<std::atomic<float>*, equaliser::numBands> frequencyParams{}, qParams{}, gainParams{},
        typeParams{}, bypassParams{};
    std::atomic<float>* outputGainParam = nullptr;

    std::array<MultiChannelSmoothedIIRFilter, equaliser::numBands> bandFilters;
    juce::dsp::IIR::Coefficients<float>::Ptr responseCoefficients;
    std::vector<double> bandMagnitudes = std::vector<double>((size_t)numResponsePoints);

    AmbisonicOrderDetector detector;
    BlockSlicer<float> slicer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZuzoDeAudioProcessor)
};

} // namespace zu::equaliser
