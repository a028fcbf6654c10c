/*
 * Splits multichannel audio into three bands at two edges and band-passes a mono sidechain with
 * the same designs. prepare() sizes the filters and invalidates the stored edges, update() writes
 * new coefficients into the filters of an edge that moved, and the processing calls then glide to
 * them. reset() belongs after update(), since it adopts whatever coefficients are stored at that
 * moment. The stored edges act as a cache, so update() can run on every block and design only when
 * needed.
 */
#include "deesser/BandSplitFilters.h"

#include <cmath>
#include <limits>

namespace zu::deesser
{
namespace
{

constexpr double referenceRate = 44100.0;
constexpr int referenceRampLength = 1024;

// Gives each sidechain filter its own five-value biquad to write into later; the 20 Hz design only
// stands until the first update().
juce::dsp::IIR::Coefficients<float>::Ptr placeholderHighPass()
{
    return juce::dsp::IIR::Coefficients<float>::makeHighPass(referenceRate, 20.0f);
}

void write(juce::dsp::IIR::Coefficients<float>::Ptr& destination, const std::array<float, 6>& set)
{
    // Assignment divides by a0 (1) and stores five values in place.
    *destination = set;
}

} // namespace

BandSplitFilters::BandSplitFilters()
    : sidechainLowPass(placeholderHighPass()), sidechainHighPass(placeholderHighPass())
{
}

template <typename Fn>
void BandSplitFilters::forEachMultichannelFilter(Fn&& fn)
{
    for (auto* filter : {&lowPassFilters[0], &highPassFilters[0], &lowPassFilters[1], &highPassFilters[1],
                         &compensationLowPass, &compensationHighPass})
        fn(*filter);
}

void BandSplitFilters::prepare(const juce::dsp::ProcessSpec& spec)
{
    // Edges that never compare equal: the next update designs for this rate.
    lowEdge = highEdge = std::numeric_limits<float>::quiet_NaN();

    // With an unchanged spec the filters keep their state and ramp length; clearing the state is
    // left to reset().
    if (filterSpec.sampleRate == spec.sampleRate && filterSpec.maximumBlockSize == spec.maximumBlockSize &&
        filterSpec.numChannels == spec.numChannels)
        return;
    filterSpec = spec;

    forEachMultichannelFilter([&](MultiChannelSmoothedIIRFilter& filter) { filter.prepare(spec); });

    // Scales the glide to last equally long at other rates: 48000 * 1024 / 44100 is 1114.56,
    // rounded to 1115 samples.
    const int rampLength = (int)std::nearbyint(spec.sampleRate * referenceRampLength / referenceRate);
    for (auto* filter : {&sidechainLowPass, &sidechainHighPass})
    {
        filter->setRampLength(rampLength);
        filter->reset(0.0f);
    }
}

void BandSplitFilters::update(float centreHz, float widthOctaves)
{
    const double sampleRate = filterSpec.sampleRate;
    // The rate is 0 until prepare() has run, and no edge can be designed for it; the negated test
    // rejects NaN as well.
    if (!(sampleRate > 0.0))
        return;

    const auto edges = computeBandEdges(centreHz, widthOctaves, sampleRate);

    if (!(lowEdge == edges.low))
    {
        // One design serves the low band's low-pass, the middle band's high-pass and the
        // sidechain's high-pass, so the detector hears the same slope that cuts the audio.
        const auto halves = designLinkwitzRiley(edges.low, sampleRate);
        write(highPassFilters[0].coefficients, halves.highPass);
        write(lowPassFilters[0].coefficients, halves.lowPass);
        write(sidechainHighPass.coefficients, halves.highPass);
        lowEdge = edges.low;
    }

    if (!(highEdge == edges.high))
    {
        // Five filters share this edge: the middle band's low-pass, the high band's high-pass, the
        // two all-pass halves and the sidechain's low-pass. They have to change together, or the
        // low band's phase correction would no longer match the split.
        const auto halves = designLinkwitzRiley(edges.high, sampleRate);
        write(highPassFilters[1].coefficients, halves.highPass);
        write(lowPassFilters[1].coefficients, halves.lowPass);
        write(compensationHighPass.coefficients, halves.highPass);
        write(compensationLowPass.coefficients, halves.lowPass);
        write(sidechainLowPass.coefficients, halves.lowPass);
        highEdge = edges.high;
    }
}

void BandSplitFilters::reset(int activeChannels)
{
    forEachMultichannelFilter([](MultiChannelSmoothedIIRFilter& filter) { filter.reset(); });
    sidechainLowPass.reset(0.0f);
    sidechainHighPass.reset(0.0f);
    forEachMultichannelFilter([&](MultiChannelSmoothedIIRFilter& filter)
                              { filter.setActiveChannels(activeChannels); });
}

void BandSplitFilters::setActiveChannels(int numChannels)
{
    // Only the groups that join start afresh: resetting the running ones
    // would click on W and every other channel still playing.
    forEachMultichannelFilter([&](MultiChannelSmoothedIIRFilter& filter)
                              { filter.activateChannels(numChannels); });
}

void BandSplitFilters::filterSidechain(juce::AudioBuffer<float>& sidechain)
{
    if (sidechain.getNumChannels() == 0)
        return;
    juce::dsp::AudioBlock<float> block(sidechain.getArrayOfWritePointers(), 1,
                                       (size_t)sidechain.getNumSamples());
    const juce::dsp::ProcessContextReplacing<float> context(block);
    sidechainHighPass.process(context);
    sidechainLowPass.process(context);
}

// Expects low, mid and high to arrive as copies of the same input, because each is filtered in
// place into its band. The middle band runs through both edges, the high band through the upper
// edge alone.
void BandSplitFilters::splitBands(juce::AudioBuffer<float>& low,
                                  std::array<juce::AudioBuffer<float>, 2>& lowScratch,
                                  juce::AudioBuffer<float>& mid, juce::AudioBuffer<float>& high, int used)
{
    const int numSamples = low.getNumSamples();
    // Keeps the copies below within the channels that the low band and both scratch buffers have.
    used = juce::jmin(used, low.getNumChannels(), lowScratch[0].getNumChannels(),
                      lowScratch[1].getNumChannels());

    // The low band through the upper crossover's all-pass (its low-pass minus
    // its high-pass), so it stays in phase with the other two bands.
    lowPassFilters[0].process(low);
    // Both all-pass halves need the same low band as input and overwrite what they filter, so each
    // works on its own copy.
    for (auto& scratch : lowScratch)
        for (int ch = 0; ch < used; ++ch)
            scratch.copyFrom(ch, 0, low, ch, 0, numSamples);
    compensationLowPass.process(lowScratch[0]);
    compensationHighPass.process(lowScratch[1]);
    for (int ch = 0; ch < used; ++ch)
    {
        low.copyFrom(ch, 0, lowScratch[0], ch, 0, numSamples);
        low.addFrom(ch, 0, lowScratch[1], ch, 0, numSamples, -1.0f);
    }

    highPassFilters[0].process(mid);
    lowPassFilters[1].process(mid);
    highPassFilters[1].process(high);
}

} // namespace zu::deesser
