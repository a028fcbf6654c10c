// Prints what ZuEqualizer's processBlock costs (64 channels of noise, 48 kHz,
// order 7) in 512- and 64-sample blocks, next to a plain reference measured
// in the same run: the same band designs as cascades of
// juce::dsp::IIR::Filter<SIMDRegister<float>>, four channels per register,
// each group of four channels interleaved, run through the bands one after
// the other, and de-interleaved. With eight bands and with one band (seven
// bypassed) in steady state (aim: at most 1.1 times the reference), and with
// every band gliding. Then what the processor costs in 64-sample blocks
// prepared for 64 and for 8192. Not run by CTest.

#include "equaliser/BandDesign.h"
#include "equaliser/EqualiserParameters.h"
#include "equaliser/ZuzoDeAudioProcessor.h"
#include "zu/testing/BlockCosts.h"
#include "zu/testing/HostPresets.h"
#include "zu/testing/Parameters.h"
#include "zu/testing/ProcessorRuns.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using zu::equaliser::BandSettings;
using zu::testing::setPlainValue;
using Register = juce::dsp::SIMDRegister<float>;

constexpr double rate = 48000.0;
constexpr int numBands = zu::equaliser::numBands;
constexpr int channels = 64;
constexpr int groups = channels / (int)Register::SIMDNumElements;

// Audible settings of every type: cost does not depend on them, but no band is a unit response.
BandSettings band(int n, bool alternate)
{
    const float frequencies[numBands] = {50, 125, 250, 500, 1000, 2000, 5000, 10000};
    return {frequencies[n] * (alternate ? 1.3f : 1.0f), 1.5f, (n % 2 == 0) != alternate ? 6.0f : -6.0f,
            n % 7};
}

void setBand(zu::equaliser::ZuzoDeAudioProcessor& p, int n, const BandSettings& s)
{
    using namespace zu::equaliser;
    setPlainValue(p.parameters, bandParameterID(n, frequencySuffix), s.frequency);
    setPlainValue(p.parameters, bandParameterID(n, qSuffix), s.q);
    setPlainValue(p.parameters, bandParameterID(n, gainSuffix), s.gainDb);
    setPlainValue(p.parameters, bandParameterID(n, typeSuffix), (float)s.type);
}

struct Equaliser
{
    Equaliser(int activeBands, int blockSize)
    {
        for (int n = 0; n < numBands; ++n)
        {
            setBand(processor, n, band(n, false));
            setPlainValue(processor.parameters,
                          zu::equaliser::bandParameterID(n, zu::equaliser::bypassSuffix),
                          n < activeBands ? 0.0f : 1.0f);
        }
        processor.prepareToPlay(rate, blockSize);
    }

    void process(juce::AudioBuffer<float>& block) { processor.processBlock(block, midi); }

    zu::FixedHostEnvironment host = zu::testing::vst3Host();
    zu::ScopedHostEnvironment scoped{host};
    zu::equaliser::ZuzoDeAudioProcessor processor;
    juce::MidiBuffer midi;
};

// The plain SIMD cascade: per group of four channels, interleave, each band's
// filter over the block, de-interleave.
struct ReferenceCascade
{
    using Format = juce::AudioData::Format<juce::AudioData::Float32, juce::AudioData::NativeEndian>;

    ReferenceCascade(int activeBands, int blockSize) : interleaved((size_t)blockSize)
    {
        for (int n = 0; n < activeBands; ++n)
        {
            juce::dsp::IIR::Coefficients<float>::Ptr coefficients =
                new juce::dsp::IIR::Coefficients<float>(zu::equaliser::designBand(band(n, false), rate));
            for (int g = 0; g < groups; ++g)
                filters.push_back(std::make_unique<juce::dsp::IIR::Filter<Register>>(coefficients));
        }
        bands = activeBands;
    }

    void process(juce::AudioBuffer<float>& block)
    {
        const int n = block.getNumSamples();
        Register* samples = interleaved.data();
        juce::dsp::AudioBlock<Register> simdBlock(&samples, 1, (size_t)n);
        juce::dsp::ProcessContextReplacing<Register> context(simdBlock);

        for (int g = 0; g < groups; ++g)
        {
            float* const* group = block.getArrayOfWritePointers() + g * Register::SIMDNumElements;
            juce::AudioData::interleaveSamples(
                juce::AudioData::NonInterleavedSource<Format>{group, (int)Register::SIMDNumElements},
                juce::AudioData::InterleavedDest<Format>{reinterpret_cast<float*>(samples),
                                                         (int)Register::SIMDNumElements},
                n);
            for (int b = 0; b < bands; ++b)
                filters[(size_t)(b * groups + g)]->process(context);
            juce::AudioData::deinterleaveSamples(
                juce::AudioData::InterleavedSource<Format>{reinterpret_cast<const float*>(samples),
                                                           (int)Register::SIMDNumElements},
                juce::AudioData::NonInterleavedDest<Format>{group, (int)Register::SIMDNumElements}, n);
        }
    }

    std::vector<std::unique_ptr<juce::dsp::IIR::Filter<Register>>> filters;
    std::vector<Register> interleaved; // SIMDRegister is aligned by its type
    int bands = 0;
};

void compare(int blockSize)
{
    Equaliser eight(numBands, blockSize), one(1, blockSize), gliding(numBands, blockSize);
    ReferenceCascade eightReference(numBands, blockSize), oneReference(1, blockSize);
    int blocks = 0;

    const auto costs = zu::testing::measureBlockCosts(
        {[&](juce::AudioBuffer<float>& b) { eight.process(b); },
         [&](juce::AudioBuffer<float>& b) { eightReference.process(b); },
         [&](juce::AudioBuffer<float>& b) { one.process(b); },
         [&](juce::AudioBuffer<float>& b) { oneReference.process(b); },
         [&](juce::AudioBuffer<float>& b)
         {
             // New settings for every band every 512 samples: all eight glide all the time.
             if ((blocks++ * blockSize) % 512 == 0)
                 for (int n = 0; n < numBands; ++n)
                     setBand(gliding.processor, n, band(n, (blocks * blockSize / 512) % 2 == 1));
             gliding.process(b);
         }},
        blockSize);

    zu::testing::printCostRatio("processBlock, eight bands", "reference", blockSize, costs[0], costs[1], 1.1);
    zu::testing::printCostRatio("processBlock, one band", "reference", blockSize, costs[2], costs[3], 1.1);
    zu::testing::printCostRatio("processBlock, eight bands gliding", "reference", blockSize, costs[4],
                                costs[1]);
}

} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::ScopedNoDenormals noDenormals;
    std::printf("ZuEqualizer at order 7, 64 channels of noise at 48 kHz; best of alternating rounds; "
                "load average %s\n",
                zu::testing::loadAverage().c_str());
    for (int blockSize : {512, 64})
        compare(blockSize);

    const auto host = zu::testing::vst3Host();
    zu::ScopedHostEnvironment scoped(host);
    zu::testing::printPreparedSizeCost(
        "ZuEqualizer, eight default bands",
        zu::testing::measurePreparedSizeCost(
            [] { return std::make_unique<zu::equaliser::ZuzoDeAudioProcessor>(); }));
    zu::testing::printPreparedSizeCost(
        "ZuEqualizer, one band",
        zu::testing::measurePreparedSizeCost(
            []
            {
                auto p = std::make_unique<zu::equaliser::ZuzoDeAudioProcessor>();
                for (int n = 1; n < numBands; ++n)
                    setPlainValue(p->parameters,
                                  zu::equaliser::bandParameterID(n, zu::equaliser::bypassSuffix), 1.0f);
                setPlainValue(p->parameters, zu::equaliser::bandParameterID(0, zu::equaliser::gainSuffix),
                              6.0f);
                return p;
            }));
    std::printf("load average after the run: %s\n", zu::testing::loadAverage().c_str());
    return 0;
}
