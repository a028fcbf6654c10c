/*
 * Drives the analyser from one thread in the order its users do: push samples until a frame is
 * handed over, then take it as decibels per bin. A frame leaves only when a sample arrives after
 * the FIFO is full, so the tests push one sample more than the FFT size. Sines with known levels
 * check scaling and smoothing, while noise and silence check memory use, the lowest level and the
 * dropping of frames.
 */
#include "equaliser/SpectrumAnalyser.h"
#include "zu/testing/AllocationGuard.h"
#include "zu/testing/Signals.h"

#include <gtest/gtest.h>

#include <malloc.h>

namespace
{

using zu::equaliser::SpectrumAnalyser;

constexpr double rate = 48000.0;
constexpr int size = SpectrumAnalyser::fftSize;

// Feeds frames of a signal and takes each one, as the editor's timer does.
std::vector<float> settledSpectrum(SpectrumAnalyser& analyser, const juce::AudioBuffer<float>& frame,
                                   int frames)
{
    std::vector<float> spectrum((size_t)size);
    juce::AudioBuffer<float> one(1, 1);
    for (int i = 0; i < frames; ++i)
    {
        analyser.pushSamples(frame);
        // A bin-centred sine completes whole cycles within the frame, so its first sample is also
        // the one that would come next.
        one.setSample(0, 0, frame.getSample(0, 0));
        analyser.pushSamples(one); // the 1025th sample hands the frame over
        EXPECT_TRUE(analyser.takeFrame(spectrum.data()));
        analyser.reset();
        // Set only after the frame is taken, so the first frame is smoothed with the caller's time
        // constant and later ones almost not at all.
        analyser.setTimeConstant(0.001f);
    }
    return spectrum;
}

juce::AudioBuffer<float> binCentredSine(int bin, float amplitude)
{
    // Bin 64 gives 64 x 48000 / 1024 = 3000 Hz, exactly 64 cycles per frame.
    juce::AudioBuffer<float> frame(1, size);
    zu::testing::fillSine(frame, 0, bin * rate / size, rate, amplitude);
    return frame;
}

TEST(SpectrumAnalyser, TakingAFrameMakesNoHeapCall)
{
    SpectrumAnalyser analyser(rate);
    juce::AudioBuffer<float> block(1, size + 1);
    zu::testing::fillNoise(block, 0.5f, 4);
    std::vector<float> spectrum((size_t)size);
    for (int frame = 0; frame < 4; ++frame)
    {
        analyser.pushSamples(block);
        // Created after the push, so the count covers taking the frame; the first frame is held to
        // it too, which rules out lazy allocation there.
        zu::testing::AllocationGuard guard;
        ASSERT_TRUE(analyser.takeFrame(spectrum.data()));
        EXPECT_EQ(guard.heapCalls(), 0u) << frame;
    }
}

// An editor's analysers come and go with the module loaded; FFTW and its
// planner stay, so nothing is left behind each time.
TEST(SpectrumAnalyser, AnalysersThatComeAndGoLeaveNoMemoryBehind)
{
    const auto cycle = []
    {
        auto analyser = std::make_unique<SpectrumAnalyser>(rate);
        auto frameworkFft = std::make_unique<juce::dsp::FFT>(10);
        juce::AudioBuffer<float> block(1, size + 1);
        zu::testing::fillNoise(block, 0.5f, 4);
        std::vector<float> spectrum((size_t)size);
        analyser->pushSamples(block);
        analyser->takeFrame(spectrum.data());
    };
    // Lets allocations made once per process happen before the baseline is read.
    for (int i = 0; i < 3; ++i)
        cycle();
    const auto before = mallinfo2().uordblks;
    for (int i = 0; i < 20; ++i)
        cycle();
    // Signed, since memory in use may also shrink. The limit allows under 1000 bytes a cycle; one
    // leaked buffer of 1024 floats per cycle would add 81920.
    EXPECT_LT((long)mallinfo2().uordblks - (long)before, 20000L);
}

TEST(SpectrumAnalyser, ReadsAFullScaleSineOnABinCentreAsZeroDecibels)
{
    SpectrumAnalyser analyser(rate);
    analyser.setTimeConstant(0.001f); // a new frame counts almost fully

    const auto full = settledSpectrum(analyser, binCentredSine(64, 1.0f), 1);
    EXPECT_NEAR(full[64], 0.0f, 0.01f);
    EXPECT_NEAR(full[960], 0.0f, 0.01f); // its mirror
    EXPECT_LT(full[100], -100.0f);

    const auto half = settledSpectrum(analyser, binCentredSine(64, 0.5f), 1);
    // Half the amplitude is 20 log10(0.5) = -6.0206 dB.
    EXPECT_NEAR(half[64], -6.0206f, 0.01f);
}

TEST(SpectrumAnalyser, SilenceSettlesAtTheLowestLevelAFrameCanGive)
{
    SpectrumAnalyser analyser(rate);
    juce::AudioBuffer<float> silence(1, size + 1);
    silence.clear();
    std::vector<float> spectrum((size_t)size);
    // Each frame closes only about 4 % of the remaining distance at the default time constant, so
    // it takes many to come within 0.01 dB.
    for (int i = 0; i < 400; ++i)
    {
        analyser.pushSamples(silence);
        ASSERT_TRUE(analyser.takeFrame(spectrum.data()));
    }
    for (float value : spectrum)
        ASSERT_NEAR(value, -160.206f, 0.01f);
}

TEST(SpectrumAnalyser, SmoothsWithTheWeightOfItsTimeConstant)
{
    SpectrumAnalyser analyser(44100.0);
    EXPECT_NEAR(analyser.getSmoothingCoefficient(), 0.0454f, 1e-4f);
    analyser.setTimeConstant(0.2f);
    // A frame lasts 1024 / 44100 = 23.2 ms, and 1 - exp(-0.0232 / 0.2) = 0.1096.
    EXPECT_NEAR(analyser.getSmoothingCoefficient(), 0.1096f, 1e-4f);

    // From the -100 dB floor, the first frame of a 0 dB sine reads a x 0 + (1 - a) x -100.
    const float a = analyser.getSmoothingCoefficient();
    const auto first = settledSpectrum(analyser, binCentredSine(64, 1.0f), 1);
    // With a = 0.1096 this expects about -89.04 dB, which shows that the smoothing works on
    // decibels, not on magnitudes.
    EXPECT_NEAR(first[64], (1.0f - a) * -100.0f, 0.05f);
}

TEST(SpectrumAnalyser, HandsOverOneFrameAtATimeAndDropsTheRest)
{
    SpectrumAnalyser analyser(rate);
    std::vector<float> spectrum((size_t)size);

    juce::AudioBuffer<float> block(1, size);
    zu::testing::fillNoise(block, 0.5f, 1);
    analyser.pushSamples(block);
    EXPECT_FALSE(analyser.isFrameReady()) << "the frame leaves with the 1025th sample";
    juce::AudioBuffer<float> one(1, 1);
    one.clear();
    analyser.pushSamples(one);
    EXPECT_TRUE(analyser.isFrameReady());

    // A long block while the frame waits: its full FIFOs are dropped.
    juce::AudioBuffer<float> longBlock(1, 5000);
    zu::testing::fillNoise(longBlock, 0.5f, 2);
    analyser.pushSamples(longBlock);
    EXPECT_TRUE(analyser.takeFrame(spectrum.data()));
    EXPECT_FALSE(analyser.takeFrame(spectrum.data()));

    // The FIFO still holds 6025 - 5 x 1024 = 905 samples, so 512 more would complete a frame if a
    // buffer without channels were counted.
    juce::AudioBuffer<float> none(0, 512);
    analyser.pushSamples(none);
    EXPECT_FALSE(analyser.isFrameReady());
}

} // namespace
