/*
 * Checks the splitting of audio blocks that are longer than the prepared size. After prepare,
 * process hands a callback either the block itself or consecutive pieces of it, which the callback
 * changes in place. The tests watch the lengths, channels and identity of what the callback sees,
 * and a running sum shows whether the pieces arrive in sequence. Without prepare, the callback is
 * not run and the block is silenced.
 */
#include "zu/BlockSlicer.h"
#include "zu/testing/AllocationGuard.h"
#include "zu/testing/Signals.h"

#include <gtest/gtest.h>

namespace
{

// A stateful per-channel process (running sum), so that a wrong piece order,
// a dropped or repeated sample shows in the output.
struct Integrator
{
    std::vector<double> sums;
    std::vector<int> pieceLengths;

    // Room for 16 lengths is reserved up front, since push_back runs while allocations are being
    // counted and must not add one of its own.
    explicit Integrator(int channels) : sums((size_t)channels, 0.0) { pieceLengths.reserve(16); }

    void operator()(juce::AudioBuffer<float>& block)
    {
        pieceLengths.push_back(block.getNumSamples());
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                sums[(size_t)ch] += block.getSample(ch, i);
                block.setSample(ch, i, (float)sums[(size_t)ch]);
            }
    }
};

TEST(BlockSlicer, LongBlocksArePreparedSizePiecesWithTheSameResult)
{
    juce::AudioBuffer<float> input(64, 1300);
    zu::testing::fillNoise(input, 0.5f, 17);

    juce::AudioBuffer<float> whole(input);
    Integrator reference(64);
    reference(whole);

    zu::BlockSlicer<float> slicer;
    slicer.prepare({48000.0, 512, 64});
    juce::AudioBuffer<float> sliced(input);
    Integrator integrator(64);
    {
        // The guard lives just for this scope, so the setup above and the comparisons below may
        // allocate.
        zu::testing::AllocationGuard guard;
        slicer.process(sliced, [&](juce::AudioBuffer<float>& piece) { integrator(piece); });
        EXPECT_EQ(guard.allocations(), 0u);
    }

    // 1300 = 512 + 512 + 276: full pieces first, then the remainder.
    EXPECT_EQ(integrator.pieceLengths, (std::vector<int>{512, 512, 276}));
    for (int ch = 0; ch < 64; ++ch)
        for (int i = 0; i < 1300; ++i)
            ASSERT_EQ(sliced.getSample(ch, i), whole.getSample(ch, i)) << ch << " " << i;
}

TEST(BlockSlicer, BlocksWithinThePreparedSizeGoThroughAsTheyAre)
{
    zu::BlockSlicer<float> slicer;
    slicer.prepare({48000.0, 512, 16});
    for (int length : {0, 1, 511, 512})
    {
        juce::AudioBuffer<float> block(16, length);
        // Comparing addresses shows that the callback gets the caller's own buffer object and not
        // a view of it, even for a length of 0.
        const juce::AudioBuffer<float>* seen = nullptr;
        slicer.process(block, [&](juce::AudioBuffer<float>& piece) { seen = &piece; });
        EXPECT_EQ(seen, &block) << length;
    }
}

TEST(BlockSlicer, WideBuffersKeepTheirExtraChannelsInPieces)
{
    zu::BlockSlicer<float> slicer;
    slicer.prepare({48000.0, 8, 4});
    // Two channels more than prepared, and 20 samples that split into 8, 8 and 4. The marks at
    // sample 19 lie in the last piece.
    juce::AudioBuffer<float> block(6, 20);
    block.clear();
    for (int ch = 0; ch < 6; ++ch)
        block.setSample(ch, 19, 1.0f);

    int widest = 0;
    slicer.process(block,
                   [&](juce::AudioBuffer<float>& piece)
                   {
                       widest = juce::jmax(widest, piece.getNumChannels());
                       piece.applyGain(2.0f);
                   });
    EXPECT_EQ(widest, 4);
    EXPECT_EQ(block.getSample(3, 19), 2.0f);
    // Channel 5 is beyond the 4 prepared channels, so the callback's gain does not reach it and
    // its sample survives as it was.
    EXPECT_EQ(block.getSample(5, 19), 1.0f);
}

TEST(BlockSlicer, NoAnnouncedBlockSizeStillSlices)
{
    zu::BlockSlicer<float> slicer;
    // A block size of 0 is replaced by effectiveBlockSize(0), so three times that length needs
    // exactly 3 calls and not an endless run of empty pieces.
    slicer.prepare({48000.0, 0, 2});
    EXPECT_EQ(slicer.getMaximumBlockSize(), zu::effectiveBlockSize(0));
    juce::AudioBuffer<float> block(2, 3 * slicer.getMaximumBlockSize());
    int calls = 0;
    slicer.process(block, [&](juce::AudioBuffer<float>&) { ++calls; });
    EXPECT_EQ(calls, 3);
}

TEST(BlockSlicer, BeforePreparationTheBlockComesBackSilent)
{
    zu::BlockSlicer<float> slicer;
    juce::AudioBuffer<float> block(64, 512);
    // Noise beforehand makes the silence afterwards meaningful.
    zu::testing::fillNoise(block, 0.5f, 3);
    bool called = false;
    slicer.process(block, [&](juce::AudioBuffer<float>&) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_EQ(block.getMagnitude(0, 512), 0.0f);
}

} // namespace
