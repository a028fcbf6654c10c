// Prints what the monitor costs, as a share of one core, measured through
// processBlock as a host calls it (64 channels of noise, 48 kHz), next to
// plain references measured in the same run:
// - binaural at order 7 with 512- and 64-sample blocks, against a plain
//   frequency-domain convolution written here: per block 64 forward and 2
//   inverse transforms of the smallest power of two that holds the block
//   and the response, the ears summed in the frequency domain;
// - binaural and FIR UHJ at 64-sample blocks prepared for 64 and for 8192;
// - how long 262,144 silent blocks of 64 samples take prepared for 8192
//   (the VST3 validator's silence-flag test runs 2^16 blocks per bus; the
//   monitor had four input buses).
// Cases run in interleaved rounds; each figure is the best of its rounds.
// Not run by CTest.

#include "monitor/BinauralDecoder.h"
#include "monitor/EmbeddedHrirs.h"
#include "monitor/Rera2zozadeAudioProcessor.h"
#include "zu/Acn.h"
#include "zu/testing/BlockCosts.h"
#include "zu/testing/HostPresets.h"
#include "zu/testing/Parameters.h"
#include "zu/testing/ProcessorRuns.h"

#include <juce_events/juce_events.h>

#include <fftw3.h>

#include <algorithm>
#include <complex>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

constexpr double rate = 48000.0;
constexpr int channels = 64;
constexpr int binaural = 3, firUhj = 2; // "method" values

/** Something that processes 64 channels in place, block by block. */
struct Subject
{
    virtual ~Subject() = default;
    virtual void process(juce::AudioBuffer<float>& block) = 0;
};

/** The monitor in a VST3 host, prepared for `preparedBlock`. */
struct Monitor final : Subject
{
    Monitor(int method, int preparedBlock)
    {
        scoped = std::make_unique<zu::ScopedHostEnvironment>(host);
        processor = std::make_unique<zu::monitor::Rera2zozadeAudioProcessor>(juce::File());
        zu::testing::setPlainValue(processor->parameters, "method", (float)method);
        processor->prepareToPlay(rate, preparedBlock);
    }

    void process(juce::AudioBuffer<float>& block) override { processor->processBlock(block, midi); }

    zu::FixedHostEnvironment host = zu::testing::vst3Host();
    std::unique_ptr<zu::ScopedHostEnvironment> scoped;
    std::unique_ptr<zu::monitor::Rera2zozadeAudioProcessor> processor;
    juce::MidiBuffer midi;
};

/** The FFT the plain reference runs on: FFTW's real transforms, planned
    for aligned arrays by measuring (the best FFTW offers), or the
    framework's wrapper of the same library. */
struct ReferenceFft
{
    virtual ~ReferenceFft() = default;
    // time (size floats) -> bins (size / 2 + 1 complex), unscaled.
    virtual void forward(const float* time, std::complex<float>* bins) = 0;
    // bins -> time, unscaled (a round trip multiplies by size).
    virtual void inverse(const std::complex<float>* bins, float* time) = 0;
};

struct FftwReference final : ReferenceFft
{
    explicit FftwReference(int size)
    {
        auto* time = fftwf_alloc_real((size_t)size);
        auto* bins = fftwf_alloc_complex((size_t)size / 2 + 1);
        forwardPlan = fftwf_plan_dft_r2c_1d(size, time, bins, FFTW_MEASURE);
        inversePlan = fftwf_plan_dft_c2r_1d(size, bins, time, FFTW_MEASURE);
        fftwf_free(time);
        fftwf_free(bins);
    }
    ~FftwReference() override
    {
        fftwf_destroy_plan(forwardPlan);
        fftwf_destroy_plan(inversePlan);
    }
    void forward(const float* time, std::complex<float>* bins) override
    {
        fftwf_execute_dft_r2c(forwardPlan, const_cast<float*>(time), reinterpret_cast<fftwf_complex*>(bins));
    }
    void inverse(const std::complex<float>* bins, float* time) override
    {
        fftwf_execute_dft_c2r(inversePlan,
                              reinterpret_cast<fftwf_complex*>(const_cast<std::complex<float>*>(bins)), time);
    }
    fftwf_plan forwardPlan, inversePlan;
};

struct JuceFftReference final : ReferenceFft
{
    explicit JuceFftReference(int size)
        : fft(juce::roundToInt(std::log2(size))), n(size), work(2 * (size_t)size)
    {
    }
    void forward(const float* time, std::complex<float>* bins) override
    {
        std::copy(time, time + n, work.begin());
        fft.performRealOnlyForwardTransform(work.data(), true);
        std::copy_n(reinterpret_cast<std::complex<float>*>(work.data()), n / 2 + 1, bins);
    }
    void inverse(const std::complex<float>* bins, float* time) override
    {
        std::copy_n(bins, n / 2 + 1, reinterpret_cast<std::complex<float>*>(work.data()));
        for (int i = n / 2 + 1; i < n; ++i)
            reinterpret_cast<std::complex<float>*>(work.data())[i] =
                std::conj(reinterpret_cast<std::complex<float>*>(work.data())[n - i]);
        fft.performRealOnlyInverseTransform(work.data());
        // The framework scales its inverse by 1 / size; undo it to match FFTW.
        for (int i = 0; i < n; ++i)
            time[i] = work[(size_t)i] * (float)n;
    }
    juce::dsp::FFT fft;
    int n;
    std::vector<float> work;
};

/** Arrays for FFTW's transforms, aligned as its plans expect. */
template <typename T>
struct AlignedArray
{
    explicit AlignedArray(size_t n = 0) { resize(n); }
    ~AlignedArray() { fftwf_free(data); }
    AlignedArray(const AlignedArray&) = delete;
    AlignedArray& operator=(const AlignedArray&) = delete;
    void resize(size_t n)
    {
        fftwf_free(data);
        data = static_cast<T*>(fftwf_malloc(juce::jmax((size_t)1, n) * sizeof(T)));
        size = n;
        std::fill(data, data + n, T());
    }
    T& operator[](size_t i) { return data[i]; }
    T* begin() { return data; }
    T* end() { return data + size; }
    T* data = nullptr;
    size_t size = 0;
};

/** The plain reference: one unpartitioned overlap-add convolution per block,
    64 forward transforms, the channels summed into the two ears' spectra
    with the right-ear signs, 2 inverse transforms. */
struct PlainBinaural final : Subject
{
    PlainBinaural(int blockSize, bool useFftw) : block(blockSize)
    {
        const auto hrirs = zu::monitor::readEmbeddedHrir(7, (int)rate);
        const int length = hrirs.getNumSamples();
        size = juce::nextPowerOfTwo(blockSize + length - 1);
        bins = size / 2 + 1;
        if (useFftw)
            fft = std::make_unique<FftwReference>(size);
        else
            fft = std::make_unique<JuceFftReference>(size);

        time.resize((size_t)size);
        spectrum.resize((size_t)bins);
        responses.resize((size_t)channels * bins);
        for (int k = 0; k < channels; ++k)
        {
            std::fill(time.begin(), time.end(), 0.0f);
            std::copy_n(hrirs.getReadPointer(k), length, time.begin());
            fft->forward(time.data, spectrum.data);
            for (int b = 0; b < bins; ++b)
                responses[(size_t)k * bins + b] = spectrum[(size_t)b] / (float)size;
        }
        positive.resize((size_t)bins);
        negative.resize((size_t)bins);
        ear.resize((size_t)bins);
        left.resize((size_t)size);
        right.resize((size_t)size);
        overlap.resize(2 * (size_t)size);
    }

    void process(juce::AudioBuffer<float>& buffer) override
    {
        std::fill(positive.begin(), positive.end(), std::complex<float>());
        std::fill(negative.begin(), negative.end(), std::complex<float>());
        std::fill(time.begin() + block, time.end(), 0.0f);
        for (int k = 0; k < channels; ++k)
        {
            std::copy_n(buffer.getReadPointer(k), block, time.begin());
            fft->forward(time.data, spectrum.data);
            auto& sum = zu::leftRightSign(k) < 0 ? negative : positive;
            const auto* h = &responses[(size_t)k * bins];
            for (int b = 0; b < bins; ++b)
                sum[(size_t)b] += spectrum[(size_t)b] * h[b];
        }
        for (int b = 0; b < bins; ++b)
            ear[(size_t)b] = positive[(size_t)b] + negative[(size_t)b];
        fft->inverse(ear.data, left.data);
        for (int b = 0; b < bins; ++b)
            ear[(size_t)b] = positive[(size_t)b] - negative[(size_t)b];
        fft->inverse(ear.data, right.data);

        // Overlap-add: the tail of each ear waits for the next blocks.
        float* tailLeft = overlap.data;
        float* tailRight = overlap.data + size;
        float* outLeft = buffer.getWritePointer(0);
        float* outRight = buffer.getWritePointer(1);
        for (int i = 0; i < block; ++i)
        {
            outLeft[i] = left[(size_t)i] + tailLeft[i];
            outRight[i] = right[(size_t)i] + tailRight[i];
        }
        for (int i = 0; i < size - block; ++i)
        {
            tailLeft[i] = tailLeft[i + block] + left[(size_t)(i + block)];
            tailRight[i] = tailRight[i + block] + right[(size_t)(i + block)];
        }
        std::fill(tailLeft + size - block, tailLeft + size, 0.0f);
        std::fill(tailRight + size - block, tailRight + size, 0.0f);
        for (int ch = 2; ch < channels; ++ch)
            buffer.clear(ch, 0, block);
    }

    int block, size = 0, bins = 0;
    std::unique_ptr<ReferenceFft> fft;
    AlignedArray<float> time, left, right, overlap;
    AlignedArray<std::complex<float>> spectrum, responses, positive, negative, ear;
};

/** The monitor set to a method, made for measurePreparedSizeCost. */
std::unique_ptr<juce::AudioProcessor> monitorWith(int method)
{
    auto processor = std::make_unique<zu::monitor::Rera2zozadeAudioProcessor>(juce::File());
    zu::testing::setPlainValue(processor->parameters, "method", (float)method);
    return processor;
}

} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    // The framework's convolutions plan their transforms on their own
    // thread while this one plans the reference's.
    fftwf_make_planner_thread_safe();
    constexpr int rounds = 5;
    constexpr double secondsPerRound = 1.0;

    std::printf("Binaural, order 7, 48 kHz, against the plain frequency-domain reference; load average %s\n",
                zu::testing::loadAverage().c_str());
    for (int block : {512, 64})
    {
        Monitor monitor(binaural, block);
        PlainBinaural fftw(block, true), framework(block, false);
        const auto costs =
            zu::testing::measureBlockCosts({[&](juce::AudioBuffer<float>& b) { monitor.process(b); },
                                            [&](juce::AudioBuffer<float>& b) { fftw.process(b); },
                                            [&](juce::AudioBuffer<float>& b) { framework.process(b); }},
                                           block, rounds, secondsPerRound);
        zu::testing::printCostRatio("binaural processBlock", "reference with FFTW planned for aligned arrays",
                                    block, costs[0], costs[1], 1.2);
        zu::testing::printCostRatio("binaural processBlock", "reference with the framework FFT", block,
                                    costs[0], costs[2], 1.2);
    }

    const auto host = zu::testing::vst3Host();
    zu::ScopedHostEnvironment scoped(host);
    for (int method : {binaural, firUhj})
        zu::testing::printPreparedSizeCost(
            method == binaural ? "binaural" : "FIR UHJ",
            zu::testing::measurePreparedSizeCost([method] { return monitorWith(method); }, 64, 8192, 0.5,
                                                 rounds));

    // The validator's silence-flag test, as it ran on four input buses: 2^16
    // silent blocks per bus, prepared for 8192, the default method. Timed on
    // a sample of the blocks and scaled.
    {
        Monitor monitor(binaural, 8192);
        constexpr int sample = 8192, total = 262144;
        const auto cost = zu::testing::measureBlockCosts({[&](juce::AudioBuffer<float>& b)
                                                          {
                                                              b.clear();
                                                              monitor.process(b);
                                                          }},
                                                         64, 1, sample * 64 / rate);
        std::printf("262,144 silent blocks of 64 samples, binaural, prepared for 8192: about %.1f s\n",
                    cost[0] * total * 64 / rate);
    }
    std::printf("load average after the run: %s\n", zu::testing::loadAverage().c_str());
    return 0;
}
