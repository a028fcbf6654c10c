/*
 * Turns a SOFA file into a stored set of ambisonic left-ear responses, one file per layout order
 * and supported rate. The conversion checks the set's name, the layouts and the storage, then
 * reads and prepares the measurements once. For each rate it loads them into the renderer, sums
 * the virtual loudspeakers' responses into ambisonic channels and weights the result. The finished
 * responses stay in memory until one gain for the whole set is known; then they are written to a
 * staging folder and committed. Stop requests are polled between these steps and inside the long
 * ones.
 */
#include "monitor/SofaConversion.h"
#include "monitor/DualBandWeighting.h"
#include "monitor/HrtfSetWriter.h"
#include "monitor/SupportedRates.h"
#include "monitor/sofa/SofaLimits.h"

#include <cmath>
#include <vector>

namespace zu::monitor
{

namespace
{

static_assert(lowestLayoutOrder == HrtfStorage::lowestOrder &&
                  highestLayoutOrder == HrtfStorage::highestOrder,
              "a set holds one file per layout order");

// The largest magnitude 24-bit integer PCM holds on the positive side.
constexpr float fullScale24 = 8388607.0f / 8388608.0f;

// Fills the block size that prepare asks for; the conversion fetches the renderer's responses
// directly and runs no audio blocks through it.
constexpr int rendererBlockSize = 1024;

// One order and rate of the set, kept in memory because its final level depends on the peaks of
// the other files too.
struct SetFile
{
    int order = 0;
    int rate = 0;
    juce::AudioBuffer<float> responses;
};

// True for an empty buffer. An infinity let through would become the set's peak, and the common
// scale, full scale divided by infinity, would be 0 for all the files.
bool isFinite(const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const float* samples = buffer.getReadPointer(ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite(samples[i]))
                return false;
    }
    return true;
}

// Takes the outcome by value, so whatever was gathered before the end (name, timings, notes, peak)
// reaches the caller with failures and stops as well.
SofaConversionOutcome ended(SofaConversionOutcome outcome, SofaConversionResult result,
                            juce::String reason = {})
{
    outcome.result = result;
    outcome.reason = std::move(reason);
    return outcome;
}

} // namespace

// Each loudspeaker's left-ear response is added to each ambisonic channel, weighted by the
// decoder's gain for that pair. With gains 0.5 and -0.25 and left samples 0.8 and 0.4, the
// channel's sample is 0.4 - 0.1 = 0.3. An unloaded renderer, an empty decoder and a stop all give
// nullopt, so a caller that must tell them apart checks the first two beforehand.
std::optional<juce::AudioBuffer<float>> renderAmbisonicHrirs(SofaHrtfRenderer& renderer,
                                                             const VirtualLoudspeakerLayout& layout,
                                                             const std::function<bool()>& shouldStop)
{
    if (!renderer.isLoaded() || layout.decoder.empty())
        return std::nullopt;

    const int length = renderer.getFilterLength();
    const int channels = layout.numChannels();
    const auto frames = (std::size_t)length;
    // Summed in double: the decoders of nearly square layouts (order 8) have
    // large gains of both signs that mostly cancel.
    std::vector<double> sums((std::size_t)channels * frames, 0.0);
    // The renderer writes both ears, so the right one needs room too, though the sums use the left
    // alone.
    std::vector<float> left(frames), right(frames);

    for (int p = 0; p < layout.numLoudspeakers(); ++p)
    {
        if (shouldStop && shouldStop())
            return std::nullopt;
        const auto& direction = layout.directions[(std::size_t)p];
        // The direction has to be set before the fetch, which takes none itself.
        renderer.setSourceDirection(direction.azimuth, direction.elevation, 0);
        renderer.getSourceHrirs(left.data(), right.data());

        const double* gains = layout.decoderRow(p);
        for (int c = 0; c < channels; ++c)
        {
            // Channels lie one after another in the sums: with 256 frames, channel 2 starts at
            // index 512.
            double* sum = sums.data() + (std::size_t)c * frames;
            const double gain = gains[c];
            for (std::size_t t = 0; t < frames; ++t)
                sum[t] += gain * left[t];
        }
    }

    // Narrowed to float after the last loudspeaker, so the cancelling happens in double.
    juce::AudioBuffer<float> hrirs(channels, length);
    for (int c = 0; c < channels; ++c)
    {
        const double* sum = sums.data() + (std::size_t)c * frames;
        float* destination = hrirs.getWritePointer(c);
        for (std::size_t t = 0; t < frames; ++t)
            destination[t] = (float)sum[t];
    }
    return hrirs;
}

SofaConversionOutcome convertSofaToAmbisonicHrirs(SofaHrtfRenderer& renderer, const HrtfStorage& storage,
                                                  const juce::String& sofaPath,
                                                  const std::function<bool()>& shouldStop,
                                                  const SofaReaderSettings& reader)
{
    // An empty std::function throws when called, so it is tested first and means "never stop".
    const auto stopping = [&shouldStop] { return shouldStop && shouldStop(); };
    // The loaded file's spectra take tens of megabytes: not kept between
    // conversions.
    const juce::ScopeGuard unload{[&renderer] { renderer.unload(); }};
    SofaConversionOutcome outcome;
    outcome.setName = HrtfStorage::setNameOfSofaFile(sofaPath);
    if (outcome.setName.isEmpty())
    {
        const auto fileName = sofaPath.fromLastOccurrenceOf(juce::File::getSeparatorString(), false, false);
        return ended(outcome, SofaConversionResult::invalidSetName,
                     fileName.getNumBytesAsUTF8() > (std::size_t)HrtfStorage::maximumSetNameBytes
                         ? "The file's name is too long to name an HRTF set: at most " +
                               juce::String(HrtfStorage::maximumSetNameBytes) +
                               " bytes without its extension. Rename the file."
                         : "\"" + sofaPath + "\" does not end in a file name that can name an HRTF set.");
    }

    std::vector<VirtualLoudspeakerLayout> layouts;
    for (int order = lowestLayoutOrder; order <= highestLayoutOrder; ++order)
    {
        layouts.push_back(loadVirtualLoudspeakerLayout(order));
        if (layouts.back().decoder.empty())
        {
            jassertfalse; // the embedded tables are checked by the tests
            return ended(outcome, SofaConversionResult::setNotWritten,
                         "The virtual loudspeakers of order " + juce::String(order) + " are missing.");
        }
    }

    // A set that cannot be stored fails before seconds of work; its
    // staging folder is made only once there is something to write.
    if (const auto problem = HrtfSetWriter::findStorageProblem(storage, outcome.setName);
        problem.isNotEmpty())
        return ended(outcome, SofaConversionResult::setNotWritten, problem);

    // The file is read once, out of this process; every rate is rendered
    // from the same checked measurements.
    const auto read = readSofaFile(sofaPath, shouldStop, reader);
    // Copied before the result is examined, so a stopped or rejected read still reports its cost.
    outcome.readSeconds = read.seconds;
    outcome.readerPeakBytes = read.readerPeakBytes;
    // Tested before the measurements, so that a stop is not reported as a rejected file.
    if (read.stopped)
        return ended(outcome, SofaConversionResult::stopped);
    if (!read.measurements)
        return ended(outcome, SofaConversionResult::sofaRejected, read.reason);
    // Holds either the measurement set or a reason for failing; an empty reason stands for a stop.
    auto prepared = prepareMeasurementSet(*read.measurements, shouldStop);
    if (const auto* reason = std::get_if<juce::String>(&prepared))
        return ended(outcome,
                     reason->isEmpty() ? SofaConversionResult::stopped : SofaConversionResult::sofaRejected,
                     *reason);
    // Refers into `prepared`, which must therefore outlive the loop over the rates.
    const auto& measurements = std::get<SofaMeasurementSet>(prepared);
    outcome.notes = measurements.notes;

    std::vector<SetFile> files;
    for (int rate : supportedSampleRates)
    {
        if (stopping())
            return ended(outcome, SofaConversionResult::stopped);

        // load is given no rate, so prepare has to set it first, anew for each pass.
        renderer.prepare({(double)rate, (juce::uint32)rendererBlockSize, 2});
        const auto loaded = renderer.load(measurements, shouldStop);
        if (loaded == SofaHrtfRenderer::LoadResult::stopped)
            return ended(outcome, SofaConversionResult::stopped);
        if (loaded != SofaHrtfRenderer::LoadResult::loaded)
            return ended(outcome, SofaConversionResult::sofaRejected,
                         "At " + juce::String(rate) + " Hz: " + renderer.getLoadError());
        if (renderer.getFilterLength() > HrtfStorage::maximumFrames)
            return ended(outcome, SofaConversionResult::sofaRejected,
                         "At " + juce::String(rate) + " Hz the SOFA file's responses are " +
                             juce::String(renderer.getFilterLength()) +
                             " samples long; a set holds at most " +
                             juce::String(HrtfStorage::maximumFrames) + ".");

        for (const auto& layout : layouts)
        {
            if (stopping())
                return ended(outcome, SofaConversionResult::stopped);
            auto hrirs = renderAmbisonicHrirs(renderer, layout, shouldStop);
            // The renderer is loaded and empty decoders were turned away above, so nullopt is
            // taken as a stop here.
            if (!hrirs)
                return ended(outcome, SofaConversionResult::stopped);
            auto weighted = applyDualBandWeighting(*hrirs, (double)rate, layout.order);
            if (!isFinite(weighted))
                return ended(outcome, SofaConversionResult::sofaRejected,
                             "The SOFA file's responses are too large to compute with: at " +
                                 juce::String(rate) + " Hz the set of order " + juce::String(layout.order) +
                                 " would hold values that are not finite.");
            files.push_back({layout.order, rate, std::move(weighted)});
        }
    }

    // One gain for the whole set keeps its orders and rates alike.
    for (const auto& file : files)
        outcome.peak =
            juce::jmax(outcome.peak, file.responses.getMagnitude(0, file.responses.getNumSamples()));
    // Negated rather than written with <, so that a NaN peak is refused as well.
    if (!(outcome.peak >= (float)sofaLimits::quietestPeak))
        return ended(outcome, SofaConversionResult::sofaRejected,
                     "The set made from the SOFA file holds no sound: its responses are too quiet to store.");
    // Sets are only turned down, never up. A peak of 2.0 gives a scale of about 0.49999994, which
    // brings that sample to full scale and a sample of 0.5 to about 0.25. The reported peak stays
    // the one before scaling.
    if (outcome.peak > fullScale24)
    {
        outcome.scale = (float)((double)fullScale24 / (double)outcome.peak);
        for (auto& file : files)
            file.responses.applyGain(outcome.scale);
    }

    HrtfSetWriter writer(storage, outcome.setName);
    if (!writer.isReady())
        return ended(outcome, SofaConversionResult::setNotWritten,
                     "Cannot create a folder in " + storage.stagingFolder().getFullPathName() + ".");
    for (const auto& file : files)
    {
        if (stopping())
            return ended(outcome, SofaConversionResult::stopped);
        if (!writer.write(file.order, file.rate, file.responses))
            return ended(outcome, SofaConversionResult::setNotWritten,
                         "Cannot write " + HrtfStorage::fileNameFor(outcome.setName, file.order, file.rate) +
                             " in " + writer.getStagingFolder().getFullPathName() + ".");
    }
    // The last point where a stop counts: once the commit succeeds, the outcome is a converted
    // set.
    if (stopping())
        return ended(outcome, SofaConversionResult::stopped);
    if (!writer.commit())
    {
        // The storage may have changed during the work since the first check, so it is examined
        // again for a more precise reason than the general message.
        const auto problem = HrtfSetWriter::findStorageProblem(storage, outcome.setName);
        return ended(outcome, SofaConversionResult::setNotWritten,
                     problem.isNotEmpty()
                         ? problem
                         : "Cannot move the set into " + storage.setsFolder().getFullPathName() + ".");
    }
    return ended(outcome, SofaConversionResult::converted);
}

} // namespace zu::monitor
