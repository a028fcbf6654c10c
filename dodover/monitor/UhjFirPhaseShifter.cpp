#include "UhjFirPhaseShifter.h"
#include "FirstOrderChannels.h"

namespace zu::monitor
{
namespace
{

constexpr std::array<int, 3> delayedChannels{channelW, channelY, channelX};
constexpr std::array<int, 2> shiftedChannels{channelW, channelX};

void processInPlace(juce::dsp::Convolution& convolver, juce::AudioBuffer<float>& buffer, int channel,
                    int numSamples)
{
    float* samples = buffer.getWritePointer(channel);
    juce::dsp::AudioBlock<float> block(&samples, 1, (size_t)numSamples);
    convolver.process(juce::dsp::ProcessContextReplacing<float>(block));
}

void loadThenPrepare(juce::dsp::Convolution& convolver, EmbeddedWav response, size_t maximumLength,
                     const juce::dsp::ProcessSpec& spec)
{
    // The load is queued; prepare() runs the queue and then builds the engine
    // from what it loaded, so the engine holds the response from the start.
    convolver.loadImpulseResponse(response.data, response.size, juce::dsp::Convolution::Stereo::no,
                                  juce::dsp::Convolution::Trim::no, maximumLength,
                                  juce::dsp::Convolution::Normalise::no);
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

void UhjFirPhaseShifter::prepare(double sampleRate, int maximumBlockSize, EmbeddedWav delay,
                                 EmbeddedWav hilbert)
{
    jassert(delay.isValid() && hilbert.isValid());
    const juce::dsp::ProcessSpec spec{sampleRate, (juce::uint32)maximumBlockSize, 1};
    const auto maximumLength = (size_t)juce::roundToInt(sampleRate * 8192.0 / 44100.0);

    for (auto& convolver : delayConvolvers)
        loadThenPrepare(*convolver, delay, maximumLength, spec);
    for (auto& convolver : hilbertConvolvers)
        loadThenPrepare(*convolver, hilbert, maximumLength, spec);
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
    for (size_t i = 0; i < delayedChannels.size(); ++i)
        processInPlace(*delayConvolvers[i], inPhase, delayedChannels[i], numSamples);
    for (size_t i = 0; i < shiftedChannels.size(); ++i)
        processInPlace(*hilbertConvolvers[i], quadrature, shiftedChannels[i], numSamples);
}

} // namespace zu::monitor
