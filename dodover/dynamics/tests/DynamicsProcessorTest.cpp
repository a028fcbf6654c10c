/*
 * Checks the gate and the compressor processors without an editor. The typed tests run the same
 * body on both, taking the figures that differ from a per-processor traits struct, while the plain
 * tests spell out each product's own level curve. A rig prepares a processor, signals go through
 * processBlock in place, and the results are read from the buffer, the published gain reduction or
 * the internal dynamics state. Since processing overwrites its input, tests that measure gain copy
 * the buffer first. Several comparisons are exact rather than within a tolerance, so even a change
 * of rounding in the processors can fail them.
 */
#include "dynamics/tests/DynamicsTestRig.h"
#include "zu/Acn.h"
#include "zu/testing/AllocationGuard.h"
#include "zu/testing/HostPresets.h"
#include "zu/testing/ProcessorRuns.h"
#include "zu/testing/Signals.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

using namespace zu::dynamics;
using zu::dynamics::testing::DynamicsRig;
using zu::dynamics::testing::gainDb;
using zu::dynamics::testing::steppedDc;

// Left undefined on purpose of the typed tests: a processor added to the type list without its own
// specialization fails to compile instead of running with wrong expectations.
template <typename Processor>
struct Product;

template <>
struct Product<AmbiExpandAudioProcessor>
{
    static constexpr const char* name = "ZuGate";
    static constexpr const char* stateType = "zqGateParams";
    static constexpr double gainAtMinus10DbFs = 0.0; // above the threshold: open
    // The figure depends on the level detector bottoming out at -100 dB; a lower floor would shut
    // the gate further.
    static constexpr double gainWithSilentW = -70.0; // (-100 - -30) * (2 - 1)
};

template <>
struct Product<AmbiCompAudioProcessor>
{
    static constexpr const char* name = "ZuCompressor";
    static constexpr const char* stateType = "zqCompressorParams";
    // The level of -10 lies 20 dB above the default threshold of -30. At 2:1 half of that excess
    // remains, so the gain is 20 * (1/2 - 1) = -10 dB.
    static constexpr double gainAtMinus10DbFs = -10.0; // 20 dB over, ratio 2
    static constexpr double gainWithSilentW = 0.0;
};

template <typename Processor>
class DynamicsProcessor : public ::testing::Test
{
};
using Processors = ::testing::Types<AmbiExpandAudioProcessor, AmbiCompAudioProcessor>;
TYPED_TEST_SUITE(DynamicsProcessor, Processors);

// One expected parameter in plain units, not the normalised 0 to 1 that hosts see.
struct ParameterSpec
{
    const char* id;
    const char* name;
    float minimum, maximum, step, defaultValue;
    const char* label;
};

// The order matters: entry i is compared with the processor's parameter i, so reordering
// parameters in the processors breaks the identity test even if every id is kept.
const ParameterSpec sharedParameters[] = {
    {"inputGain", "Input Gain", -60, 24, 0.1f, 0, ""},
    {"threshold", "Threshold", -60, 0, 0.1f, -30, "dB"},
    {"ratio", "Ratio", 1, 20, 0.1f, 2, ""},
    {"kneeWidth", "Knee Width", 0, 10, 0.1f, 0, "dB"},
    {"attack", "Attack", 0.5f, 200, 0.5f, 10, "ms"},
    {"release", "Release", 0.5f, 200, 0.5f, 50, "ms"},
    {"makeUpGain", "Make Up Gain", -24, 24, 0.1f, 0, "dB"},
    {"levelDetect", "Level Detection", 0, 1, 1, 1, ""},
};

juce::String rootTagOf(const juce::MemoryBlock& block)
{
    // The result is null when the block is not XML in JUCE's binary wrapping. The empty string
    // then returned makes the caller's comparison fail instead of crashing.
    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int)block.getSize());
    return xml == nullptr ? juce::String() : xml->getTagName();
}

TYPED_TEST(DynamicsProcessor, AFreshInstanceShowsTheSharedParametersAndItsOwnIdentity)
{
    DynamicsRig<TypeParam> rig;
    auto& processor = rig.processor;
    const auto& parameters = processor.getParameters();

    // An assertion that ends the test, because the loop below indexes eight parameters.
    ASSERT_EQ(parameters.size(), 8);
    for (int i = 0; i < 8; ++i)
    {
        const auto& expected = sharedParameters[i];
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(parameters[i]);
        ASSERT_NE(parameter, nullptr);
        const auto& range = parameter->getNormalisableRange();
        // Even levelDetect, which has just the values 0 and 1, must present itself as a continuous
        // float parameter with a step of 1.
        EXPECT_FALSE(parameter->isBoolean() || parameter->isDiscrete()) << expected.id;
        EXPECT_EQ(parameter->getParameterID(), expected.id);
        EXPECT_EQ(parameter->getName(100), expected.name);
        EXPECT_EQ(parameter->getLabel(), expected.label);
        EXPECT_EQ(range.start, expected.minimum) << expected.id;
        EXPECT_EQ(range.end, expected.maximum) << expected.id;
        EXPECT_FLOAT_EQ(range.interval, expected.step) << expected.id;
        EXPECT_EQ(range.skew, 1.0f) << expected.id;
        // The current value and the declared default are checked separately, since a parameter
        // could start somewhere other than its default.
        EXPECT_FLOAT_EQ(parameter->convertFrom0to1(parameter->getValue()), expected.defaultValue)
            << expected.id;
        EXPECT_FLOAT_EQ(parameter->convertFrom0to1(parameters[i]->getDefaultValue()), expected.defaultValue);
    }

    EXPECT_EQ(processor.getName(), Product<TypeParam>::name);
    EXPECT_FALSE(processor.supportsDoublePrecisionProcessing());
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_EQ(processor.getTotalNumInputChannels(), 64);
    EXPECT_EQ(processor.maxOrder, 7);
    // Preparation alone leaves the detected order at the maximum, 7; 64 channels are (7 + 1)
    // squared.
    EXPECT_EQ(processor.detectedOrder.load(), 7);
    EXPECT_EQ(processor.publishedGainReductionDb.load(), 0.0f);

    juce::MemoryBlock state;
    processor.getStateInformation(state);
    EXPECT_EQ(rootTagOf(state), Product<TypeParam>::stateType);
}

TYPED_TEST(DynamicsProcessor, BeforePreparationTheDetectorCoefficientsAreZero)
{
    const auto host = zu::testing::vst3Host();
    zu::ScopedHostEnvironment scoped(host);
    // Built by hand because the rig's constructor already calls prepareToPlay. The host
    // environment is set up first so that it is in force while the processor is constructed.
    TypeParam processor;
    EXPECT_EQ(processor.dynamicsState().rmsCoeff, 0);
    EXPECT_EQ(processor.dynamicsState().peakCoeff, 0);
}

TYPED_TEST(DynamicsProcessor, SavedStateComesBackWhole)
{
    DynamicsRig<TypeParam> rig;
    // Each value differs from its default and lies on its parameter's step, so neither a lost
    // value nor snapping to the step can be mistaken for a correct restore.
    const std::pair<const char*, float> chosen[] = {
        {"inputGain", 3.5f}, {"threshold", -42.1f}, {"ratio", 7.3f},       {"kneeWidth", 4.2f},
        {"attack", 12.5f},   {"release", 150},      {"makeUpGain", -3.3f}, {"levelDetect", 0}};
    for (auto [id, value] : chosen)
        rig.set(id, value);

    juce::MemoryBlock state;
    rig.processor.getStateInformation(state);
    // Going back to the defaults in between proves that the values read at the end came from the
    // saved state.
    for (const auto& p : sharedParameters)
        rig.set(p.id, p.defaultValue);

    rig.processor.setStateInformation(state.getData(), (int)state.getSize());
    for (auto [id, value] : chosen)
        EXPECT_NEAR(rig.get(id), value, 1e-4) << id;
}

TEST(DynamicsState, TheGateAndTheCompressorRefuseEachOthersState)
{
    DynamicsRig<AmbiExpandAudioProcessor> gate;
    DynamicsRig<AmbiCompAudioProcessor> compressor;
    gate.set("threshold", -50);
    compressor.set("threshold", -10);

    // Both states are taken before either is loaded, so an accepted foreign state would show as a
    // swapped threshold: -10 in the gate or -50 in the compressor.
    juce::MemoryBlock gateState, compressorState;
    gate.processor.getStateInformation(gateState);
    compressor.processor.getStateInformation(compressorState);

    compressor.processor.setStateInformation(gateState.getData(), (int)gateState.getSize());
    gate.processor.setStateInformation(compressorState.getData(), (int)compressorState.getSize());
    EXPECT_FLOAT_EQ(gate.get("threshold"), -50);
    EXPECT_FLOAT_EQ(compressor.get("threshold"), -10);
}

// Settings not listed stay at their defaults. Both levels are in dBFS on W, and the output
// includes input and make-up gain.
struct SteadyCase
{
    std::vector<std::pair<const char*, float>> settings;
    float inputDb;
    double outputDb;
};

// A steady level on W, held for a second at 8 kHz (long past every time
// constant): the output level settles on the static curve's output.
template <typename Processor, std::size_t N>
void expectSettledLevels(const SteadyCase (&cases)[N], double toleranceDb)
{
    for (const auto& c : cases)
    {
        // A new rig for each case keeps settings and detector state from carrying over.
        DynamicsRig<Processor> rig;
        for (auto [id, value] : c.settings)
            rig.set(id, value);
        auto buffer = steppedDc({{c.inputDb, 8000}});
        rig.process(buffer);
        // The last sample is read without an absolute value, which works because steppedDc writes
        // positive values.
        EXPECT_NEAR(20.0 * std::log10(buffer.getSample(0, 7999)), c.outputDb, toleranceDb) << c.inputDb;
    }
}

TEST(DynamicsSteadyLevels, TheCompressorSettlesOnItsCurve)
{
    // In the gain case, -20 + 10 = -10 is 20 dB over, comes out at -20, and make-up lifts it to
    // -14. In the first knee case, -27 is 3 dB over with a 10 dB knee: (3 + 5)^2 / 20 = 3.2, times
    // (1/2 - 1) gives -1.6, hence -28.6. The last case sits on the knee's upper edge, where the
    // curve meets the straight line: 3 * (1/4 - 1) = -2.25.
    const SteadyCase cases[] = {
        {{}, -10, -20},                                     // defaults: 20 dB over at 2:1
        {{}, -40, -40},                                     // below the threshold
        {{{"levelDetect", 0}}, -10, -20},                   // peak detection of DC
        {{{"inputGain", 10}, {"makeUpGain", 6}}, -20, -14}, // input gain before detection, make-up after
        {{{"ratio", 20}}, -10, -29},                        // 20:1 is 20:1
        {{{"ratio", 19.9f}}, -10, -30 + 20 / 19.9},         //
        {{{"kneeWidth", 10}}, -27, -28.6},                  // inside the knee
        {{{"threshold", -20}, {"ratio", 4}, {"kneeWidth", 6}}, -17, -19.25},
    };
    expectSettledLevels<AmbiCompAudioProcessor>(cases, 0.01);
}

TEST(DynamicsSteadyLevels, TheGateSettlesOnItsCurveAndItsTopRatioActsAs200)
{
    // Below the threshold the gain is the shortfall times (ratio - 1). At -30.2 the shortfall is
    // 0.2 dB, so ratio 19.9 takes off 3.78 dB and the top setting 39.8 dB. The knee mirrors the
    // compressor's: at -33 with width 10, (-3 - 5)^2 / 20 = 3.2 dB is lost. In the last case the
    // level is right at the threshold, and the knee already takes 3^2 / 12 * 3 = 2.25 dB.
    const SteadyCase cases[] = {
        {{}, -40, -50},                                     // 10 dB under at 1:2
        {{}, -20, -20},                                     // above the threshold
        {{{"levelDetect", 0}}, -40, -50},                   //
        {{{"inputGain", 10}, {"makeUpGain", 6}}, -50, -44}, // input gain before detection, make-up after
        {{{"ratio", 19.9f}}, -30.2f, -30.2 - 18.9 * 0.2},   //
        {{{"ratio", 20}}, -30.2f, -30.2 - 199 * 0.2},       // the top of the range expands by 200
        {{{"kneeWidth", 10}}, -33, -36.2},                  // inside the knee
        {{{"threshold", -20}, {"ratio", 4}, {"kneeWidth", 6}}, -20, -22.25},
    };
    expectSettledLevels<AmbiExpandAudioProcessor>(cases, 0.02);
}

TEST(DynamicsSteadyLevels, SilenceShutsTheGateAndReleasesTheCompressor)
{
    DynamicsRig<AmbiExpandAudioProcessor> gate;
    // A level of -200 dB is a tiny value, not zero. The expected -70 shows the detector's floor at
    // work; unfloored, the gain would be -170.
    auto silence = steppedDc({{-200, 8000}});
    gate.process(silence);
    EXPECT_NEAR(gate.processor.publishedGainReductionDb.load(), -70.0, 1e-3);

    DynamicsRig<AmbiCompAudioProcessor> compressor;
    // The loud second first drives the compressor into reduction, so ending at 0 dB shows a
    // release and not merely an idle start.
    auto loudThenSilent = steppedDc({{-10, 8000}, {-200, 8000}});
    compressor.process(loudThenSilent);
    EXPECT_NEAR(compressor.processor.publishedGainReductionDb.load(), 0.0, 1e-3);
}

TYPED_TEST(DynamicsProcessor, OnlyTheWChannelDrivesTheDetector)
{
    DynamicsRig<TypeParam> rig;
    juce::AudioBuffer<float> buffer(64, 8000);
    buffer.clear();
    // Channel 1 is first order, so it is processed with W's gain although its own level must not
    // influence that gain.
    zu::testing::fillSine(buffer, 1, 100.0, rig.sampleRate, 0.5f);
    const auto input = buffer;
    rig.process(buffer);

    // gainDb divides by the input sample, so the index must not fall on a zero crossing of the
    // sine, whose period is 80 samples here.
    EXPECT_NEAR(gainDb(buffer, input, 1, 7990), Product<TypeParam>::gainWithSilentW, 1e-3);
    EXPECT_NEAR(rig.processor.publishedGainReductionDb.load(), Product<TypeParam>::gainWithSilentW, 1e-3);
}

// ACN channels the order detector does not examine: for n >= 2 it looks only
// at degrees -n, 0 and +n.
bool examinedByOrderDetector(int channel)
{
    // In order 2, for example, channels 4, 6 and 8 (degrees -2, 0, 2) are examined, while 5 and 7
    // (degrees -1 and 1) are not.
    const int n = zu::orderOfChannel(channel), m = zu::degreeOfChannel(channel);
    return n < 2 || m == -n || m == 0 || m == n;
}

TYPED_TEST(DynamicsProcessor, AppliesOneGainToTheDetectedOrderAndOnlyTheInputGainAbove)
{
    DynamicsRig<TypeParam> rig;
    rig.set("inputGain", -6);
    // The thresholds place the noise above the compressor's and below the gate's, so that both
    // processors change the gain.
    rig.set("threshold", std::is_same_v<TypeParam, AmbiCompAudioProcessor> ? -40.0f : -10.0f);

    // First-order content, plus content above order 1 that the detector does
    // not see: it finds order 1, so channels 4 to 63 are not processed.
    juce::AudioBuffer<float> buffer(64, 4000);
    zu::testing::fillNoise(buffer, 0.25f, 17);
    for (int ch = 4; ch < 64; ++ch)
        if (examinedByOrderDetector(ch))
            buffer.clear(ch, 0, buffer.getNumSamples());
    const auto input = buffer;
    rig.process(buffer);

    EXPECT_EQ(rig.processor.detectedOrder.load(), 1);
    const float inputGain = zu::decibelsToGain(-6.0f);
    double largestDeparture = 0;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // W's total gain at this sample. Whatever departs from the -6 dB input gain is due to the
        // dynamics.
        const double w = gainDb(buffer, input, 0, i);
        largestDeparture = std::max(largestDeparture, std::abs(w + 6.0));
        for (int ch = 1; ch < 4; ++ch)
            EXPECT_NEAR(gainDb(buffer, input, ch, i), w, 1e-4) << ch << " " << i;
        // Exact equality: above the detected order the path must be one multiplication by the
        // constant input gain, without a ramp, from the very first sample.
        for (int ch = 4; ch < 64; ++ch)
            EXPECT_EQ(buffer.getSample(ch, i), input.getSample(ch, i) * inputGain) << ch << " " << i;
    }
    EXPECT_GT(largestDeparture, 3.0); // the dynamics did act
}

TYPED_TEST(DynamicsProcessor, RecoversFromNonFiniteInput)
{
    for (float mode : {0.0f, 1.0f})
    {
        DynamicsRig<TypeParam> rig;
        rig.set("levelDetect", mode);
        // The level is -10 dB throughout; the segment lengths merely mark where the bad samples
        // go, at 4000 and 6000.
        auto buffer = steppedDc({{-10, 4000}, {-10, 2000}, {-10, 4000}});
        buffer.setSample(0, 4000, std::numeric_limits<float>::quiet_NaN());
        buffer.setSample(0, 6000, std::numeric_limits<float>::infinity());
        const auto input = buffer;
        rig.process(buffer);

        // Checking starts after the infinity, as the bad sample itself may come out non-finite. A
        // NaN kept in the detector's running state would spoil the samples that follow.
        for (int i = 6001; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE(std::isfinite(buffer.getSample(0, i))) << i;
        EXPECT_NEAR(gainDb(buffer, input, 0, 9999), Product<TypeParam>::gainAtMinus10DbFs, 1e-3) << mode;
        EXPECT_NEAR(rig.processor.publishedGainReductionDb.load(), Product<TypeParam>::gainAtMinus10DbFs,
                    1e-3);
    }
}

TYPED_TEST(DynamicsProcessor, SlicesLongBlocksWithoutAllocatingOrChangingTheResult)
{
    const auto makeSignal = []
    {
        juce::AudioBuffer<float> buffer(64, 3000);
        zu::testing::fillNoise(buffer, 0.3f, 41);
        // Leaves channels 0 to 15, which is third order. The ramp then raises the level by about
        // 26 dB, to carry the signal through the threshold and knee.
        for (int ch = 16; ch < 64; ++ch)
            buffer.clear(ch, 0, buffer.getNumSamples());
        buffer.applyGainRamp(0, 3000, 0.05f, 1.0f);
        return buffer;
    };

    // Prepared for 256 samples but given 3000, the processor has to split the call into 11 slices
    // of 256 and one of 184, the same division the host blocks make.
    DynamicsRig<TypeParam> inOneCall(8000.0, 256), inHostBlocks(8000.0, 256);
    for (auto* rig : {&inOneCall, &inHostBlocks})
    {
        rig->set("threshold", -25);
        rig->set("kneeWidth", 6);
    }

    auto whole = makeSignal();
    juce::MidiBuffer midi;
    {
        // The guard covers just the processBlock call; the signal and the MIDI buffer are created
        // outside it because they may allocate.
        zu::testing::AllocationGuard guard;
        inOneCall.processor.processBlock(whole, midi);
        EXPECT_EQ(guard.allocations(), 0u);
    }
    auto pieces = makeSignal();
    inHostBlocks.process(pieces);

    for (int ch = 0; ch < 64; ++ch)
        for (int i = 0; i < 3000; ++i)
            ASSERT_EQ(whole.getSample(ch, i), pieces.getSample(ch, i)) << ch << " " << i;
    EXPECT_EQ(inOneCall.processor.publishedGainReductionDb.load(),
              inHostBlocks.processor.publishedGainReductionDb.load());
}

TYPED_TEST(DynamicsProcessor, TheAnnouncedMaximumBlockChangesNothing)
{
    // Noise loud enough to move the gain, in 64-sample blocks announced as
    // 64 or 8192.
    const auto host = zu::testing::vst3Host();
    zu::ScopedHostEnvironment scoped(host);
    const auto render = [](int announced)
    {
        TypeParam processor;
        juce::AudioBuffer<float> input(64, 9600);
        zu::testing::fillNoise(input, 0.5f, 16);
        // Sample 3000 lies inside a 64-sample block (2944 to 3007), so the higher orders appear
        // partway through a block.
        for (int ch = 4; ch < 64; ++ch)
            input.clear(ch, 0, 3000); // first order at first: the detected order changes on the way
        for (int i = 4800; i < 9600; ++i)
            input.setSample(0, i, 0.01f * input.getSample(0, i)); // and quiet, for the release
        return zu::testing::renderInBlocks(processor, 48000.0, announced, input, 64);
    };
    const auto small = render(64);
    const auto large = render(8192);
    // A difference of exactly zero means that neither the gain nor the order change may depend on
    // the size given to prepareToPlay.
    EXPECT_EQ(zu::testing::largestDifference(small, large), 0.0f);
}

TYPED_TEST(DynamicsProcessor, WideBuffersAndEmptyBlocksAreHarmless)
{
    DynamicsRig<TypeParam> rig;
    // More channels than the 64 supported; the detected order must still be capped at 7.
    juce::AudioBuffer<float> wide(144, 600);
    zu::testing::fillNoise(wide, 0.5f, 5);
    juce::MidiBuffer midi;
    rig.processor.processBlock(wide, midi); // longer than prepared, too
    EXPECT_LE(rig.processor.detectedOrder.load(), 7);
    EXPECT_TRUE(zu::testing::allFinite(wide));

    // An empty block must leave the detector and the gain where they were, as no time has passed.
    const auto before = rig.processor.dynamicsState();
    juce::AudioBuffer<float> empty(64, 0);
    rig.processor.processBlock(empty, midi);
    EXPECT_EQ(rig.processor.dynamicsState().detectorLevel, before.detectorLevel);
    EXPECT_EQ(rig.processor.dynamicsState().gainReductionDb, before.gainReductionDb);
}

TYPED_TEST(DynamicsProcessor, PreparationRestartsTheDynamics)
{
    DynamicsRig<TypeParam> rig;
    // Loud, then quiet, leaves both products with a non-zero gain: the compressor is still
    // releasing and the gate is closing. The ASSERT_NE below guards that premise, without which
    // the zeros after preparation would prove nothing.
    auto buffer = steppedDc({{-10, 2000}});
    rig.process(buffer);
    auto silence = steppedDc({{-200, 2000}});
    rig.process(silence);
    ASSERT_NE(rig.processor.publishedGainReductionDb.load(), 0.0f);

    rig.processor.prepareToPlay(48000.0, 512);
    EXPECT_EQ(rig.processor.publishedGainReductionDb.load(), 0.0f);
    EXPECT_EQ(rig.processor.dynamicsState().detectorLevel, 0);
    EXPECT_EQ(rig.processor.dynamicsState().gainReductionDb, 0);
}

} // namespace
