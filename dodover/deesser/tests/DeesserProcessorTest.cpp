/*
 * Drives the whole de-esser from outside: tests set parameters, call prepareToPlay, push blocks
 * through processBlock in place, then judge the audio and the values read from detectedOrder,
 * bandLevel and gainLevel. Filter tests compare a measured impulse response with Linkwitz-Riley
 * formulas evaluated at the band edges the processor reports. The other signal tests check levels
 * against their input, or run two processors or two settings on the same signal and demand equal
 * output. Allocation checks build their buffers before the guard, so that only processing is
 * counted. The simulated host must be in place before a processor is constructed, because the
 * channel count depends on it.
 */
#include "deesser/ZUdeesserAudioProcessor.h"
#include "deesser/tests/FilterResponses.h"

#include "zu/testing/AllocationGuard.h"
#include "zu/testing/Ambisonics.h"
#include "zu/testing/HostPresets.h"
#include "zu/testing/Parameters.h"
#include "zu/testing/ProcessorRuns.h"
#include "zu/testing/Signals.h"

#include <gtest/gtest.h>

#include <random>

namespace
{

using zu::deesser::ZUdeesserAudioProcessor;
using namespace zu::deesser::testing;

// A processor as the VST3 wrapper builds it (64 channels, or 121 in Reaper 7).
class DeesserProcessor : public ::testing::Test
{
protected:
    // The processor is built here and not in a member initialiser, so the simulated host below is
    // already installed when its constructor runs. Each test gets a new fixture and so a new
    // processor.
    void SetUp() override { processor = std::make_unique<ZUdeesserAudioProcessor>(); }

    // Takes values in the parameter's own units, such as 5000 for Hz, not the normalised 0 to 1
    // that JUCE's setValueNotifyingHost expects.
    void set(const char* id, float value) { zu::testing::setPlainValue(processor->parameters, id, value); }

    // Overwrites the buffer with the output, so a test that needs the input afterwards has to copy
    // it first.
    void process(juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor->processBlock(buffer, midi);
    }

    // The response of channel `channel` to an impulse on all channels, the
    // gain computer idle.
    std::vector<float> impulseResponse(double sampleRate, int length, int channel = 0)
    {
        set("threshold", 0.0f);
        set("ratio", 1.0f);
        // Parameters are set before this call because the impulse is in the very first sample: a
        // band still gliding to its target would have no single response to compare.
        processor->prepareToPlay(sampleRate, 512);
        // Rounds up to whole 512-sample blocks, so the result can be longer than asked: 1000 gives
        // (1000 + 511) / 512 * 512 = 1024, while 16384 stays as it is.
        juce::AudioBuffer<float> buffer(64, (length + 511) / 512 * 512);
        buffer.clear();
        for (int ch = 0; ch < 64; ++ch)
            buffer.setSample(ch, 0, 1.0f);
        zu::testing::processInBlocks(*processor, buffer, 512);
        const float* samples = buffer.getReadPointer(channel);
        return {samples, samples + buffer.getNumSamples()};
    }

    // The order of these three members matters: scopedHost refers to host, and the processor lives
    // inside the scope of both. Destruction runs in reverse, so the processor goes first.
    zu::FixedHostEnvironment host = zu::testing::vst3Host();
    zu::ScopedHostEnvironment scopedHost{host};
    std::unique_ptr<ZUdeesserAudioProcessor> processor;
};

// A sine plane wave from a direction, encoded to an order on a 64-channel buffer.
juce::AudioBuffer<float> sinePlaneWave(double frequency, double sampleRate, double azimuth, double elevation,
                                       int order, int numSamples, float amplitude, int offset = 0)
{
    const auto harmonics =
        zu::testing::encodeDirection(order, zu::testing::directionFromDegrees(azimuth, elevation));
    // Channels beyond the encoded harmonics stay at zero, which is what lets the processor detect
    // the lower order: third order fills 16 of the 64 channels.
    juce::AudioBuffer<float> buffer(64, numSamples);
    buffer.clear();
    for (int i = 0; i < numSamples; ++i)
    {
        // The offset is the index of the block's first sample in a longer tone and keeps the phase
        // continuous across blocks. At 48 kHz, 128 samples hold 13.33 cycles of 5 kHz, so
        // restarting at zero would put a click into every block.
        const float s = amplitude * (float)std::sin(2.0 * pi * frequency * (double)(i + offset) / sampleRate);
        for (size_t ch = 0; ch < harmonics.size(); ++ch)
            buffer.setSample((int)ch, i, s * (float)harmonics[ch]);
    }
    return buffer;
}

TEST_F(DeesserProcessor, PresentsItsTenParametersAndStateType)
{
    // The order counts, not only the names: the loop compares by index, and the checks below rely
    // on bandCentre being 3 and monitorBand being 9.
    const char* ids[] = {"virtualMicAzimuth", "virtualMicElevation", "virtualMicFocus", "bandCentre",
                         "bandWidth",         "threshold",           "ratio",           "attackTime",
                         "releaseTime",       "monitorBand"};
    const auto& parameters = processor->getParameters();
    // An ASSERT, since the indexing that follows needs ten entries to exist.
    ASSERT_EQ(parameters.size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(dynamic_cast<juce::AudioProcessorParameterWithID*>(parameters[i])->paramID, ids[i]);

    EXPECT_EQ(processor->parameters.state.getType().toString(), "zqDeesserParams");
    EXPECT_EQ(processor->getName(), "ZuDeesser");
    // Order 7 needs (7 + 1) squared = 64 channels, so this and the next check belong together.
    EXPECT_EQ(processor->maxOrder, 7);
    EXPECT_EQ(processor->getTotalNumInputChannels(), 64);
    EXPECT_TRUE(parameters[9]->isBoolean());
    EXPECT_EQ(parameters[9]->getNumSteps(), 2);
    EXPECT_EQ(parameters[3]->getLabel(), "Hz");
    // getDefaultValue is normalised, so it has to go through the parameter's range before it can
    // be compared in Hz.
    EXPECT_FLOAT_EQ(processor->parameters.getParameterRange("bandCentre")
                        .convertFrom0to1(parameters[3]->getDefaultValue()),
                    5000.0f);
}

TEST_F(DeesserProcessor, StateRoundTripsAndForeignBlocksAreIgnored)
{
    set("bandCentre", 7200.0f);
    set("virtualMicAzimuth", -35.5f);
    set("monitorBand", 1.0f);
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);

    set("bandCentre", 1000.0f);
    set("virtualMicAzimuth", 0.0f);
    set("monitorBand", 0.0f);
    // All three parameters were moved away from the saved values first, so a restore that did
    // nothing would fail the checks below.
    processor->setStateInformation(saved.getData(), (int)saved.getSize());
    EXPECT_FLOAT_EQ(zu::testing::plainValue(processor->parameters, "bandCentre"), 7200.0f);
    EXPECT_NEAR(zu::testing::plainValue(processor->parameters, "virtualMicAzimuth"), -35.5f, 1e-4f);
    EXPECT_EQ(zu::testing::plainValue(processor->parameters, "monitorBand"), 1.0f);

    // The child element is one the de-esser would recognise, with a valid id and value; only the
    // root tag differs from its own state type. A loader that ignored the tag would move
    // bandCentre to 2000.
    juce::XmlElement foreign("zqGateParams");
    auto* child = foreign.createNewChildElement("PARAM");
    child->setAttribute("id", "bandCentre");
    child->setAttribute("value", 2000.0);
    juce::MemoryBlock foreignBlock;
    // Wraps the XML in JUCE's binary state format, so the block can be decoded and has to be
    // turned down for its tag, not for being unreadable.
    juce::AudioProcessor::copyXmlToBinary(foreign, foreignBlock);
    processor->setStateInformation(foreignBlock.getData(), (int)foreignBlock.getSize());
    EXPECT_FLOAT_EQ(zu::testing::plainValue(processor->parameters, "bandCentre"), 7200.0f);
}

TEST_F(DeesserProcessor, DefaultBandIsAnOctaveAroundFiveKilohertz)
{
    processor->prepareToPlay(48000.0, 256);
    // The edges lie half the width to each side of the centre on a logarithmic scale: 5000 /
    // sqrt(2) = 3535.53 and 5000 * sqrt(2) = 7071.07, one octave apart.
    EXPECT_NEAR(processor->getBandEdges().low, 3535.53f, 0.01f);
    EXPECT_NEAR(processor->getBandEdges().high, 7071.07f, 0.01f);
}

// With the gain computer idle, the three bands add up to the Linkwitz-Riley
// design: flat within about -1.5 dB and +0.5 dB, exactly 1 at DC and Nyquist.
TEST_F(DeesserProcessor, IdleCrossoverSumsToTheDesignsNearlyFlatResponse)
{
    // The grid includes bands that do not fit under Nyquist, such as a 14 kHz centre at a rate of
    // 22050 Hz, where Nyquist is 11025 Hz. The expected curves therefore use the edges the
    // processor reports, not edges worked out from centre and width.
    for (double rate : {44100.0, 48000.0, 22050.0})
        for (float centre : {1000.0f, 5000.0f, 14000.0f})
            for (float width : {0.1f, 1.0f, 3.0f})
            {
                set("bandCentre", centre);
                set("bandWidth", width);
                const auto response = impulseResponse(rate, 16384);
                // Read after impulseResponse, which prepares the processor for this rate and these
                // settings.
                const auto edges = processor->getBandEdges();

                for (double f : testFrequencies(rate))
                {
                    const auto l1 = linkwitzRileyLowPass(f, edges.low, rate);
                    const auto h1 = linkwitzRileyHighPass(f, edges.low, rate);
                    const auto l2 = linkwitzRileyLowPass(f, edges.high, rate);
                    const auto h2 = linkwitzRileyHighPass(f, edges.high, rate);
                    // The middle band enters inverted, and the low band also passes through l2 -
                    // h2, the second crossover's sum, to stay in phase with the others. At DC (l =
                    // 1, h = 0) this gives 1 * 1 - 0 + 0 = 1, and at Nyquist (l = 0, h = 1) it
                    // gives 0 - 0 + 1 = 1.
                    const auto expected = (l2 - h2) * l1 - l2 * h1 + h2;

                    const auto measured = dtft(response, f, rate);
                    // The magnitude of the complex difference is tested, so a phase error fails as
                    // well as a level error.
                    EXPECT_NEAR(std::abs(measured - expected), 0.0, 2e-3)
                        << f << " Hz; " << centre << " Hz, " << width << " oct at " << rate;
                    const double db = toDecibels(std::abs(measured));
                    EXPECT_GT(db, -1.6) << f << " Hz; " << centre << " Hz, " << width << " oct at " << rate;
                    EXPECT_LT(db, 0.55) << f << " Hz; " << centre << " Hz, " << width << " oct at " << rate;
                    // Exact comparison works here because testFrequencies inserts 0.0 and
                    // sampleRate / 2 themselves instead of reaching them by multiplication.
                    if (f == 0.0 || f == rate / 2)
                    {
                        EXPECT_NEAR(db, 0.0, 0.01) << f;
                    }
                }
            }
}

TEST_F(DeesserProcessor, MonitoringGivesTheInvertedMiddleBandAlone)
{
    set("monitorBand", 1.0f);
    set("bandCentre", 3000.0f);
    set("bandWidth", 2.0f);
    // Channel 9 shows that monitoring also covers channels other than W. The impulse is on all 64
    // channels, so this one is within the detected order.
    const auto response = impulseResponse(48000.0, 16384, 9);
    const auto edges = processor->getBandEdges();
    for (double f : testFrequencies(48000.0))
    {
        // The same term as the middle band of the crossover sum, minus sign included; the low and
        // high bands must be absent.
        const auto expected =
            -linkwitzRileyLowPass(f, edges.high, 48000.0) * linkwitzRileyHighPass(f, edges.low, 48000.0);
        EXPECT_NEAR(std::abs(dtft(response, f, 48000.0) - expected), 0.0, 1e-3) << f;
    }
}

// A 5 kHz source and a fully focused microphone on third-order input (F = 3).
TEST_F(DeesserProcessor, ReducesASourceTheMicrophoneFacesAndSparesOneBehindIt)
{
    set("virtualMicFocus", 100.0f);
    set("virtualMicAzimuth", 40.0f);
    set("virtualMicElevation", 10.0f);
    set("threshold", -30.0f);

    struct Case
    {
        double azimuth, elevation;
        bool reduced;
    };
    // The second direction is exactly opposite the microphone: 40 - 180 = -140 degrees azimuth,
    // with the elevation negated.
    for (const auto c : {Case{40.0, 10.0, true}, Case{-140.0, -10.0, false}})
    {
        processor->prepareToPlay(48000.0, 480);
        double inputSquares = 0.0, outputSquares = 0.0;
        for (int b = 0; b < 200; ++b)
        {
            auto block = sinePlaneWave(5000.0, 48000.0, c.azimuth, c.elevation, 3, 480, 0.5f, b * 480);
            const auto input = block;
            process(block);
            // Of the 2 s rendered, the first 100 blocks (1 s) are left out, so that order
            // detection, attack and meter smoothing have settled before anything is measured.
            if (b >= 100)
                for (int i = 0; i < 480; ++i)
                {
                    inputSquares += (double)input.getSample(0, i) * input.getSample(0, i);
                    outputSquares += (double)block.getSample(0, i) * block.getSample(0, i);
                }
        }
        EXPECT_EQ(processor->detectedOrder.load(), 3);
        // A ratio of summed squares is a power ratio, hence the factor 10; gainLevel is a linear
        // amplitude and takes 20, with 1.0 reading as 0 dB.
        const double gainDb = 10.0 * std::log10(outputSquares / inputSquares);
        const float meterDb = 20.0f * std::log10(processor->gainLevel.load());
        if (c.reduced)
        {
            // Only the middle band is reduced (at 5 kHz it carries 4/9 of the signal).
            EXPECT_LT(gainDb, -3.0);
            // The two limits differ because the low and high bands still pass: 9 dB off the middle
            // band alone lowers the sum of the three by only about 3.4 dB.
            EXPECT_LT(meterDb, -9.0f);
        }
        else
        {
            EXPECT_NEAR(gainDb, 0.0, 0.6); // the crossover's own ripple at 5 kHz
            EXPECT_NEAR(meterDb, 0.0f, 0.01f);
        }
    }
}

TEST_F(DeesserProcessor, FirstOrderInputLeavesTheHigherChannelsSilent)
{
    processor->prepareToPlay(48000.0, 256);
    for (int b = 0; b < 20; ++b)
    {
        // The seed changes with the block, so the noise does not repeat.
        auto block = zu::testing::ambisonicNoise(64, 1, 256, 0.5f, 10 + (std::uint32_t)b);
        process(block);
        if (b == 0)
            continue;
        EXPECT_EQ(processor->detectedOrder.load(), 1);
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_GT(block.getRMSLevel(ch, 0, 256), 0.05f);
        // Compared with exactly zero: even a faint residue in the unused channels would count as a
        // failure.
        for (int ch = 4; ch < 64; ++ch)
            ASSERT_EQ(block.getMagnitude(ch, 0, 256), 0.0f) << ch;
    }
}

TEST_F(DeesserProcessor, ChannelsAboveTheDetectedOrderPassUnchangedOrAreSilentWhileMonitoring)
{
    // First order until the detector settles, then third order begins: until
    // the detector catches up, the new channels come through as they are;
    // while the band is monitored they are silent, as the band of those
    // channels is not formed yet and full-band sound beside it would mask it.
    for (const bool monitoring : {false, true})
    {
        SCOPED_TRACE(monitoring ? "monitoring" : "de-essing");
        set("monitorBand", monitoring ? 1.0f : 0.0f);
        processor->prepareToPlay(48000.0, 256);
        for (int b = 0; b < 40; ++b)
        {
            auto block = zu::testing::ambisonicNoise(64, 1, 256, 0.5f, 40 + (std::uint32_t)b);
            process(block);
        }
        // Confirms the starting point: the detector has settled on first order before the richer
        // block arrives.
        ASSERT_EQ(processor->detectedOrder.load(), 1);

        auto block = zu::testing::ambisonicNoise(64, 3, 256, 0.5f, 99);
        const auto input = block;
        process(block);
        // Everything below holds only while the detector still reports first order, so the test
        // stops if one block was enough to change it.
        ASSERT_EQ(processor->detectedOrder.load(), 1);
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_GT(block.getRMSLevel(ch, 0, 256), 0.01f) << ch;
        // Only channels 4 to 15 carry the new sound; from 16 up the third-order input is zero, so
        // both modes expect silence there. The pass-through is compared bit for bit, which also
        // rules out any delay or gain.
        for (int ch = 4; ch < 64; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(block.getSample(ch, i), monitoring ? 0.0f : input.getSample(ch, i))
                    << ch << " " << i;
    }
}

TEST_F(DeesserProcessor, AnEmptyBlockChangesNothing)
{
    // Twins, one of which gets a block of no samples first: the detector
    // must not count it, nor the filters and the gain computer see it.
    ZUdeesserAudioProcessor twin;
    juce::MidiBuffer midi;
    for (auto* p : {processor.get(), &twin})
        p->prepareToPlay(48000.0, 256);
    {
        // Created before the guard, so its own memory is not counted.
        juce::AudioBuffer<float> empty(64, 0);
        zu::testing::AllocationGuard guard;
        process(empty);
        EXPECT_EQ(guard.allocations(), 0u);
    }
    for (int b = 0; b < 40; ++b)
    {
        auto block = zu::testing::ambisonicNoise(64, 1, 256, 0.5f, 3 + (std::uint32_t)b);
        auto twinBlock = block;
        process(block);
        twin.processBlock(twinBlock, midi);
        ASSERT_EQ(processor->detectedOrder.load(), 1) << "block " << b;
        // Both processors do the same arithmetic on the same input, so a difference of exactly
        // zero can be demanded; any state moved by the empty block would show.
        ASSERT_EQ(zu::testing::largestDifference(block, twinBlock), 0.0f) << "block " << b;
    }
    EXPECT_EQ(processor->bandLevel.load(), twin.bandLevel.load());
    EXPECT_EQ(processor->gainLevel.load(), twin.gainLevel.load());
}

TEST_F(DeesserProcessor, AnOrderChangeLeavesTheRunningChannelsAlone)
{
    // A 0.5 sine on W with first-order noise, and from block 40 on third-order
    // noise as well. W must come out as it does when the third order is there
    // from the start: the order change may not touch W's filters.
    const auto run = [](bool higherOrderFromTheStart)
    {
        ZUdeesserAudioProcessor fresh;
        fresh.prepareToPlay(48000.0, 256);
        std::vector<float> w;
        juce::MidiBuffer midi;
        int changes = 0, lastOrder = fresh.detectedOrder.load();
        for (int b = 0; b < 80; ++b)
        {
            // The conditional applies to the whole of the || expression, so the order is 3 if
            // either side holds and 1 otherwise.
            auto block = zu::testing::ambisonicNoise(64, b >= 40 || higherOrderFromTheStart ? 3 : 1, 256,
                                                     0.5f, 7 + (std::uint32_t)b);
            // Has to come before the sine is written: the gain scales every channel, and W is
            // meant to carry its sine at the full 0.5.
            block.applyGain(0.2f);
            for (int i = 0; i < 256; ++i)
                block.setSample(0, i, 0.5f * (float)std::sin(2.0 * pi * 200.0 * (b * 256 + i) / 48000.0));
            fresh.processBlock(block, midi);
            changes += fresh.detectedOrder.load() != lastOrder ? 1 : 0;
            lastOrder = fresh.detectedOrder.load();
            for (int i = 0; i < 256; ++i)
                w.push_back(block.getSample(0, i));
        }
        // EXPECT and not ASSERT, because ASSERT macros return without a value and cannot be used
        // in a lambda that returns one.
        EXPECT_EQ(lastOrder, 3);
        return std::pair{w, changes};
    };

    const auto [changing, changes] = run(false);
    const auto [steady, steadyChanges] = run(true);
    // Counted relative to the steady run, since settling from the initial order may itself count
    // as a change in both runs.
    EXPECT_EQ(changes, steadyChanges + 1) << "one more order change";
    for (size_t i = 0; i < steady.size(); ++i)
        ASSERT_NEAR(changing[i], steady[i], 1e-6f) << i;
}

TEST_F(DeesserProcessor, TheAnnouncedMaximumBlockChangesNothing)
{
    // De-essing at work on a steered beam, in 64-sample blocks announced as
    // 64 or 8192.
    const auto render = [](int announced)
    {
        ZUdeesserAudioProcessor fresh;
        for (auto [id, value] :
             {std::pair{"threshold", -40.0f}, {"virtualMicFocus", 60.0f}, {"virtualMicAzimuth", 45.0f}})
            zu::testing::setPlainValue(fresh.parameters, id, value);
        auto input = zu::testing::ambisonicNoise(64, 7, 9600, 0.5f, 15);
        // 3000 is not a multiple of 64: the higher channels begin 56 samples into the block that
        // starts at 2944, so the change also falls inside a block.
        for (int ch = 4; ch < 64; ++ch)
            input.clear(ch, 0, 3000); // first order at first: the detected order changes on the way
        const auto output = zu::testing::renderInBlocks(fresh, 48000.0, announced, input, 64);
        // Without this check the comparison could pass with the gain computer idle and prove
        // little.
        EXPECT_LT(fresh.gainLevel.load(), 0.9f) << "the gain computer was at work";
        return output;
    };
    const auto small = render(64);
    const auto large = render(8192);
    EXPECT_EQ(zu::testing::largestDifference(small, large), 0.0f);
}

// Full-order input, so the beam holds still: only the block boundaries differ.
TEST_F(DeesserProcessor, BlockSizesDoNotChangeTheOutput)
{
    const int total = 12000;
    const auto input = zu::testing::ambisonicNoise(64, 7, total, 0.5f, 21);

    const auto run = [&](const std::vector<int>& sizes, float& gainLevel)
    {
        ZUdeesserAudioProcessor fresh;
        for (auto [id, value] :
             {std::pair{"threshold", -40.0f}, {"virtualMicFocus", 60.0f}, {"bandWidth", 2.0f}})
            zu::testing::setPlainValue(fresh.parameters, id, value);
        fresh.prepareToPlay(48000.0, 512);

        juce::AudioBuffer<float> output(64, total);
        juce::MidiBuffer midi;
        int start = 0;
        for (size_t k = 0; start < total; ++k)
        {
            // Cycles through the sizes and trims the last block to fit. The varied list adds up to
            // 2928 samples, so four rounds reach 11712, and the remaining 288 are covered by
            // blocks of 1 and 287.
            const int n = juce::jmin(sizes[k % sizes.size()], total - start);
            juce::AudioBuffer<float> block(64, n);
            for (int ch = 0; ch < 64; ++ch)
                block.copyFrom(ch, 0, input, ch, start, n);
            fresh.processBlock(block, midi);
            for (int ch = 0; ch < 64; ++ch)
                output.copyFrom(ch, start, block, ch, 0, n);
            start += n;
        }
        gainLevel = fresh.gainLevel.load();
        return output;
    };

    float gainLevel = 1.0f;
    // gainLevel is overwritten by each run, so it is checked before the next one starts.
    const auto fixed = run({512}, gainLevel);
    EXPECT_LT(gainLevel, 0.9f) << "the gain computer was at work";
    // The 1500 is larger than the 512 announced to prepareToPlay, so oversized blocks are covered
    // too, as are single samples.
    const auto varied = run({1, 511, 7, 300, 1500, 64, 512, 33}, gainLevel);
    float worst = 0.0f;
    for (int ch = 0; ch < 64; ++ch)
        for (int i = 0; i < total; ++i)
            worst = juce::jmax(worst, std::abs(fixed.getSample(ch, i) - varied.getSample(ch, i)));
    EXPECT_LT(worst, 1e-5f);
}

// The meters move with their 250 ms time constant whatever block size the
// host announced: one that announces 2048 and sends 128-sample blocks
// must not make them move 16 times faster.
TEST_F(DeesserProcessor, MetersFollowTheirTimeConstantWhateverBlockSizeWasAnnounced)
{
    constexpr double rate = 48000.0;
    constexpr int block = 128;
    const auto run = [&](int announced)
    {
        ZUdeesserAudioProcessor fresh;
        fresh.prepareToPlay(rate, announced);
        juce::MidiBuffer midi;
        std::vector<std::pair<float, float>> meters; // band, gain after each block
        // 1125 blocks of 128 samples are 144000 samples, which is 3 s at 48 kHz.
        for (int b = 0; b < 1125; ++b)               // 3 s of a loud 5 kHz tone in the band
        {
            auto piece = sinePlaneWave(5000.0, rate, 0.0, 0.0, 1, block, 0.5f, b * block);
            fresh.processBlock(piece, midi);
            meters.emplace_back(fresh.bandLevel.load(), fresh.gainLevel.load());
        }
        return meters;
    };

    for (const int announced : {block, 2048})
    {
        SCOPED_TRACE(announced);
        const auto meters = run(announced);
        const float resting = meters.back().first; // 1 - exp(-12) of the band's RMS
        ASSERT_GT(resting, 0.1f);
        // A one-pole smoother with a 250 ms time constant, from 0: 1 - exp(-4 t).
        for (const int blocks : {24, 94, 375})
        {
            const double t = blocks * block / rate;
            // Entry blocks - 1 holds the meter after that many blocks. Dividing by the resting
            // value removes the band's actual level, so only the shape of the rise is tested.
            EXPECT_NEAR(meters[(size_t)blocks - 1].first / resting, 1.0 - std::exp(-4.0 * t), 0.02)
                << t << " s";
        }
        EXPECT_LT(meters.back().second, 0.9f) << "the gain computer was at work";
    }

    // The band meter was checked against its formula above; the gain meter has no such simple
    // curve here, so the two announced sizes are compared with each other.
    const auto asPrepared = run(block);
    const auto announcedLarger = run(2048);
    for (size_t i = 0; i < asPrepared.size(); ++i)
        ASSERT_NEAR(asPrepared[i].second, announcedLarger[i].second, 1e-6f) << "gain meter, block " << i;
}

TEST_F(DeesserProcessor, ARateChangeKeepsTheBandWhereItWas)
{
    const auto input = zu::testing::ambisonicNoise(64, 7, 4096, 0.5f, 5);
    const auto runAt96k = [&](ZUdeesserAudioProcessor& p)
    { return zu::testing::renderInBlocks(p, 96000.0, 512, input, 512); };

    set("monitorBand", 1.0f);
    // Leaves the processor with coefficients and filter memory from 44.1 kHz. If the coefficients
    // survived the change to 96 kHz, a 5 kHz centre would land near 10.9 kHz; leftover memory
    // would show in the first samples.
    processor->prepareToPlay(44100.0, 512);
    auto warmUp = zu::testing::ambisonicNoise(64, 7, 512, 0.5f, 6);
    process(warmUp);
    const auto afterChange = runAt96k(*processor);

    ZUdeesserAudioProcessor fresh;
    zu::testing::setPlainValue(fresh.parameters, "monitorBand", 1.0f);
    const auto reference = runAt96k(fresh);

    // W, one low channel and the last one stand in for all 64.
    for (int ch : {0, 5, 63})
        for (int i = 0; i < 4096; ++i)
            ASSERT_NEAR(afterChange.getSample(ch, i), reference.getSample(ch, i), 1e-6f) << ch << ", " << i;
}

TEST_F(DeesserProcessor, LowRatesWithTheBandNearNyquistStayFinite)
{
    set("bandCentre", 14000.0f);
    for (double rate : {22050.0, 32000.0})
        for (float width : {0.1f, 3.0f})
        {
            set("bandWidth", width);
            processor->prepareToPlay(rate, 256);
            // Centre and width alone would put the upper edge too high: 14000 * 2^1.5 is about
            // 39.6 kHz, against a Nyquist of 11025 or 16000 Hz.
            EXPECT_LT(processor->getBandEdges().high, rate / 2);
            for (int b = 0; b < 200; ++b)
            {
                auto block = zu::testing::ambisonicNoise(64, 7, 256, 0.5f, (std::uint32_t)b);
                process(block);
                ASSERT_TRUE(zu::testing::allFinite(block));
                // Catches a filter that grows without bound long before its output stops being
                // finite.
                ASSERT_LT(block.getMagnitude(0, 256), 4.0f);
            }
        }
}

TEST_F(DeesserProcessor, ProcessingNeverAllocatesAndWideBuffersStayBounded)
{
    set("bandWidth", 2.0f);
    processor->prepareToPlay(48000.0, 512);
    auto block = zu::testing::ambisonicNoise(64, 7, 512, 0.5f, 1);
    // Too large in both directions: order 11 fills 144 channels where the processor has 64, and
    // 2000 samples exceed the 512 announced.
    auto wide = zu::testing::ambisonicNoise(144, 11, 2000, 0.5f, 2);
    juce::MidiBuffer midi;
    {
        zu::testing::AllocationGuard guard;
        processor->processBlock(block, midi);
        set("bandCentre", 9000.0f); // a glide on the audio thread
        processor->processBlock(block, midi);
        processor->processBlock(wide, midi);
        EXPECT_EQ(guard.allocations(), 0u);
    }
    EXPECT_TRUE(zu::testing::allFinite(wide));
    // Detection stops at the processor's own maximum, although the wide input was of order 11.
    EXPECT_EQ(processor->detectedOrder.load(), 7);
    // The surplus channels held noise on the way in, so silence here means they were cleared and
    // not just left alone.
    for (int ch = 64; ch < 144; ++ch)
        ASSERT_EQ(wide.getMagnitude(ch, 0, 2000), 0.0f) << ch;
}

TEST(DeesserProcessorInReaper, ProcessesTenthOrderWithoutAllocating)
{
    const auto host = zu::testing::reaperHost("7.0.0.0");
    // Must precede the processor, which takes its maximum order from the host while it is being
    // constructed.
    zu::ScopedHostEnvironment scoped(host);
    ZUdeesserAudioProcessor processor;
    // Order 10 needs (10 + 1) squared = 121 channels, the width of the block built below.
    ASSERT_EQ(processor.maxOrder, 10);
    ASSERT_EQ(processor.getTotalNumInputChannels(), 121);
    // This call takes a normalised value, so 1.0 is the top of the focus range and not one unit of
    // it.
    processor.parameters.getParameter("virtualMicFocus")->setValueNotifyingHost(1.0f);
    processor.prepareToPlay(48000.0, 256);

    auto block = zu::testing::ambisonicNoise(121, 10, 256, 0.5f, 3);
    juce::MidiBuffer midi;
    // Starts after preparation and after the noise buffer is built, both of which may allocate.
    zu::testing::AllocationGuard guard;
    for (int b = 0; b < 4; ++b)
        processor.processBlock(block, midi);
    EXPECT_EQ(guard.allocations(), 0u);
    EXPECT_EQ(processor.detectedOrder.load(), 10);
    EXPECT_TRUE(zu::testing::allFinite(block));
}

} // namespace
