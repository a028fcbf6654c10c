#include "BinauralDecoder.h"

#include <thread>

namespace zu::monitor
{

BinauralDecoder::BinauralDecoder(juce::dsp::ConvolutionMessageQueue& queue)
{
    for (auto& convolver : convolvers)
        convolver = std::make_unique<juce::dsp::Convolution>(queue);
}

void BinauralDecoder::prepare(double sampleRate, int maximumBlockSize, int channels)
{
    spec = {sampleRate, (juce::uint32)maximumBlockSize, 1};
    responseRate = sampleRate;
    preparedChannels = juce::jlimit(0, maxChannels, channels);
    for (int k = 0; k < preparedChannels; ++k)
        convolvers[(size_t)k]->prepare(spec);
}

void BinauralDecoder::reset()
{
    for (int k = 0; k < preparedChannels; ++k)
        convolvers[(size_t)k]->reset();
}

void BinauralDecoder::hand(BinauralResponses& responses)
{
    // Responses are given at the processing rate, so nothing is resampled.
    // Convolvers that were never prepared never process: they get nothing.
    const int count = juce::jmin(responses.count, preparedChannels);
    for (int k = 0; k < count; ++k)
    {
        auto& convolver = *convolvers[(size_t)k];
        convolver.loadImpulseResponse(std::move(responses.responses[(size_t)k]), responseRate,
                                      juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no,
                                      juce::dsp::Convolution::Normalise::no);
        convolver.reset();
    }
    responses.count = 0;
}

void BinauralDecoder::install(BinauralResponses&& responses)
{
    // A posted set not yet taken is older than this one.
    slotState.store(empty);
    const int count = juce::jmin(responses.count, preparedChannels);
    hand(responses);
    // prepare() runs the queued loads and builds each engine from them.
    for (int k = 0; k < count; ++k)
        convolvers[(size_t)k]->prepare(spec);
}

void BinauralDecoder::post(BinauralResponses&& responses)
{
    for (;;)
    {
        int state = slotState.load();
        if ((state == empty || state == ready) && slotState.compare_exchange_weak(state, filling))
            break;
        std::this_thread::yield(); // the audio thread is taking the slot
    }

    // Buffers left in the slot (a set never taken) are freed here.
    for (int k = 0; k < maxChannels; ++k)
        slot.responses[(size_t)k] = std::move(responses.responses[(size_t)k]);
    slot.count = responses.count;
    slotState.store(ready);
}

void BinauralDecoder::takePosted()
{
    int state = ready;
    if (!slotState.compare_exchange_strong(state, taking))
        return;
    hand(slot);
    slotState.store(empty);
    taken.fetch_add(1);
}

void BinauralDecoder::process(juce::AudioBuffer<float>& work, int channels, juce::AudioBuffer<float>& output,
                              int numSamples)
{
    takePosted();

    const int count = juce::jmin(channels, preparedChannels, work.getNumChannels());
    for (int k = 0; k < count; ++k)
    {
        float* samples = work.getWritePointer(k);
        juce::dsp::AudioBlock<float> block(&samples, 1, (size_t)numSamples);
        convolvers[(size_t)k]->process(juce::dsp::ProcessContextReplacing<float>(block));

        output.addFrom(0, 0, work, k, 0, numSamples, 1.0f);
        output.addFrom(1, 0, work, k, 0, numSamples, rightEarSign(k));
    }
}

} // namespace zu::monitor
