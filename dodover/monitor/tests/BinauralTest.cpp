#include "monitor/BinauralDecoder.h"
#include "monitor/EmbeddedHrirs.h"
#include "monitor/HrtfStorage.h"
#include "monitor/tests/MonitorTestSupport.h"
#include "zu/Acn.h"
#include "zu/testing/AllocationGuard.h"
#include "zu/testing/Rendering.h"
#include "zu/testing/Signals.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

using namespace zu::monitor;
using namespace zu::monitor::testing;

constexpr double fs = 48000.0;

juce::AudioBuffer<float> noise(int samples, std::uint32_t seed)
{
    juce::AudioBuffer<float> signal(1, samples);
    zu::testing::fillNoise(signal, 0.5f, seed);
    return signal;
}

// How long the right ear lags the left at a low frequency, where the
// interaural time difference is heard: from their phase difference, in ms.
double interauralDelayMs(const juce::AudioBuffer<float>& buffer, double frequency)
{
    const auto left = dtft(buffer.getReadPointer(0), buffer.getNumSamples(), frequency, fs);
    const auto right = dtft(buffer.getReadPointer(1), buffer.getNumSamples(), frequency, fs);
    return std::arg(left / right) / (juce::MathConstants<double>::twoPi * frequency) * 1000.0;
}

// A binaural monitor at 48 kHz; the first block it sees must carry the
// order it is to settle on, as the prepared set is the order-7 one.
struct Binaural : MonitorUnderTest
{
    explicit Binaural(int blockSize = 512, juce::File base = {})
        : MonitorUnderTest(vst3Host(), std::move(base))
    {
        set("method", 3.0f);
        processor->prepareToPlay(fs, blockSize);
    }

    juce::AudioBuffer<float> render(const juce::AudioBuffer<float>& input, int blockSize = 512)
    {
        auto buffer = input;
        process(buffer, blockSize);
        return buffer;
    }

    // Runs the message loop, where the processor's own timer serves a
    // requested reload, and processes silence until the new responses play:
    // the loader thread builds the engines in the background, after which
    // the framework crossfades for 50 ms. True when `check` holds for a
    // rendering of `input` within the time allowed.
    template <typename Check>
    bool settle(const juce::AudioBuffer<float>& input, Check&& check)
    {
        for (int attempt = 0; attempt < 200; ++attempt)
        {
            zu::testing::dispatchPendingMessages();
            juce::AudioBuffer<float> silence(64, 4800);
            silence.clear();
            // Keep the detected order: a silent block keeps the last one.
            process(silence, 512);
            if (check(render(input)))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

bool matchesDirectConvolution(const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                              const juce::AudioBuffer<float>& set, int count, float tolerance = 2e-5f)
{
    for (bool right : {false, true})
    {
        const auto expected = convolveAndSum(input, set, count, right);
        for (int i = 0; i < output.getNumSamples(); ++i)
            if (std::abs(output.getSample(right ? 1 : 0, i) - (float)expected[(size_t)i]) > tolerance)
                return false;
    }
    return true;
}

TEST(Binaural, RightEarSignsNegateTheChannelsOfNegativeDegree)
{
    std::vector<int> negated;
    for (int k = 0; k < 64; ++k)
        if (zu::leftRightSign(k) < 0)
            negated.push_back(k);
    const std::vector<int> expected{1,  4,  5,  9,  10, 11, 16, 17, 18, 19, 25, 26, 27, 28,
                                    29, 36, 37, 38, 39, 40, 41, 49, 50, 51, 52, 53, 54, 55};
    EXPECT_EQ(negated, expected);
}

TEST(Binaural, OutputIsTheDirectConvolutionWithThePreparedSetFromTheFirstBlock)
{
    Binaural monitor;
    EXPECT_TRUE(monitor->hrtfAvailable.load());
    const auto input = encodePlaneWave(noise(2048, 4), 64, 7, 40.0, 20.0);
    const auto output = monitor.render(input);
    EXPECT_EQ(monitor->detectedOrder.load(), 7);
    EXPECT_TRUE(matchesDirectConvolution(input, output, readEmbeddedHrir(7, 48000), 64));
    EXPECT_EQ(output.getMagnitude(2, 0, 2048), 0.0f);
}

TEST(Binaural, TheFirstBlocksEqualTheDirectConvolutionForAnyBlockSize)
{
    // No latency whatever the blocks: shorter than the partition, one
    // sample, odd lengths, longer than prepared (sliced).
    const auto input = encodePlaneWave(noise(1500, 14), 64, 7, -100.0, 35.0);
    const auto set = readEmbeddedHrir(7, 48000);
    for (int blockSize : {1, 7, 64, 127, 128, 129, 300, 512, 1024})
    {
        Binaural monitor(juce::jmin(blockSize, 512));
        EXPECT_TRUE(matchesDirectConvolution(input, monitor.render(input, blockSize), set, 64)) << blockSize;
    }
}

// A user set of order 7 and `frames` samples per response, noise on the
// first `sounding` channels and silence above, written where the monitor
// looks for it, and read back as the monitor reads it.
juce::AudioBuffer<float> writeUserSet(const juce::File& base, const juce::String& name, int frames,
                                      std::uint32_t seed, int sounding = 64)
{
    juce::AudioBuffer<float> responses(64, frames);
    responses.clear();
    juce::AudioBuffer<float> sound(sounding, frames);
    zu::testing::fillNoise(sound, 0.02f, seed);
    for (int k = 0; k < sounding; ++k)
        responses.copyFrom(k, 0, sound, k, 0, frames);
    const HrtfStorage storage(base);
    writeWav(storage.fileFor(name, 7, 48000), responses, 48000.0);
    return *storage.read(name, 7, 48000);
}

TEST(Binaural, ResponsesOfAnyLengthPlayWhole)
{
    ScopedTempFolder temp;
    const auto set = writeUserSet(temp.folder, "Long", 1000, 15);
    const auto input = encodePlaneWave(noise(2048, 16), 64, 7, 20.0, 5.0);
    for (int blockSize : {64, 333})
    {
        MonitorUnderTest monitor(vst3Host(), temp.folder);
        monitor.set("method", 3.0f);
        monitor->parameters.state.setProperty("currentHRTF", "Long", nullptr);
        monitor->prepareToPlay(fs, blockSize);
        auto output = input;
        monitor.process(output, blockSize);
        EXPECT_TRUE(matchesDirectConvolution(input, output, set, 64)) << blockSize;
    }
}

TEST(Binaural, ANewSetPlaysOnTheInputThatCameBeforeIt)
{
    // A set chosen while audio runs is taken at the next block and
    // crossfaded in linearly over 50 ms, from the convolution of the whole
    // input with the old set to that with the new one, as if each had always
    // been there; a set longer than any before as well, as the history keeps
    // the past of the longest set a user can convert.
    ScopedTempFolder temp;
    const auto same = writeUserSet(temp.folder, "Same", 256, 17);
    const auto longer = writeUserSet(temp.folder, "Long", 600, 19);
    Binaural monitor(64, temp.folder);
    const auto input = encodePlaneWave(noise(8192, 18), 64, 7, 75.0, -20.0);
    const int taken = monitor->hrtfHandOffsTaken();

    constexpr int firstChoice = 20, secondChoice = 70, fade = 2400;
    auto output = input;
    juce::MidiBuffer midi;
    for (int block = 0; block < 8192 / 64; ++block)
    {
        if (block == firstChoice)
            monitor->loadHrtf("Same");
        if (block == secondChoice)
            monitor->loadHrtf("Long");
        juce::AudioBuffer<float> piece(output.getArrayOfWritePointers(), 64, block * 64, 64);
        monitor->processBlock(piece, midi);
    }
    EXPECT_EQ(monitor->hrtfHandOffsTaken(), taken + 2);

    const auto defaultSet = readEmbeddedHrir(7, 48000);
    for (bool right : {false, true})
    {
        const auto before = convolveAndSum(input, defaultSet, 64, right);
        const auto after = convolveAndSum(input, same, 64, right);
        const auto last = convolveAndSum(input, longer, 64, right);
        const float* out = output.getReadPointer(right ? 1 : 0);
        for (int i = 0; i < secondChoice * 64; ++i)
        {
            const double g = juce::jlimit(0.0, 1.0, (double)(i - firstChoice * 64 + 1) / fade);
            ASSERT_NEAR(out[i], before[(size_t)i] + g * (after[(size_t)i] - before[(size_t)i]), 2e-5)
                << right << " " << i;
        }
        for (int i = secondChoice * 64; i < 8192; ++i)
        {
            const double g = juce::jmin(1.0, (double)(i - secondChoice * 64 + 1) / fade);
            ASSERT_NEAR(out[i], after[(size_t)i] + g * (last[(size_t)i] - after[(size_t)i]), 2e-5)
                << right << " " << i;
        }
    }
}

TEST(Binaural, ALongSetChosenAfterAPreparationDroppedAnotherChoicePlaysTheWholeConvolution)
{
    // Chosen while the host does not process, then replaced by the default
    // set before any block took it, then dropped by a new preparation: the
    // long set chosen afterwards while audio runs must still be heard on the
    // whole past, from its first crossfaded sample on, without allocating.
    ScopedTempFolder temp;
    constexpr int length = 4096, sounding = 4; // longer than the crossfade
    const auto longSet = writeUserSet(temp.folder, "Long", length, 23, sounding);
    Binaural monitor(64, temp.folder);
    monitor->loadHrtf("Long");
    monitor->loadHrtf(monitor->defaultHrtfName);
    monitor->prepareToPlay(fs, 64);
    const int taken = monitor->hrtfHandOffsTaken();

    const auto input = encodePlaneWave(noise(12288, 24), 64, 7, 50.0, 10.0);
    constexpr int choice = 30, fade = 2400;
    auto output = input;
    juce::MidiBuffer midi;
    for (int block = 0; block < input.getNumSamples() / 64; ++block)
    {
        if (block == choice)
            monitor->loadHrtf("Long");
        juce::AudioBuffer<float> piece(output.getArrayOfWritePointers(), 64, block * 64, 64);
        zu::testing::AllocationGuard guard;
        monitor->processBlock(piece, midi);
        ASSERT_EQ(guard.allocations(), 0u) << block;
    }
    EXPECT_EQ(monitor->hrtfHandOffsTaken(), taken + 1);

    const auto defaultSet = readEmbeddedHrir(7, 48000);
    for (bool right : {false, true})
    {
        const auto before = convolveAndSum(input, defaultSet, 64, right);
        const auto after = convolveAndSum(input, longSet, sounding, right);
        const float* out = output.getReadPointer(right ? 1 : 0);
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const double g = juce::jlimit(0.0, 1.0, (double)(i - choice * 64 + 1) / fade);
            ASSERT_NEAR(out[i], before[(size_t)i] + g * (after[(size_t)i] - before[(size_t)i]), 5e-5)
                << right << " " << i;
        }
    }
}

// The decoder alone, made for responses of two partitions: a longer set
// brings a larger ring, which must be there even when an earlier larger
// ring went with a set that was replaced before any block took it and then
// dropped by a preparation. From the larger ring on, what the old ring held
// plays at once and the rest of the past as it comes in.
TEST(Binaural, ASetLongerThanTheDecoderIsMadeForBringsItsRingAfterADroppedOne)
{
    constexpr int channels = 4, shortLength = 200, longLength = 1500, blockSize = 64;
    const auto set = [](int length, std::uint32_t seed)
    {
        juce::AudioBuffer<float> responses(channels, length);
        zu::testing::fillNoise(responses, 0.05f, seed);
        return responses;
    };
    const auto shortSet = set(shortLength, 31), longSet = set(longLength, 32);
    const auto responsesOf = [](const juce::AudioBuffer<float>& responses)
    {
        BinauralResponses r;
        r.count = responses.getNumChannels();
        for (int k = 0; k < r.count; ++k)
        {
            r.responses[(size_t)k].setSize(1, responses.getNumSamples());
            r.responses[(size_t)k].copyFrom(0, 0, responses, k, 0, responses.getNumSamples());
        }
        return r;
    };

    BinauralDecoder decoder(2 * BinauralDecoder::partitionSize);
    const juce::dsp::ProcessSpec spec{fs, (juce::uint32)blockSize, (juce::uint32)channels};
    decoder.prepare(spec);
    decoder.install(responsesOf(shortSet));
    decoder.post(responsesOf(longSet));
    decoder.post(responsesOf(shortSet));
    decoder.prepare(spec);
    decoder.install(responsesOf(shortSet));

    juce::AudioBuffer<float> input(channels, 8192), output(2, 8192);
    zu::testing::fillNoise(input, 0.5f, 33);
    constexpr int choice = 20, fade = 2400;
    for (int block = 0; block < input.getNumSamples() / blockSize; ++block)
    {
        if (block == choice)
            decoder.post(responsesOf(longSet));
        const juce::AudioBuffer<float> in(input.getArrayOfWritePointers(), channels, block * blockSize,
                                          blockSize);
        juce::AudioBuffer<float> out(output.getArrayOfWritePointers(), 2, block * blockSize, blockSize);
        zu::testing::AllocationGuard guard;
        decoder.process(in, channels, out, blockSize);
        ASSERT_EQ(guard.allocations(), 0u) << block;
    }
    EXPECT_EQ(decoder.handOffsTaken(), 1);

    for (bool right : {false, true})
    {
        const auto before = convolveAndSum(input, shortSet, channels, right);
        const auto after = convolveAndSum(input, longSet, channels, right);
        const float* out = output.getReadPointer(right ? 1 : 0);
        for (int i = 0; i < choice * blockSize; ++i)
            ASSERT_NEAR(out[i], before[(size_t)i], 2e-5) << right << " " << i;
        for (int i = choice * blockSize + juce::jmax(fade, longLength); i < input.getNumSamples(); ++i)
            ASSERT_NEAR(out[i], after[(size_t)i], 2e-5) << right << " " << i;
    }
}

TEST(Binaural, MedianPlaneSourcesGiveIdenticalEarsAndMirroredSourcesSwapThem)
{
    const auto signal = noise(4096, 9);
    for (double elevation : {0.0, 30.0, -45.0})
    {
        Binaural monitor;
        const auto out = monitor.render(encodePlaneWave(signal, 64, 7, 0.0, elevation));
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_EQ(out.getSample(0, i), out.getSample(1, i)) << elevation << " " << i;
        EXPECT_GT(energy(out, 0), 0.0);
    }

    for (double azimuth : {30.0, 90.0, 135.0})
    {
        Binaural a, b;
        const auto left = a.render(encodePlaneWave(signal, 64, 7, azimuth, 10.0));
        const auto right = b.render(encodePlaneWave(signal, 64, 7, -azimuth, 10.0));
        for (int i = 0; i < left.getNumSamples(); ++i)
        {
            ASSERT_NEAR(left.getSample(0, i), right.getSample(1, i), 1e-5f) << azimuth << " " << i;
            ASSERT_NEAR(left.getSample(1, i), right.getSample(0, i), 1e-5f) << azimuth << " " << i;
        }
    }
}

TEST(Binaural, ASourceOnTheLeftIsLouderAndEarlierInTheLeftEarAtEveryOrder)
{
    juce::AudioBuffer<float> click(1, 1024);
    click.clear();
    click.setSample(0, 0, 1.0f);
    for (int order = 1; order <= 7; ++order)
    {
        Binaural monitor;
        const auto input = encodePlaneWave(click, 64, order, 90.0, 0.0);
        monitor.render(input); // the order change and its reload
        const auto set = readEmbeddedHrir(order, 48000);
        juce::AudioBuffer<float> out;
        ASSERT_TRUE(monitor.settle(input,
                                   [&](const auto& rendered)
                                   {
                                       out = rendered;
                                       return matchesDirectConvolution(input, rendered, set,
                                                                       zu::channelsForOrder(order));
                                   }));
        EXPECT_EQ(monitor->detectedOrder.load(), order);
        const double ild = 10.0 * std::log10(energy(out, 0) / energy(out, 1));
        EXPECT_GT(ild, 6.0) << "order " << order;
        EXPECT_GT(interauralDelayMs(out, 500.0), 0.3) << "order " << order;
    }
}

TEST(Binaural, ChannelsAtAndAboveTheDetectedOrderNeverReachTheEars)
{
    // Order 2 content; on orders 3 and 4 only degrees other than -n, 0, +n
    // carry noise, so the detector finds order 2 (K = 9) and that noise must
    // not be heard.
    const auto clean = encodePlaneWave(noise(2048, 5), 64, 2, 60.0, 0.0);
    auto dirty = clean;
    juce::AudioBuffer<float> junk(64, 2048);
    zu::testing::fillNoise(junk, 0.5f, 6);
    for (int n = 3; n <= 4; ++n)
        for (int m = -n + 1; m < n; ++m)
            if (m != 0)
                dirty.copyFrom(zu::channelOf(n, m), 0, junk, zu::channelOf(n, m), 0, 2048);

    Binaural a, b;
    a.render(clean);
    b.render(dirty);
    EXPECT_EQ(a->detectedOrder.load(), 2);
    EXPECT_EQ(b->detectedOrder.load(), 2);
    const auto set = readEmbeddedHrir(2, 48000);
    auto check = [&](const juce::AudioBuffer<float>&) { return true; };
    ASSERT_TRUE(a.settle(clean, check));
    ASSERT_TRUE(b.settle(dirty, check));
    EXPECT_TRUE(
        a.settle(clean, [&](const auto& out) { return matchesDirectConvolution(clean, out, set, 9); }));
    EXPECT_TRUE(
        b.settle(dirty, [&](const auto& out) { return matchesDirectConvolution(clean, out, set, 9); }));
}

TEST(Binaural, AnOrderChangeRequestsOneReloadAndThenPlaysTheNewOrdersSet)
{
    Binaural monitor;
    const auto order3 = encodePlaneWave(noise(4096, 7), 64, 3, -70.0, 15.0);
    const auto order5 = encodePlaneWave(noise(4096, 8), 64, 5, -70.0, 15.0);

    monitor.render(order3);
    EXPECT_EQ(monitor->detectedOrder.load(), 3);
    EXPECT_EQ(monitor->hrtfReloadRequests(), 1);
    const auto set3 = readEmbeddedHrir(3, 48000);
    EXPECT_TRUE(monitor.settle(order3, [&](const auto& out)
                               { return matchesDirectConvolution(order3, out, set3, 16); }));

    const int before = monitor->hrtfReloadRequests();
    monitor.render(order5);
    monitor.render(order5);
    EXPECT_EQ(monitor->detectedOrder.load(), 5);
    EXPECT_EQ(monitor->hrtfReloadRequests(), before + 1);
    const auto set5 = readEmbeddedHrir(5, 48000);
    EXPECT_TRUE(monitor.settle(order5, [&](const auto& out)
                               { return matchesDirectConvolution(order5, out, set5, 36); }));
    EXPECT_EQ(monitor->hrtfReloadRequests(), before + 1);
}

TEST(Binaural, APreparationAtAnotherOrderStillReloadsForTheOrderThatComesBack)
{
    // In stereo the order follows the input but no set is loaded for it; a
    // new preparation then installs the set of the order published at that
    // time, and binaural input of the earlier order must ask for its own.
    Binaural monitor;
    const auto order3 = encodePlaneWave(noise(4096, 7), 64, 3, -70.0, 15.0);
    const auto order5 = encodePlaneWave(noise(4096, 8), 64, 5, -70.0, 15.0);
    monitor.render(order3);
    const auto set3 = readEmbeddedHrir(3, 48000);
    ASSERT_TRUE(monitor.settle(order3, [&](const auto& out)
                               { return matchesDirectConvolution(order3, out, set3, 16); }));

    monitor.set("method", 0.0f);
    monitor.render(order5);
    ASSERT_EQ(monitor->detectedOrder.load(), 5);
    monitor->prepareToPlay(fs, 512);
    monitor.set("method", 3.0f);

    const int before = monitor->hrtfReloadRequests();
    monitor.render(order3);
    monitor.render(order3);
    EXPECT_EQ(monitor->hrtfReloadRequests(), before + 1);
    EXPECT_TRUE(monitor.settle(order3, [&](const auto& out)
                               { return matchesDirectConvolution(order3, out, set3, 16); }));
}

TEST(Binaural, UnsupportedRatePassesWToBothEars)
{
    MonitorUnderTest monitor;
    monitor.set("method", 3.0f);
    monitor->prepareToPlay(22050.0, 256);
    const auto input = encodePlaneWave(noise(1024, 1), 64, 3, 45.0, 0.0);
    auto out = input;
    monitor.process(out, 256);
    for (int i = 0; i < 1024; ++i)
    {
        ASSERT_NEAR(out.getSample(0, i), input.getSample(0, i), 1e-6f) << i;
        ASSERT_NEAR(out.getSample(1, i), input.getSample(0, i), 1e-6f) << i;
    }
}

TEST(Binaural, ProcessingAllocatesNothingIncludingAcrossAReload)
{
    Binaural monitor(256);
    juce::MidiBuffer midi;
    const auto order4 = encodePlaneWave(noise(256, 11), 64, 4, 0.0, 0.0);
    const auto order6 = encodePlaneWave(noise(256, 12), 64, 6, 0.0, 0.0);
    const int taken = monitor->hrtfHandOffsTaken();

    for (const auto* input : {&order4, &order6})
        for (int block = 0; block < 40; ++block)
        {
            if (block % 5 == 1)
                monitor->serviceHrtfReload(); // message thread, outside the guard
            auto buffer = *input;
            {
                zu::testing::AllocationGuard guard;
                monitor->processBlock(buffer, midi);
                EXPECT_EQ(guard.allocations(), 0u) << block;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    EXPECT_EQ(monitor->hrtfHandOffsTaken(), taken + 2);
}

} // namespace
