/*
 * Runs the whole equaliser on multichannel noise and sines and compares what comes out with
 * reference filters, with the input or with another run. The fixture puts a host environment in
 * place and builds one processor; the audio tests then prepare it and set parameters, in either
 * order, before sending blocks through. Parameter changes glide, so level measurements wait for a
 * settling stretch, while the click and ramp tests look at the transition itself. The response
 * curve, the saved state and the analyser feed are checked on the same kind of processor.
 */
#include "equaliser/ZuzoDeAudioProcessor.h"
#include "zu/Acn.h"
#include "zu/testing/AllocationGuard.h"
#include "zu/testing/Cookbook.h"
#include "zu/testing/HostPresets.h"
#include "zu/testing/Parameters.h"
#include "zu/testing/ProcessorRuns.h"
#include "zu/testing/Signals.h"

#include <gtest/gtest.h>

namespace
{

using namespace zu::equaliser;
using zu::testing::ambisonicNoise;
using zu::testing::CookbookType;
using zu::testing::plainValue;
using zu::testing::setPlainValue;

class EqualiserProcessor : public ::testing::Test
{
protected:
    // Declaration order matters: scoped refers to host, and the processor must be built while the
    // environment is in place; destruction runs the other way round.
    zu::FixedHostEnvironment host = zu::testing::vst3Host();
    zu::ScopedHostEnvironment scoped{host};
    ZuzoDeAudioProcessor processor;
    juce::MidiBuffer midi;

    void processInBlocks(juce::AudioBuffer<float>& buffer, int blockSize)
    {
        zu::testing::processInBlocks(processor, buffer, blockSize);
    }

    // Level change in dB of a sine on W after the glides have settled.
    double measureGainDb(double frequency, double rate)
    {
        // 1.5 s of sine, of which the second half is fitted: at 48 kHz, samples 36000 to 71999.
        // The first 0.75 s lets glides and filter transients die away.
        const int total = (int)(rate * 1.5);
        juce::AudioBuffer<float> buffer(64, total);
        buffer.clear();
        zu::testing::fillSine(buffer, 0, frequency, rate, 0.25f);
        processInBlocks(buffer, 512);
        const int fitStart = total / 2;
        const double amplitude = zu::testing::fittedSineAmplitude(buffer.getReadPointer(0, fitStart),
                                                                  total - fitStart, frequency, rate);
        return 20.0 * std::log10(amplitude / 0.25);
    }

    // Leaves the band's bypass parameter alone, so a bypassed band stays bypassed. The type
    // travels as the enumerator's number because the parameter holds a float.
    void setBand(int band, BandType type, float frequency, float q, float gainDb)
    {
        setPlainValue(processor.parameters, bandParameterID(band, typeSuffix), (float)type);
        setPlainValue(processor.parameters, bandParameterID(band, frequencySuffix), frequency);
        setPlainValue(processor.parameters, bandParameterID(band, qSuffix), q);
        setPlainValue(processor.parameters, bandParameterID(band, gainSuffix), gainDb);
    }
};

TEST_F(EqualiserProcessor, DefaultBandsLeaveTheSignalUnchanged)
{
    processor.prepareToPlay(48000.0, 512);
    auto buffer = ambisonicNoise(64, 7, 4096, 0.25f, 1);
    const auto input = buffer;
    processInBlocks(buffer, 512);

    EXPECT_EQ(processor.detectedOrder.load(), 7);
    for (int ch = 0; ch < 64; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_NEAR(buffer.getSample(ch, i), input.getSample(ch, i), 1e-6f) << ch << " " << i;
}

struct BandCase
{
    BandType type;
    CookbookType cookbook;
    float q;
    float gainDb;
};

TEST_F(EqualiserProcessor, EveryBandTypeHasItsCookbookResponse)
{
    constexpr double rate = 48000.0;
    processor.prepareToPlay(rate, 512);

    const BandCase cases[] = {
        {BandType::lowShelf, CookbookType::lowShelf, 0.8f, 9.0f},
        {BandType::highPass, CookbookType::highPass, 0.7f, 0.0f},
        {BandType::peak, CookbookType::peak, 2.0f, -9.0f},
        {BandType::lowPass, CookbookType::lowPass, 3.0f, 0.0f},
        {BandType::highShelf, CookbookType::highShelf, 0.6f, -6.0f},
        {BandType::bandPass, CookbookType::bandPass, 1.5f, 0.0f},
        {BandType::notch, CookbookType::notch, 0.5f, 0.0f},
    };

    // The cases share one processor, so each band type glides in from the one before;
    // measureGainDb() fits late enough to miss that transition.
    for (const auto& c : cases)
    {
        // Band 3 (500 Hz by default) moves to 1 kHz; the other seven stay at unit response.
        setBand(3, c.type, 1000.0f, c.q, c.gainDb);
        // The reference is designed from the values read back from the parameters, so rounding in
        // the trip through the normalised range affects both sides alike.
        const auto design = zu::testing::cookbookBiquad(
            c.cookbook, rate, plainValue(processor.parameters, "EQ3_freq"),
            plainValue(processor.parameters, "EQ3_Q"), plainValue(processor.parameters, "EQ3_dBgain"));

        for (double probe : {250.0, 700.0, 1000.0, 1400.0, 4000.0})
        {
            const double expected = 20.0 * std::log10(zu::testing::biquadMagnitude(design, probe, rate));
            if (expected < -40.0)
                continue; // deep in a notch or a skirt, float rounding dominates
            EXPECT_NEAR(measureGainDb(probe, rate), expected, 0.05)
                << "type " << (int)c.type << " at " << probe << " Hz";
        }
    }
}

TEST_F(EqualiserProcessor, ABypassedBandIsSkippedAndComesBackWhenEnabled)
{
    processor.prepareToPlay(48000.0, 512);
    setBand(0, BandType::peak, 1000.0f, 1.0f, 12.0f);
    EXPECT_NEAR(measureGainDb(1000.0, 48000.0), 12.0, 0.05);

    // Once the band has glided out (1024 samples), it passes the signal as it is.
    setPlainValue(processor.parameters, "EQ0_bypass", 1.0f);
    auto buffer = ambisonicNoise(64, 7, 4096, 0.25f, 2);
    const auto input = buffer;
    processInBlocks(buffer, 512);
    for (int ch = 0; ch < 64; ++ch)
        for (int i = 2048; i < buffer.getNumSamples(); ++i)
            ASSERT_NEAR(buffer.getSample(ch, i), input.getSample(ch, i), 1e-6f) << ch << " " << i;

    setPlainValue(processor.parameters, "EQ0_bypass", 0.0f);
    EXPECT_NEAR(measureGainDb(1000.0, 48000.0), 12.0, 0.05);
}

// A 200 Hz sine of 0.05 on W through a band at 200 Hz, Q 10, +24 dB.
class EqualiserResonantBand : public EqualiserProcessor
{
protected:
    void SetUp() override
    {
        processor.prepareToPlay(rate, 512);
        setBand(0, BandType::peak, 200.0f, 10.0f, 24.0f);
    }

    // Runs seconds of the sine (or of silence) through the processor; W's output.
    std::vector<float> play(double seconds, bool silent = false)
    {
        const int total = (int)(seconds * rate);
        juce::AudioBuffer<float> buffer(64, total);
        buffer.clear();
        // The phase counts on from played, so the sine continues across calls. Restarting at zero
        // would add a step of its own that the click test would blame on the band.
        if (!silent)
            for (int i = 0; i < total; ++i)
                buffer.setSample(0, i,
                                 0.05f * (float)std::sin(2.0 * M_PI * 200.0 * (double)(played + i) / rate));
        played += total;
        processInBlocks(buffer, 512);
        return {buffer.getReadPointer(0), buffer.getReadPointer(0) + total};
    }

    static float largestStep(const std::vector<float>& w)
    {
        float step = 0.0f;
        for (size_t i = 1; i < w.size(); ++i)
            step = std::max(step, std::abs(w[i] - w[i - 1]));
        return step;
    }

    static float peak(const std::vector<float>& w)
    {
        float p = 0.0f;
        for (float x : w)
            p = std::max(p, std::abs(x));
        return p;
    }

    static constexpr double rate = 48000.0;
    int played = 0;
};

// The loud sine leaves energy in the resonant filter when the band is bypassed. Unless that state
// fades or is dropped, switching the band back on in silence would let it ring, so the output must
// be exactly zero.
TEST_F(EqualiserResonantBand, ReEnablingAfterSilenceSoundsNothing)
{
    play(1.0);
    setPlainValue(processor.parameters, "EQ0_bypass", 1.0f);
    play(2.0, true);
    setPlainValue(processor.parameters, "EQ0_bypass", 0.0f);
    EXPECT_EQ(peak(play(1.0, true)), 0.0f);
}

// 48060 samples are 200 cycles of 240 samples plus 60, a quarter cycle, which puts the first
// switch at a crest. There the band's +24 dB turns 0.05 into about 0.79, which is where the jump
// of 0.74 to the dry 0.05 comes from.
TEST_F(EqualiserResonantBand, BypassingAndReEnablingAreClickFree)
{
    // The steady filtered sine moves by at most `steady` per sample; a cut
    // from it to the dry sine would jump by 0.74. The switches come at a
    // crest of the sine, where a cut would jump the furthest. Gliding out,
    // the resonance collapses within a cycle, a little faster than the sine.
    const auto settled = play(48060.0 / rate);
    const float steady = largestStep({settled.end() - 4800, settled.end()});
    ASSERT_GT(peak({settled.end() - 4800, settled.end()}), 0.7f); // the band is at work

    setPlainValue(processor.parameters, "EQ0_bypass", 1.0f);
    auto out = play(0.5);
    // Put the last sample before the switch in front, so that the step across the switch itself is
    // measured too.
    out.insert(out.begin(), settled.end() - 1, settled.end());
    EXPECT_LE(largestStep(out), 1.5f * steady);
    EXPECT_LT(peak({out.end() - 4800, out.end()}), 0.051f); // bypassed: the sine as it came

    setPlainValue(processor.parameters, "EQ0_bypass", 0.0f);
    auto back = play(1.0);
    back.insert(back.begin(), out.back());
    EXPECT_LE(largestStep(back), 1.05f * steady);
    EXPECT_GT(peak({back.end() - 4800, back.end()}), 0.7f);
}

// Renders the same input with two announced maximum block sizes and demands equal samples, so
// internal splitting or smoothing must not depend on the announced size.
TEST(EqualiserPreparedSize, TheAnnouncedMaximumBlockChangesNothing)
{
    // Three bands at work and an output gain, in 64-sample blocks announced
    // as 64 or 8192.
    zu::FixedHostEnvironment host = zu::testing::vst3Host();
    zu::ScopedHostEnvironment scoped{host};
    const auto render = [](int announced)
    {
        ZuzoDeAudioProcessor processor;
        setPlainValue(processor.parameters, bandParameterID(0, gainSuffix), 9.0f);
        setPlainValue(processor.parameters, bandParameterID(3, typeSuffix), (float)BandType::highShelf);
        setPlainValue(processor.parameters, bandParameterID(3, gainSuffix), -6.0f);
        setPlainValue(processor.parameters, bandParameterID(6, qSuffix), 8.0f);
        setPlainValue(processor.parameters, bandParameterID(6, gainSuffix), 12.0f);
        setPlainValue(processor.parameters, "outputGain", -3.0f);
        auto input = ambisonicNoise(64, 7, 9600, 0.25f, 14);
        // 3000 is not a multiple of 64: the higher orders enter in the block from 2944 to 3007,
        // partway through it.
        for (int ch = 4; ch < 64; ++ch)
            input.clear(ch, 0, 3000); // first order at first: the detected order changes on the way
        return zu::testing::renderInBlocks(processor, 48000.0, announced, input, 64);
    };
    const auto small = render(64);
    const auto large = render(8192);
    EXPECT_EQ(zu::testing::largestDifference(small, large), 0.0f);
}

TEST_F(EqualiserProcessor, TheOutputGainRampsAcrossTheBlockAndJumpsAfterAReset)
{
    processor.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(64, 512);

    const auto processOnes = [&]()
    {
        for (int ch = 0; ch < 64; ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 1.0f, 512);
        processor.processBlock(buffer, midi);
    };

    processOnes();
    setPlainValue(processor.parameters, "outputGain", -6.0f);
    processOnes();
    // -6 dB as a factor, 10^(-6/20).
    const float target = 0.5011872f;
    // A straight line across 512 samples that reaches the target on the first sample of the next
    // block: sample 256 is halfway at about 0.7506, and sample 511 is still 1/512 of the distance
    // short.
    for (int i : {0, 128, 256, 511})
        EXPECT_NEAR(buffer.getSample(17, i), 1.0f + (float)i * (target - 1.0f) / 512.0f, 1e-5f) << i;

    processOnes();
    EXPECT_NEAR(buffer.getSample(17, 0), target, 1e-6f);

    setPlainValue(processor.parameters, "outputGain", 6.0f);
    // After a reset the gain starts at its target, +6 dB or 1.9952623. Without the jump, sample 0
    // would still be at 0.501, the start of a ramp.
    processor.reset();
    processOnes();
    EXPECT_NEAR(buffer.getSample(3, 0), 1.9952623f, 1e-5f);
}

// The detected order decides how many channels are filtered: order 1 means (1 + 1) squared = 4,
// while the output gain still reaches all 64.
TEST_F(EqualiserProcessor, FirstOrderInputFiltersFourChannelsAndOnlyScalesTheRest)
{
    processor.prepareToPlay(48000.0, 512);
    setBand(0, BandType::peak, 2000.0f, 1.0f, 12.0f);
    setPlainValue(processor.parameters, "outputGain", -6.0f);
    const float gain = 0.5011872f;

    // First order on channels 0 to 3; above, signal only on components the
    // detector does not read (it reads degrees -n, 0 and +n), so order 1 is detected.
    auto buffer = ambisonicNoise(64, 7, 512, 0.25f, 3);
    // Clears three components per order; for order 2 in ACN numbering, channels 4, 6 and 8, so 5
    // and 7 keep noise that shows how unfiltered channels are treated.
    for (int order = 2; order <= 7; ++order)
        for (int degree : {-order, 0, order})
            buffer.clear(zu::channelOf(order, degree), 0, 512);

    processInBlocks(buffer, 512); // the gain ramps in the first block
    auto next = ambisonicNoise(64, 7, 4096, 0.25f, 4);
    for (int order = 2; order <= 7; ++order)
        for (int degree : {-order, 0, order})
            next.clear(zu::channelOf(order, degree), 0, 4096);
    const auto input = next;
    processInBlocks(next, 512);

    EXPECT_EQ(processor.detectedOrder.load(), 1);
    double change = 0.0;
    for (int i = 0; i < 4096; ++i)
        change += std::abs(next.getSample(2, i) - gain * input.getSample(2, i));
    EXPECT_GT(change / 4096, 1e-3) << "the first-order channels are filtered";
    for (int ch = 4; ch < 64; ++ch)
        for (int i = 0; i < 4096; ++i)
            ASSERT_FLOAT_EQ(next.getSample(ch, i), gain * input.getSample(ch, i)) << ch << " " << i;
}

TEST_F(EqualiserProcessor, ASampleRateChangeRedesignsEveryBand)
{
    setBand(2, BandType::peak, 1000.0f, 2.0f, 12.0f);
    processor.prepareToPlay(44100.0, 512);
    EXPECT_NEAR(measureGainDb(1000.0, 44100.0), 12.0, 0.05);

    processor.prepareToPlay(96000.0, 512);
    EXPECT_NEAR(measureGainDb(1000.0, 96000.0), 12.0, 0.05);
    // Coefficients kept from 44.1 kHz would shift the peak to 1000 x 96000 / 44100, about 2177 Hz,
    // and 2205 Hz would then read near 12 dB.
    EXPECT_LT(measureGainDb(2205.0, 96000.0), 6.0);
}

TEST_F(EqualiserProcessor, BandsAtOrAboveNyquistStayStableAndNonFiniteInputDoesNotStick)
{
    // Nyquist is 16 kHz here: two bands lie above it and the third exactly on it, with extreme Q
    // and gain values to strain the design.
    processor.prepareToPlay(32000.0, 512);
    setBand(0, BandType::peak, 20000.0f, 24.0f, 24.0f);
    setBand(1, BandType::lowPass, 20000.0f, 24.0f, 0.0f);
    setBand(2, BandType::highShelf, 16000.0f, 0.1f, -24.0f);

    auto buffer = ambisonicNoise(64, 7, 32000, 0.25f, 5);
    processInBlocks(buffer, 512);
    EXPECT_TRUE(zu::testing::allFinite(buffer));
    EXPECT_LT(buffer.getMagnitude(0, 16000, 16000), 50.0f);

    auto poisoned = ambisonicNoise(64, 7, 512, 0.25f, 6);
    // A recursive filter feeds its output back, so one NaN would stay in its state for good unless
    // it is cleared. The poisoned block itself may hold NaN; the blocks after it may not.
    poisoned.setSample(0, 100, std::numeric_limits<float>::quiet_NaN());
    processor.processBlock(poisoned, midi);
    auto after = ambisonicNoise(64, 7, 1024, 0.25f, 7);
    processInBlocks(after, 512);
    EXPECT_TRUE(zu::testing::allFinite(after));
}

TEST_F(EqualiserProcessor, LongBlocksAndWideBuffersAreProcessedWithoutAllocating)
{
    processor.prepareToPlay(48000.0, 256);
    setBand(5, BandType::lowPass, 3000.0f, 0.7f, 0.0f);
    // One block outside the guard, so that first-time work does not count as allocation in the
    // real-time path.
    auto warmUp = ambisonicNoise(64, 7, 256, 0.25f, 8);
    processor.processBlock(warmUp, midi);

    // 1000 samples exceed the 256 announced, and order 11 means 12 squared = 144 channels, more
    // than the 64 of order 7; the detected order must still come out as 7.
    auto wide = ambisonicNoise(144, 11, 1000, 0.25f, 9);
    setBand(5, BandType::lowPass, 4000.0f, 0.7f, 0.0f); // glides during the block
    {
        // Lives only in this scope, so it counts the allocations of processBlock and not those of
        // the buffers built around it.
        zu::testing::AllocationGuard guard;
        processor.processBlock(wide, midi);
        EXPECT_EQ(guard.allocations(), 0u);
    }
    EXPECT_EQ(processor.detectedOrder.load(), 7);
    EXPECT_TRUE(zu::testing::allFinite(wide));
}

TEST_F(EqualiserProcessor, TheResponseCurveIsTheProductOfTheActiveBands)
{
    EXPECT_NEAR(processor.responseFrequencies.front(), 20.0, 1e-4);
    EXPECT_NEAR(processor.responseFrequencies.back(), 20000.0, 0.02);
    EXPECT_FLOAT_EQ(processor.responseLogFrequencies.back(), std::log(20000.0f));

    processor.prepareToPlay(48000.0, 512);
    setBand(1, BandType::highPass, 100.0f, 0.7f, 0.0f);
    setBand(4, BandType::peak, 3000.0f, 2.0f, 6.0f);
    setBand(6, BandType::lowShelf, 300.0f, 1.0f, 10.0f);
    // Were this band counted, its +10 dB shelf would lift the low end about 3.16 times, far
    // outside the tolerance.
    setPlainValue(processor.parameters, "EQ6_bypass", 1.0f);
    processor.computeResponseCurve();

    const auto highPass = zu::testing::cookbookBiquad(CookbookType::highPass, 48000.0,
                                                      plainValue(processor.parameters, "EQ1_freq"),
                                                      plainValue(processor.parameters, "EQ1_Q"));
    const auto peak =
        zu::testing::cookbookBiquad(CookbookType::peak, 48000.0, plainValue(processor.parameters, "EQ4_freq"),
                                    plainValue(processor.parameters, "EQ4_Q"), 6.0);
    for (size_t i = 0; i < processor.responseFrequencies.size(); i += 13)
    {
        const double f = processor.responseFrequencies[i];
        const double expected = zu::testing::biquadMagnitude(highPass, f, 48000.0) *
                                zu::testing::biquadMagnitude(peak, f, 48000.0);
        EXPECT_NEAR(processor.responseMagnitudes[i], expected, 2e-3 * expected + 1e-6) << f;
    }
}

TEST_F(EqualiserProcessor, StateRoundTripsAndForeignBlocksAreIgnored)
{
    setPlainValue(processor.parameters, "EQ3_freq", 777.0f);
    setPlainValue(processor.parameters, "EQ7_type", 5.0f);
    setPlainValue(processor.parameters, "outputGain", -3.0f);
    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), (int)saved.getSize());
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("zqEqualizerParams"));
    EXPECT_EQ(xml->getNumChildElements(), 41);

    // Move the values away from the saved ones, so that a restore that did nothing would fail.
    setPlainValue(processor.parameters, "EQ3_freq", 2000.0f);
    setPlainValue(processor.parameters, "EQ7_type", 0.0f);
    setPlainValue(processor.parameters, "outputGain", 0.0f);
    processor.setStateInformation(saved.getData(), (int)saved.getSize());
    EXPECT_NEAR(plainValue(processor.parameters, "EQ3_freq"), 777.0f, 1e-3f);
    EXPECT_EQ(plainValue(processor.parameters, "EQ7_type"), 5.0f);
    EXPECT_EQ(plainValue(processor.parameters, "outputGain"), -3.0f);

    // Well-formed XML under another root tag: the block must be ignored even though its child
    // names a parameter that exists here.
    juce::XmlElement foreign("zqGateParams");
    foreign.createNewChildElement("PARAM")->setAttribute("id", "EQ3_freq");
    juce::MemoryBlock gateBlock;
    juce::AudioProcessor::copyXmlToBinary(foreign, gateBlock);
    processor.setStateInformation(gateBlock.getData(), (int)gateBlock.getSize());
    EXPECT_NEAR(plainValue(processor.parameters, "EQ3_freq"), 777.0f, 1e-3f);
}

TEST_F(EqualiserProcessor, FeedsTheAnalysersOnlyWhileAnEditorAsksForThem)
{
    processor.prepareToPlay(48000.0, 512);
    auto buffer = ambisonicNoise(64, 7, 4096, 0.25f, 10);
    // 4096 samples would fill several 1024-sample frames, so a frame not being ready shows that
    // the analyser was not fed.
    processInBlocks(buffer, 512);
    EXPECT_FALSE(processor.inputAnalyser.isFrameReady());

    processor.startSpectrumAnalysis();
    // Exponential smoothing per 1024-sample frame with a 0.2 s time constant: 1 - exp(-1024 /
    // 9600), about 0.101.
    EXPECT_NEAR(processor.inputAnalyser.getSmoothingCoefficient(),
                1.0f - std::exp(-1024.0f / (48000.0f * 0.2f)), 1e-6f);
    setPlainValue(processor.parameters, "outputGain", -24.0f);
    // Each block exceeds the 1025 samples that hand over a frame, so each round yields one. After
    // 40 rounds about 0.899^40, or 1.4 %, of the starting level remains.
    for (int round = 0; round < 40; ++round)
    {
        auto block = ambisonicNoise(64, 7, 1100, 0.25f, 11 + (std::uint32_t)round);
        processor.processBlock(block, midi);
        processor.updateSpectra();
    }
    // White noise of 0.25 peak: the output is 24 dB below the input in every bin.
    const float inputLevel = processor.inputSpectrum[100];
    EXPECT_GT(inputLevel, -60.0f);
    EXPECT_NEAR(processor.outputSpectrum[100] - inputLevel, -24.0f, 3.0f);

    processor.stopSpectrumAnalysis();
    EXPECT_FALSE(processor.analyserEnabled.load());
}

} // namespace
