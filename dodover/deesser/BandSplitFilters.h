#pragma once

#include "deesser/BandDesign.h"
#include "deesser/SmoothedIIRFilter.h"

#include "zu/MultiChannelSmoothedIIRFilter.h"

#include <array>

namespace zu::deesser
{

/** The de-esser's crossover: every processed channel split at the band's two
    edges into a low, a middle and a high band by second-order Linkwitz-Riley
    halves (six multichannel filters), and the mono sidechain band-passed by
    the same halves (two mono filters). All eight glide to new coefficients,
    so moving the band never clicks; coefficients are designed only when an
    edge changes.

    prepare() where the host prepares; everything else on the audio thread,
    allocation-free. The buffers handed in hold exactly the block's samples. */
class BandSplitFilters
{
public:
    BandSplitFilters();

    /** Sizes the filters for the rate, the maximum block size and the
        channels (when one of them changed) and forgets the designed edges,
        so the next update() designs for this rate even if the band stayed. */
    void prepare(const juce::dsp::ProcessSpec& spec);

    /** Designs the filters of an edge that moved. */
    void update(float centreHz, float widthOctaves);

    /** Clears every filter's state, takes the current coefficients without a
        glide, and limits the multichannel filters to activeChannels. */
    void reset(int activeChannels);

    /** An order change: the multichannel filters limited to numChannels; the
        channels that join start from an empty state, the others go on. */
    void setActiveChannels(int numChannels);

    /** The sidechain's band-pass (high-pass at the low edge, then low-pass at
        the high edge) on channel 0, in place. */
    void filterSidechain(juce::AudioBuffer<float>& sidechain);

    /** Splits the first `used` channels: low becomes the low band passed
        through the upper crossover's all-pass, mid the middle band, high the
        high band. The scratch buffers hold the low band's two halves. */
    void splitBands(juce::AudioBuffer<float>& low, std::array<juce::AudioBuffer<float>, 2>& lowScratch,
                    juce::AudioBuffer<float>& mid, juce::AudioBuffer<float>& high, int used);

    /** The edges the filters were last designed for (Hz). */
    BandEdges getEdges() const noexcept { return {lowEdge, highEdge}; }

    /** Samples of the sidechain filters' glides: 1024 at 44.1 kHz, the same time at other rates. */
    int getSidechainRampLength() const noexcept { return sidechainLowPass.getRampLength(); }

private:
    template <typename Fn>
    void forEachMultichannelFilter(Fn&& fn);

    std::array<MultiChannelSmoothedIIRFilter, 2> lowPassFilters;  // [0] low edge, [1] high edge
    std::array<MultiChannelSmoothedIIRFilter, 2> highPassFilters; // [0] low edge, [1] high edge
    MultiChannelSmoothedIIRFilter compensationLowPass;            // high edge, on the low band
    MultiChannelSmoothedIIRFilter compensationHighPass;           // high edge, on the low band
    SmoothedIIRFilter sidechainLowPass;                           // high edge
    SmoothedIIRFilter sidechainHighPass;                          // low edge

    float lowEdge = 0.0f, highEdge = 0.0f;
    juce::dsp::ProcessSpec filterSpec{0.0, 0, 0};
};

} // namespace zu::deesser
