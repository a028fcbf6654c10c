/*
 * Splits each channel into a low and a high band and adds them again with the high band scaled by
 * a weight for the channel's degree. The crossover frequency and weights come from the order's
 * table; applyBiquad() runs once per band, starting from rest each time, so channels share no
 * filter state.
 */
#include "monitor/DualBandWeighting.h"
#include "monitor/LoudspeakerLayouts.h"
#include "zu/Acn.h"

namespace zu::monitor
{

std::vector<float> applyBiquad(const float* signal, const BiquadTerms& b, const BiquadTerms& a, int length)
{
    // A negative length gives an empty result; otherwise `signal` must hold at least `length`
    // samples.
    std::vector<float> out((size_t)juce::jmax(0, length));
    // The state in double: long, slowly decaying responses at low crossovers.
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    for (size_t t = 0; t < out.size(); ++t)
    {
        const double x = signal[t];
        const double y = b[0] * x + b[1] * x1 + b[2] * x2 - a[1] * y1 - a[2] * y2;
        // Oldest first: moving x into x1 before x1 into x2 would lose the sample two steps back.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        out[t] = (float)y;
    }
    return out;
}

juce::AudioBuffer<float> applyDualBandWeighting(const juce::AudioBuffer<float>& channels, double sampleRate,
                                                int order)
{
    const auto table = readVirtualLoudspeakerTable(order);
    if (!table.isValid())
        return {};

    const int length = channels.getNumSamples();
    juce::AudioBuffer<float> out(channelsForOrder(order), length);
    // Channels the input lacks are never written below, so they must start at zero.
    out.clear();
    const auto crossover = designLinkwitzRiley2(table.crossoverHz, (float)sampleRate);
    for (int n = 0; n <= order; ++n)
    {
        const float weight = table.highBandWeights[(size_t)n];
        // Degree n covers channels n^2 to (n + 1)^2 - 1: degree 2 is channels 4 to 8, all with the
        // same weight.
        for (int i = channelsForOrder(n - 1); i < channelsForOrder(n) && i < channels.getNumChannels(); ++i)
        {
            const float* in = channels.getReadPointer(i);
            const auto low = applyBiquad(in, crossover.lowPass, crossover.denominator, length);
            const auto high = applyBiquad(in, crossover.highPass, crossover.denominator, length);
            float* destination = out.getWritePointer(i);
            for (int t = 0; t < length; ++t)
                destination[t] = low[(size_t)t] + weight * high[(size_t)t];
        }
    }
    return out;
}

} // namespace zu::monitor
