/*
 * Runs five mono convolutions, three that delay and two that shift phase, each bound to one
 * channel of one buffer. The constructor makes the convolvers on a shared message queue, prepare()
 * gives them their responses, and process() runs them in place over slices of the block. Every
 * convolver carries its own signal history from slice to slice, so slices must arrive in time
 * order and a convolver must stay with its channel.
 */
#include "monitor/UhjFirPhaseShifter.h"
#include "monitor/FirstOrderChannels.h"

namespace zu::monitor
{
namespace
{

// Entry i names the channel that convolver i handles, so order and length must match the convolver
// arrays in the class.
constexpr std::array<int, 3> delayedChannels{channelW, channelY, channelX};
constexpr std::array<int, 2> shiftedChannels{channelW, channelX};

void processInPlace(juce::dsp::Convolution& convolver, juce::AudioBuffer<float>& buffer, int channel,
                    int start, int numSamples)
{
    float* samples = buffer.getWritePointer(channel, start);
    // The block refers to the local pointer `samples`, so it must not outlive this call.
    juce::dsp::AudioBlock<float> block(&samples, 1, (size_t)numSamples);
    convolver.process(juce::dsp::ProcessContextReplacing<float>(block));
}

void loadThenPrepare(juce::dsp::Convolution& convolver, juce::AudioBuffer<float> response,
                     const juce::dsp::ProcessSpec& spec)
{
    // The load is queued; prepare() runs the queue and then builds the engine
    // from what it loaded, so the engine holds the response from the start.
    // Given at the processing rate, it is not resampled.
    convolver.loadImpulseResponse(std::move(response), spec.sampleRate, juce::dsp::Convolution::Stereo::no,
                                  juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
    convolver.prepare(spec);
}

} // namespace

UhjFirPhaseShifter::UhjFirPhaseShifter(juce::dsp::ConvolutionMessageQueue& queue)
{
    for (auto& convolver : delayConvolvers)
        convolver = std::make_unique<juce::dsp::Convolution>(queue);
    for (auto& convolver : hilbertConvolvers)
        convolver = std::make_unique<juce::dsp::Convolution>(queue);
}

void UhjFirPhaseShifter::prepare(const juce::dsp::ProcessSpec& spec, const juce::AudioBuffer<float>& delay,
                                 const juce::AudioBuffer<float>& hilbert)
{
    jassert(delay.getNumSamples() > 0 && hilbert.getNumSamples() > 0);
    // The caller's block size and channel count are dropped here; only its sample rate is used.
    const juce::dsp::ProcessSpec partitioned{spec.sampleRate, (juce::uint32)partitionSize, 1};

    // Negating the taps adds 180 degrees, which turns the lag of 90 into a lead of 90.
    juce::AudioBuffer<float> leading(1, hilbert.getNumSamples());
    leading.copyFrom(0, 0, hilbert.getReadPointer(0), hilbert.getNumSamples(), -1.0f);

    for (auto& convolver : delayConvolvers)
        loadThenPrepare(*convolver, juce::AudioBuffer<float>(delay), partitioned);
    for (auto& convolver : hilbertConvolvers)
        loadThenPrepare(*convolver, juce::AudioBuffer<float>(leading), partitioned);
}

void UhjFirPhaseShifter::reset()
{
    for (auto& convolver : delayConvolvers)
        convolver->reset();
    for (auto& convolver : hilbertConvolvers)
        convolver->reset();
}

void UhjFirPhaseShifter::process(juce::AudioBuffer<float>& inPhase, juce::AudioBuffer<float>& quadrature,
                                 int numSamples)
{
    for (int start = 0; start < numSamples; start += partitionSize)
    {
        // The last slice takes what is left: 150 samples run as 64, 64 and 22.
        const int length = juce::jmin(partitionSize, numSamples - start);
        for (size_t i = 0; i < delayedChannels.size(); ++i)
            processInPlace(*delayConvolvers[i], inPhase, delayedChannels[i], start, length);
        for (size_t i = 0; i < shiftedChannels.size(); ++i)
            processInPlace(*hilbertConvolvers[i], quadrature, shiftedChannels[i], start, length);
    }
}

} // namespace zu::monitor
