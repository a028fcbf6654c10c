/*
 * Builds a set of WAV files in a uniquely named staging folder and renames that folder into place
 * once it is full. The constructor makes the folder, write() adds and verifies one file per call,
 * and commit() swaps the set in. A file that fails to write or verify discards the whole folder,
 * after which write() and commit() refuse. A failed commit() leaves the writer ready, and the
 * destructor removes whatever is still staged.
 */
#include "monitor/HrtfSetWriter.h"
#include "monitor/MonitorResources.h"
#include "monitor/SupportedRates.h"
#include "zu/Acn.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace zu::monitor
{

namespace
{

// One file per order and rate, so orders 1 to 10 need ten files for each supported rate.
constexpr int setFiles =
    (HrtfStorage::highestOrder - HrtfStorage::lowestOrder + 1) * (int)supportedSampleRates.size();

// The writer rounds to 24 bits toward minus infinity: one step at most.
constexpr float quantisationTolerance = 1.5f / 8388608.0f;

// Random, so two writers for the same set name do not share a folder.
juce::String uniqueSuffix()
{
    return juce::Uuid().toDashedString();
}

// Opens the file afresh and compares the header before the samples, so a file of the wrong shape
// is rejected without loading its audio.
bool holdsWhatWasWritten(const juce::File& file, int rate, const juce::AudioBuffer<float>& responses)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(file.createInputStream().release(), true));
    const int channels = responses.getNumChannels();
    const int frames = responses.getNumSamples();
    if (reader == nullptr || (int)reader->numChannels != channels || reader->sampleRate != (double)rate ||
        reader->bitsPerSample != 24 || reader->usesFloatingPointData || reader->lengthInSamples != frames)
        return false;

    const auto back = readAllSamples(*reader);
    if (back.getNumChannels() != channels)
        return false;
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* expected = responses.getReadPointer(ch);
        const float* found = back.getReadPointer(ch);
        // The expected value is clipped as the integer format clips it: 1.2 is compared as 1.0.
        // The negated <= also makes a NaN fail.
        for (int i = 0; i < frames; ++i)
            if (!(std::abs(found[i] - juce::jlimit(-1.0f, 1.0f, expected[i])) <= quantisationTolerance))
                return false;
    }
    return true;
}

} // namespace

// The storage is kept by reference and must outlive the writer. An unusable name or an empty
// staging path leaves `ready` false, with nothing created.
HrtfSetWriter::HrtfSetWriter(const HrtfStorage& s, juce::String setName)
    : storage(s), name(std::move(setName))
{
    const auto root = storage.stagingFolder();
    if (!HrtfStorage::isValidSetName(name) || root == juce::File())
        return;
    staging = root.getChildFile(name + "-" + uniqueSuffix());
    ready = staging.createDirectory().wasOk() && staging.isDirectory();
}

HrtfSetWriter::~HrtfSetWriter()
{
    discard();
}

void HrtfSetWriter::discard()
{
    ready = false;
    // Once committed, the files belong to the sets folder and are no longer this writer's to
    // delete.
    if (!committed && staging != juce::File() && staging.isDirectory())
        staging.deleteRecursively();
}

bool HrtfSetWriter::write(int order, int rate, const juce::AudioBuffer<float>& responses)
{
    // Arguments that do not fit are refused without discarding, so the files written so far stay
    // and the writer remains usable.
    if (!ready || order < HrtfStorage::lowestOrder || order > HrtfStorage::highestOrder ||
        !isSupportedRate(rate) || responses.getNumChannels() != channelsForOrder(order) ||
        responses.getNumSamples() < 1 || responses.getNumSamples() > HrtfStorage::maximumFrames)
        return false;

    const auto file = staging.getChildFile(HrtfStorage::fileNameFor(name, order, rate));
    bool written = false;
    // The output stream appends to an existing file, so writing an order and rate again needs the
    // old file gone. Deleting a file that does not exist also succeeds.
    if (file.deleteFile())
    {
        // The unique_ptr keeps ownership until a writer exists, so the stream is closed even when
        // none can be made.
        auto stream = std::make_unique<juce::FileOutputStream>(file);
        if (stream->openedOk())
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
                stream.get(), (double)rate, (unsigned int)responses.getNumChannels(), 24, {}, 0));
            if (writer != nullptr)
            {
                stream.release(); // the writer owns it now
                written = writer->writeFromAudioSampleBuffer(responses, 0, responses.getNumSamples());
                writer.reset(); // completes the header and closes the file
            }
        }
    }

    // Checked only after the writer and stream are closed, when the header and all samples have
    // been flushed.
    if (!written || !holdsWhatWasWritten(file, rate, responses))
    {
        discard();
        return false;
    }
    // A set of pairs: writing the same order and rate twice counts once, so reaching setFiles
    // means every combination is there.
    writtenFiles.insert({order, rate});
    return true;
}

bool HrtfSetWriter::commit()
{
    if (!ready || (int)writtenFiles.size() != setFiles)
        return false;

    const auto sets = storage.setsFolder();
    if (!sets.createDirectory().wasOk())
        return false;

    // Old set aside first: a folder cannot be renamed onto one with content.
    const auto target = sets.getChildFile(name);
    // Stays empty when there is no old set, which the later steps test before restoring or
    // deleting it.
    juce::File aside;
    if (target.exists())
    {
        aside = staging.getSiblingFile(name + "-replaced-" + uniqueSuffix());
        if (!target.moveFileTo(aside))
            return false;
    }

    if (!staging.moveFileTo(target))
    {
        // Put the old set back; should even that fail, it stays whole in
        // the staging folder rather than being lost.
        if (aside != juce::File())
            aside.moveFileTo(target);
        return false;
    }

    // The new set is in place from here on, so a failure to delete the old one does not change the
    // result.
    committed = true;
    ready = false;
    if (aside != juce::File())
        aside.deleteRecursively();
    return true;
}

} // namespace zu::monitor
