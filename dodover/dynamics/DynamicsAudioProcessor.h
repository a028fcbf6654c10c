#pragma once

#include "dynamics/DynamicsRoad.h"
#include "zu/ProcessorFrame.h"

#include <atomic>

namespace zu::dynamics
{

/** The processor frame the gate and the compressor share: the eight-parameter
    store, the ambisonic buses and layout rule, order detection, slicing of
    over-long blocks, saved state under "zq<word>Params", and the product's
    block processing (Product: GateDynamics or CompressorDynamics) with one level
    detector on W and one gain for every processed channel.

    The host's audio thread calls processBlock; it alone writes the dynamics
    state, detectedOrder and publishedGainReductionDb (the smoothed gain
    change in dB at the end of the last block), which the editor's timer
    reads. Construction, preparation and the state calls as the host
    chooses, never concurrently with processing. */
template <typename Product>
class DynamicsAudioProcessor : public juce::AudioProcessor
{
public:
    using Real = typename Product::Real;

    const juce::String getName() const override { return Product::name; }
    ZU_HOST_FACING_DEFAULTS

    void prepareToPlay(double sampleRate, int samplesPerBlock) override
    {
        preparedRate = sampleRate;
        prepareDynamicsState(state, sampleRate, Product::preparationResetsTargetGain);
        publishedGainReductionDb.store(0.0f);
        const int channels =
            juce::jmax(getTotalNumInputChannels(), getTotalNumOutputChannels(), channelsForOrder(maxOrder));
        prepareFrame(orderDetector, slicer,
                     {sampleRate, (juce::uint32)effectiveBlockSize(samplesPerBlock), (juce::uint32)channels});
    }

    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        juce::ScopedNoDenormals noDenormals;
        const auto settings = values.read();
        const int inputs = getTotalNumInputChannels();
        const int outputs = getTotalNumOutputChannels();

        slicer.process(buffer,
                       [&](juce::AudioBuffer<float>& piece)
                       {
                           const int order =
                               detectAndPublishOrder(orderDetector, piece, maxOrder, detectedOrder);
                           const RoadChannels channels{inputs, juce::jmin(outputs, channelsForOrder(order))};
                           Product::processBlock(piece, state, settings, channels, preparedRate);
                       });

        publishedGainReductionDb.store((float)state.gainReductionDb, std::memory_order_relaxed);
    }

    bool isBusesLayoutSupported(const BusesLayout& layout) const override
    {
        return isAmbisonicLayoutSupported(layout, isReaperHost);
    }

    void getStateInformation(juce::MemoryBlock& destination) override
    {
        saveParameterState(parameters, destination);
    }

    void setStateInformation(const void* data, int sizeInBytes) override
    {
        restoreParameterState(parameters, data, sizeInBytes);
    }

    /** The working dynamics state, for tests (audio thread's data). */
    const DynamicsState<Real>& dynamicsState() const noexcept { return state; }

    const int maxOrder;
    std::atomic<int> detectedOrder{7};
    std::atomic<float> publishedGainReductionDb{0.0f};
    juce::AudioProcessorValueTreeState parameters;

protected:
    DynamicsAudioProcessor()
        : AudioProcessor(makeAmbisonicBuses()), maxOrder(getMaxAmbisonicOrder(currentHost().wrapperType())),
          parameters(*this, nullptr, juce::Identifier(juce::String("zq") + Product::stateWord + "Params"),
                     createParameterLayout()),
          values(parameters)
    {
        setDetectorCoefficients(state, preparedRate);
        isReaperHost = currentHost().isReaper();
    }

private:
    bool isReaperHost = false;
    double preparedRate = 0.0; // the rate of the last prepareToPlay, 0 before
    DynamicsParameterValues values;
    DynamicsState<Real> state;
    AmbisonicOrderDetector orderDetector;
    BlockSlicer<float> slicer;
};

} // namespace zu::dynamics
