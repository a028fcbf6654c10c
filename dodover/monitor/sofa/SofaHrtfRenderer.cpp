/*
 * Turns measured ear responses into spectra that can be blended for any direction, and keeps one
 * blended filter pair per source slot. A load goes from the path through reading and preparing to
 * build(), which resamples and transforms each response, stores its magnitude and unwrapped phase,
 * adds spectra for the imaginary directions and then fills the slots. Moving a slot later repeats
 * just that last step. The methods share the scratch buffers accumulators and work, so calls must
 * not overlap. The transform size is fixed during a load, so prepare() belongs before it.
 */
#include "monitor/sofa/SofaHrtfRenderer.h"
#include "monitor/sofa/ResponseResampler.h"
#include "monitor/sofa/SplitSpectrum.h"
#include "zu/RegularFile.h"

#include <algorithm>
#include <cmath>

namespace zu::monitor
{

namespace
{

// Largest transform, and most memory the measurements' spectra may take.
constexpr int largestFftSize = 1 << 20;
constexpr std::size_t largestSpectraBytes = std::size_t(1) << 30;

// Makes the phases continuous from bin 0 up, in place. Two atan2 values differ by at most one
// turn, so a single correction is enough: after 3.0, a raw -3.0 gives d = -6.0, corrected to
// 0.283, and is stored as 3.283. count must be at least 1.
void unwrapPhase(float* phase, int count)
{
    float previous = phase[0];
    for (int k = 1; k < count; ++k)
    {
        // The raw value is saved before it is overwritten, because the next difference is taken
        // between raw phases, not unwrapped ones.
        const auto raw = phase[k];
        auto d = raw - previous;
        if (d > 3.1415927f)
            d -= 6.2831855f;
        else if (d < -3.1415927f)
            d += 6.2831855f;
        phase[k] = phase[k - 1] + d;
        previous = raw;
    }
}

} // namespace

SofaHrtfRenderer::SofaHrtfRenderer(double rate) : sampleRate(rate) {}

SofaHrtfRenderer::~SofaHrtfRenderer() = default;

void SofaHrtfRenderer::prepare(const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    // Clamped while still unsigned, so a huge block size cannot turn negative in the conversion to
    // int; a block size of 0 becomes 1.
    blockSize = std::max(1, int(std::min<juce::uint32>(spec.maximumBlockSize, largestFftSize)));
}

SofaHrtfRenderer::LoadResult SofaHrtfRenderer::reloadSofa(const juce::String& path)
{
    // Releasing first means that even a missing file leaves nothing loaded here, whereas
    // loadSofa() alone would keep the old set.
    release();
    return loadSofa(path);
}

SofaHrtfRenderer::LoadResult SofaHrtfRenderer::loadSofa(const juce::String& path,
                                                        const std::function<bool()>& shouldStop,
                                                        const SofaReaderSettings& reader)
{
    const auto target = juce::File::isAbsolutePath(path)
                            ? juce::File(path)
                            : juce::File::getCurrentWorkingDirectory().getChildFile(path);
    // Checked before release(), so a mistyped path keeps the set already loaded; loadError is
    // still replaced.
    if (path.isEmpty() || !isRegularFile(target))
    {
        loadError = "No such file: \"" + path + "\".";
        return LoadResult::noSuchFile;
    }

    // The old tables go before the new file is read, so the two do not take up memory together.
    release();
    const auto read = readSofaFile(target.getFullPathName(), shouldStop, reader);
    if (read.stopped)
        return LoadResult::stopped;
    if (!read.measurements)
        return refuse(read.reason);
    const auto prepared = prepareMeasurementSet(*read.measurements, shouldStop);
    if (const auto* reason = std::get_if<juce::String>(&prepared))
    {
        // An empty reason is how prepareMeasurementSet() says it was stopped, which is not a
        // refusal and leaves loadError as it was.
        if (reason->isEmpty())
            return LoadResult::stopped;
        return refuse(*reason);
    }
    return load(std::get<SofaMeasurementSet>(prepared), shouldStop);
}

SofaHrtfRenderer::LoadResult SofaHrtfRenderer::load(const SofaMeasurementSet& measurements,
                                                    const std::function<bool()>& shouldStop)
{
    release();
    // Allocations in build() can throw halfway through; refuse() then drops whatever was already
    // assigned.
    try
    {
        const auto result = build(measurements, shouldStop);
        // A stopped build can leave partly filled tables behind; a rejected one has already been
        // released by refuse().
        if (result == LoadResult::stopped)
            release();
        return result;
    }
    catch (const std::exception&)
    {
        return refuse("Not enough memory to prepare the SOFA file's responses.");
    }
}

SofaHrtfRenderer::LoadResult SofaHrtfRenderer::refuse(juce::String reason)
{
    release();
    loadError = std::move(reason);
    return LoadResult::rejected;
}

void SofaHrtfRenderer::release()
{
    // Swapping with an empty vector gives the memory back, which clear() would not do. The slots'
    // angles stay, so the next load rebuilds each filter for the direction last set.
    loaded = false;
    filterLength = 0;
    fftSize = 0;
    triangulation = {};
    fft.reset();
    std::vector<float>().swap(spectra);
    std::vector<float>().swap(accumulators);
    std::vector<float>().swap(work);
    for (auto& source : sources)
        for (auto& filter : source.filters)
            std::vector<float>().swap(filter);
}

SofaHrtfRenderer::LoadResult SofaHrtfRenderer::build(const SofaMeasurementSet& set,
                                                     const std::function<bool()>& shouldStop)
{
    const auto stopping = [&] { return shouldStop && shouldStop(); };
    const auto measurements = set.size();
    // The rate test is negated so that NaN is refused too.
    if (measurements == 0 || set.length <= 0 || !(set.sampleRate > 0.0))
        return refuse("The SOFA file holds no measurements.");
    const auto length = set.lengthAt(sampleRate);
    if (length <= 0 || length + blockSize - 1 > largestFftSize)
        return refuse("The SOFA file's impulse responses are too long (" + juce::String(length) +
                      " samples).");
    // A block convolved with a response spans length + blockSize - 1 samples, and a transform at
    // least that long holds the result without wrapping round. For 256 samples and blocks of 1024
    // that is 1279, so n = 2048 and each direction takes 4 x 2048 floats, or 32 KiB; the 1 GiB
    // limit then allows 32768 directions.
    const auto n = std::max(2, juce::nextPowerOfTwo(length + blockSize - 1));
    if (std::size_t(measurements) * 4 * std::size_t(n) * sizeof(float) > largestSpectraBytes)
        return refuse("The SOFA file holds too many measurements to prepare (" + juce::String(measurements) +
                      " of " + juce::String(length) + " samples need more than " +
                      juce::String(largestSpectraBytes >> 20) + " MiB).");

    // The directions must surround the listener; flat faces of the hull get
    // imaginary directions (see SphereTriangulation).
    triangulation.build(set.directions);
    // Counted again because imaginary directions need spectra of their own; the check above spares
    // the triangulation for sets too big even without them.
    const auto directions = (int)triangulation.getDirections().size();
    if (std::size_t(directions) * 4 * std::size_t(n) * sizeof(float) > largestSpectraBytes)
        return refuse("The SOFA file holds too many measurements to prepare (" + juce::String(measurements) +
                      " of " + juce::String(length) + " samples need more than " +
                      juce::String(largestSpectraBytes >> 20) + " MiB).");
    if (!(triangulation.getClearance() > smallestClearance) ||
        !(std::abs(triangulation.getCoveredFraction() - 1.0) < 1.0e-6))
        return refuse(
            "The SOFA file's measurements do not surround the listener (only a ring or one hemisphere "
            "of directions, for example): directions outside them cannot be rendered.");
    if (stopping())
        return LoadResult::stopped;

    // These members are set before any blending, since blendSpectra() and updateSourceFilter()
    // read them. work has 2n floats because JUCE's real-only transforms run in place on twice the
    // transform size; the FFT takes the exponent, 11 for n = 2048.
    filterLength = length;
    fftSize = n;
    fft = std::make_unique<juce::dsp::FFT>(juce::roundToInt(std::log2(double(n))));
    spectra.assign(std::size_t(directions) * 4 * std::size_t(n), 0.0f);
    accumulators.assign(4 * std::size_t(n), 0.0f);
    work.assign(2 * std::size_t(n), 0.0f);

    ResponseResampler resampler(set.sampleRate, sampleRate);
    if (!resampler.isReady())
        return refuse("The SOFA file's responses cannot be resampled to " + juce::String(sampleRate, 0) +
                      " Hz.");
    for (int m = 0; m < measurements; ++m)
    {
        if (m % 16 == 0 && stopping())
            return LoadResult::stopped;
        // With n = 2048, measurement 3 starts at float 24576 and its phases at 28672.
        auto* magnitudes = spectra.data() + std::size_t(m) * 4 * std::size_t(n);
        auto* phases = magnitudes + 2 * std::size_t(n);
        for (int receiver = 0; receiver < 2; ++receiver)
        {
            // work still holds the previous ear's spectrum; clearing it also provides the zero
            // padding after the first length samples.
            std::fill(work.begin(), work.end(), 0.0f);
            if (!resampler.process(set.response(m, receiver), set.length, work.data(), length))
                return refuse("The SOFA file's responses cannot be resampled to " +
                              juce::String(sampleRate, 0) + " Hz.");
            fft->performRealOnlyForwardTransform(work.data());

            auto* magnitude = magnitudes + std::size_t(receiver) * std::size_t(n);
            auto* phase = phases + std::size_t(receiver) * std::size_t(n);
            for (int k = 0; k < n; ++k)
            {
                // In double: squares of large float parts overflow.
                const auto re = (double)work[2 * std::size_t(k)];
                const auto im = (double)work[2 * std::size_t(k) + 1];
                magnitude[k] = (float)std::sqrt(re * re + im * im);
                phase[k] = (float)std::atan2(im, re);
                if (!std::isfinite(magnitude[k]) || !std::isfinite(phase[k]))
                    return refuse("The SOFA file's responses are too large to compute with: their spectra go "
                                  "beyond single precision.");
            }
            // Blending adds phases as plain numbers, so they must be continuous first: raw values
            // of 3.1 and -3.1 would average to 0 instead of about half a turn.
            unwrapPhase(phase, n);
        }
    }

    // An imaginary direction sounds as the mean of its rim, blended as any
    // corners are.
    const auto& rims = triangulation.getImaginaryRims();
    // Runs once the measured spectra are complete. The results follow them, so imaginary direction
    // i has index measurements + i; a rim of four corners weighs each by 0.25.
    for (std::size_t i = 0; i < rims.size(); ++i)
    {
        const std::vector<float> equal(rims[i].size(), 1.0f / float(rims[i].size()));
        blendSpectra(rims[i].data(), equal.data(), (int)rims[i].size(), accumulators.data());
        std::copy(accumulators.begin(), accumulators.end(),
                  spectra.begin() + (std::ptrdiff_t)((std::size_t(measurements) + i) * 4 * std::size_t(n)));
    }

    for (auto& source : sources)
        for (auto& filter : source.filters)
            filter.assign(2 * std::size_t(n), 0.0f);
    // Slots that were never moved get a filter too, for straight ahead (0, 0).
    for (int slot = 0; slot < numSources; ++slot)
    {
        if (stopping())
            return LoadResult::stopped;
        updateSourceFilter(slot);
    }

    // Set last, so that an earlier return leaves the renderer not loaded.
    loadError = {};
    loaded = true;
    return LoadResult::loaded;
}

void SofaHrtfRenderer::setSourceDirection(float azimuthDegrees, float elevationDegrees, int slot)
{
    if (slot < 0 || slot >= numSources || !std::isfinite(azimuthDegrees) || !std::isfinite(elevationDegrees))
        return;

    const auto azimuth = azimuthDegrees * 0.017453292f;
    const auto elevation = elevationDegrees * 0.017453292f;
    auto& source = sources[std::size_t(slot)];
    // Compared with the last accepted angles, so small steps add up instead of being lost: from 0,
    // a request for 0.04 degrees (0.0007 rad) is ignored, but one for 0.08 degrees (0.0014 rad) is
    // taken.
    if (!(std::abs(azimuth - source.azimuth) > 0.001f) && !(std::abs(elevation - source.elevation) > 0.001f))
        return;

    source.azimuth = azimuth;
    source.elevation = elevation;
    if (loaded)
        updateSourceFilter(slot);
}

// Needs the spectra and fft in place, so it is called from the end of build() or when loaded. It
// overwrites both scratch buffers.
void SofaHrtfRenderer::updateSourceFilter(int slot)
{
    auto& source = sources[std::size_t(slot)];
    const auto n = std::size_t(fftSize);
    // x is front, y left and z up: azimuth 90 with elevation 0 gives about (0, 1, 0), the left
    // side.
    const std::array<float, 3> direction{std::cos(source.elevation) * std::cos(source.azimuth),
                                         std::cos(source.elevation) * std::sin(source.azimuth),
                                         std::sin(source.elevation)};
    const auto blend = triangulation.locate(direction);

    blendSpectra(blend.measurements.data(), blend.weights.data(), 3, accumulators.data());

    for (int receiver = 0; receiver < 2; ++receiver)
    {
        const auto* magnitude = accumulators.data() + std::size_t(receiver) * n;
        const auto* phase = accumulators.data() + (2 + std::size_t(receiver)) * n;
        auto& filter = source.filters[std::size_t(receiver)];
        for (std::size_t k = 0; k < n; ++k)
        {
            filter[2 * k] = magnitude[k] * std::cos(phase[k]);
            filter[2 * k + 1] = magnitude[k] * std::sin(phase[k]);
        }

        // The blended response, cut to the measured length.
        fft->performRealOnlyInverseTransform(filter.data());
        // Blending magnitude and phase can spread the response over all N samples. Without the
        // cut, convolving a full block with it would wrap round the transform.
        std::fill(filter.begin() + filterLength, filter.end(), 0.0f);
        fft->performRealOnlyForwardTransform(filter.data());
        // filter is both the transform's buffer and the destination, so the interleaved spectrum
        // is copied out before it is rearranged.
        std::copy(filter.begin(), filter.end(), work.begin());
        interleavedToSplit(work.data(), filter.data(), fftSize);
    }
}

// out receives 4N floats laid out like one entry of spectra and must not overlap it. count must be
// at least 1, since the first index supplies the reference phase.
void SofaHrtfRenderer::blendSpectra(const std::uint64_t* indices, const float* weights, int count,
                                    float* out) const
{
    // Each measurement's phase is unwrapped on its own, from DC up, and
    // near DC (where the responses are weak and their phase turns fast)
    // neighbours can land whole turns apart, which a plain blend would turn
    // into a wrong phase at every frequency above. So each corner's phase is
    // taken on the turn nearest the first corner's, bin by bin up to
    // phaseAlignmentHz (below which neighbours differ by far less than half
    // a turn), and with the turn found there above it, so that the blend
    // still follows the corners' delays at high frequencies.
    const auto n = std::size_t(fftSize);
    // For 500 Hz, N = 2048 and 48000 Hz this is bin 21; the limit of N / 2 keeps it within the
    // lower half of the spectrum.
    const auto alignmentBin =
        std::min(n / 2, std::size_t(std::lround(phaseAlignmentHz * double(fftSize) / sampleRate)));
    const auto* first = spectra.data() + indices[0] * 4 * n;
    std::fill(out, out + 4 * n, 0.0f);
    for (int j = 0; j < count; ++j)
    {
        const auto weight = weights[j];
        const auto* measurement = spectra.data() + indices[j] * 4 * n;
        for (std::size_t i = 0; i < 2 * n; ++i)
            out[i] += weight * measurement[i];
        for (std::size_t ear = 2; ear < 4; ++ear)
        {
            const auto* phase = measurement + ear * n;
            const auto* reference = first + ear * n;
            auto* sum = out + ear * n;
            float turns = 0.0f;
            for (std::size_t k = 0; k < n; ++k)
            {
                // With a reference of 0.5 and a phase of 6.5, turns becomes -1 and the phase
                // counts as 0.217. The first corner is its own reference, so its turns stay 0.
                if (k <= alignmentBin)
                    turns = std::round((reference[k] - phase[k]) / 6.2831855f);
                sum[k] += weight * (phase[k] + turns * 6.2831855f);
            }
        }
    }
}

// Leaves both arrays untouched when nothing is loaded. The transform runs in work, so the slot's
// filter stays intact.
void SofaHrtfRenderer::getSourceHrirs(float* left, float* right)
{
    if (!loaded)
        return;
    float* outputs[2] = {left, right};
    for (int receiver = 0; receiver < 2; ++receiver)
    {
        splitToInterleaved(sources[0].filters[std::size_t(receiver)].data(), work.data(), fftSize);
        fft->performRealOnlyInverseTransform(work.data());
        std::copy(work.begin(), work.begin() + filterLength, outputs[receiver]);
    }
}

// The pointer refers to the slot's own buffer: moving the slot rewrites it in place, and a release
// or new load frees it.
const float* SofaHrtfRenderer::getSourceFilter(int slot, int receiver) const
{
    if (!loaded || slot < 0 || slot >= numSources || receiver < 0 || receiver > 1)
        return nullptr;
    return sources[std::size_t(slot)].filters[std::size_t(receiver)].data();
}

} // namespace zu::monitor
