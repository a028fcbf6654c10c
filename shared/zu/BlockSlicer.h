#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace zu
{

/** The block size processors prepare for: the host's, or 512 when the host
    announces none (0 or less), so that no buffer is sized for nothing and no
    schedule divides by zero. */
inline int effectiveBlockSize(int hostBlockSize)
{
    return hostBlockSize > 0 ? hostBlockSize : 512;
}

/** Hands a processor its block in pieces no longer than the prepared size.

    Hosts may send longer blocks than they announced; a block within the
    prepared size goes through as it is, a longer one is copied piece by piece
    through a buffer allocated in prepare(), so nothing is allocated on the
    audio thread. In pieces, channels beyond the prepared channel count are
    left as they came. prepare() on the message thread, process() on the audio
    thread, never concurrently. Before the first prepare() nothing is
    processed: the block comes back silent, since a processor that was never
    prepared has no buffers to work in. */
template <typename SampleType>
class BlockSlicer
{
public:
    /** Sizes the piece buffer for the channels and the maximum block size
        (the rate is not used). */
    void prepare(const juce::dsp::ProcessSpec& spec)
    {
        maxBlock = effectiveBlockSize((int)spec.maximumBlockSize);
        piece.setSize(juce::jmax(0, (int)spec.numChannels), maxBlock, false, true, false);
        prepared = true;
    }

    int getMaximumBlockSize() const noexcept { return maxBlock; }
    bool isPrepared() const noexcept { return prepared; }

    /** Calls process(AudioBuffer<SampleType>&) once for a block within the
        prepared size, else once per piece, in order. */
    template <typename Fn>
    void process(juce::AudioBuffer<SampleType>& buffer, Fn&& processPiece)
    {
        if (!prepared)
        {
            buffer.clear();
            return;
        }

        const int total = buffer.getNumSamples();
        if (total <= maxBlock)
        {
            processPiece(buffer);
            return;
        }

        const int channels = juce::jmin(buffer.getNumChannels(), piece.getNumChannels());
        for (int start = 0; start < total; start += maxBlock)
        {
            const int length = juce::jmin(maxBlock, total - start);
            piece.setSize(channels, length, false, false, true);
            for (int ch = 0; ch < channels; ++ch)
                piece.copyFrom(ch, 0, buffer, ch, start, length);

            processPiece(piece);

            for (int ch = 0; ch < channels; ++ch)
                buffer.copyFrom(ch, start, piece, ch, 0, length);
        }
    }

private:
    juce::AudioBuffer<SampleType> piece;
    int maxBlock = effectiveBlockSize(0);
    bool prepared = false;
};

} // namespace zu
