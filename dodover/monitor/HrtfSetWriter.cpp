/*
 * Builds a set of WAV files in a private staging folder and renames that folder into place once
 * all are there. The constructor makes and locks the folder, write() adds one file per order and
 * rate and reads it back, and commit() does the move. Two locks keep writers apart: the staging
 * root's is held only while folders are cleaned up and made, the folder's own for the writer's
 * whole life. `ready` gates write() and commit(), and `committed` stops the destructor from
 * deleting after a successful move.
 */
#include "monitor/HrtfSetWriter.h"
#include "monitor/MonitorResources.h"
#include "monitor/SupportedRates.h"
#include "zu/Acn.h"
#include "zu/RegularFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zu::monitor
{

namespace
{

constexpr int setFiles =
    (HrtfStorage::highestOrder - HrtfStorage::lowestOrder + 1) * (int)supportedSampleRates.size();

// The writer rounds to 24 bits toward minus infinity: one step at most.
constexpr float quantisationTolerance = 1.5f / 8388608.0f;

// The pointer goes into the file's own path string, so it is valid only while that juce::File
// lives unchanged.
const char* pathOf(const juce::File& file)
{
    return file.getFullPathName().toRawUTF8();
}

// A descriptor of a folder, for flock; -1 when it cannot be opened.
int openFolder(const juce::File& folder)
{
    return ::open(pathOf(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
}

enum class Entry
{
    none,
    set,  // a folder holding set files of the name, or nothing
    other // anything else: never replaced
};

Entry entryOf(const juce::File& target, const juce::String& setName)
{
    // lstat does not follow links, so a link to a set folder comes out as `other`. So does any
    // failure besides ENOENT: an entry that cannot be examined is not replaced.
    struct stat info;
    if (::lstat(pathOf(target), &info) != 0)
        return errno == ENOENT ? Entry::none : Entry::other;
    if (!S_ISDIR(info.st_mode))
        return Entry::other;
    if (target.getNumberOfChildFiles(juce::File::findFilesAndDirectories) == 0)
        return Entry::set;
    // One regular file with a fitting name is enough, so an incomplete set can be replaced too.
    for (int rate : supportedSampleRates)
        for (int order = HrtfStorage::lowestOrder; order <= HrtfStorage::highestOrder; ++order)
            if (isRegularFile(target.getChildFile(HrtfStorage::fileNameFor(setName, order, rate))))
                return Entry::set;
    return Entry::other;
}

// Removes the staging folders no writer holds (left by a conversion that
// was killed); the caller holds the staging root's lock.
void removeStaleStaging(const juce::File& root)
{
    for (const auto& entry : root.findChildFiles(juce::File::findFilesAndDirectories, false))
    {
        const int descriptor = openFolder(entry);
        if (descriptor < 0)
        {
            // Links fail to open because of O_NOFOLLOW, as do plain files. What still reports as a
            // folder is left alone, the rest is deleted.
            if (!entry.isDirectory())
                entry.deleteFile();
            continue;
        }
        // A living writer holds this lock, so the attempt fails at once and its folder stays. The
        // kernel drops the locks of a process that died, which is how a leftover is recognised.
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            entry.deleteRecursively();
        ::close(descriptor);
    }
}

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
        // The writer clips to full scale, so an input of 1.7 is compared with 1.0. The negated <=
        // also rejects NaN, which a plain > would let pass.
        for (int i = 0; i < frames; ++i)
            if (!(std::abs(found[i] - juce::jlimit(-1.0f, 1.0f, expected[i])) <= quantisationTolerance))
                return false;
    }
    return true;
}

// Where a file system cannot exchange two folders, the old set is moved
// aside first: for a moment the set is missing.
bool replaceInTwoSteps(const juce::File& staging, const juce::File& target)
{
    const auto aside = staging.getSiblingFile(juce::Uuid().toDashedString());
    if (::rename(pathOf(target), pathOf(aside)) != 0)
        return false;
    // The old set is deleted only after the new one is in place; until then it can be renamed
    // back.
    if (::rename(pathOf(staging), pathOf(target)) != 0)
    {
        ::rename(pathOf(aside), pathOf(target));
        return false;
    }
    aside.deleteRecursively();
    return true;
}

} // namespace

juce::String HrtfSetWriter::findStorageProblem(const HrtfStorage& storage, const juce::String& setName)
{
    const auto sets = storage.setsFolder();
    if (sets == juce::File())
        return "There is no folder for HRTF sets (the user's application-data folder is unknown).";
    if (!HrtfStorage::isValidSetName(setName))
        return "\"" + setName + "\" cannot name an HRTF set.";
    for (const auto& folder : {sets, storage.stagingFolder()})
        if (!folder.createDirectory().wasOk() || !folder.isDirectory())
            return "Cannot create the folder " + folder.getFullPathName() + ".";
    if (entryOf(sets.getChildFile(setName), setName) == Entry::other)
        return sets.getChildFile(setName).getFullPathName() +
               " is in the way: it is not an HRTF set, so it is not replaced. Rename or move it, or "
               "rename the SOFA file.";
    return {};
}

// Keeps a reference to the storage, which must outlive the writer. A failed step throws nothing
// here but leaves `ready` false.
HrtfSetWriter::HrtfSetWriter(const HrtfStorage& s, juce::String setName)
    : storage(s), name(std::move(setName))
{
    if (findStorageProblem(storage, name).isNotEmpty())
        return;

    // Cleaning and making a folder under the root's lock, so that no other
    // writer takes a folder for stale between its creation and its lock.
    const auto root = storage.stagingFolder();
    const int rootDescriptor = openFolder(root);
    if (rootDescriptor < 0)
        return;
    if (::flock(rootDescriptor, LOCK_EX) == 0)
    {
        removeStaleStaging(root);
        const auto folder = root.getChildFile(juce::Uuid().toDashedString());
        if (folder.createDirectory().wasOk())
        {
            lockDescriptor = openFolder(folder);
            if (lockDescriptor >= 0 && ::flock(lockDescriptor, LOCK_EX | LOCK_NB) == 0)
            {
                staging = folder;
                ready = true;
            }
            else
            {
                folder.deleteRecursively();
            }
        }
    }
    ::close(rootDescriptor);
    if (!ready)
        release();
}

HrtfSetWriter::~HrtfSetWriter()
{
    // Deleting comes before unlocking: without the lock, another writer's clean-up could take the
    // folder for a leftover and delete it at the same time.
    discard();
    release();
}

void HrtfSetWriter::release()
{
    // Closing the descriptor drops the lock; the -1 lets the destructor call this again after the
    // constructor did.
    if (lockDescriptor >= 0)
        ::close(lockDescriptor);
    lockDescriptor = -1;
}

void HrtfSetWriter::discard()
{
    ready = false;
    if (!committed && staging != juce::File() && staging.isDirectory())
        staging.deleteRecursively();
}

bool HrtfSetWriter::write(int order, int rate, const juce::AudioBuffer<float>& responses)
{
    // Arguments that do not fit are refused with the writer still ready, whereas a failure further
    // down discards the whole staging folder, earlier files included.
    if (!ready || order < HrtfStorage::lowestOrder || order > HrtfStorage::highestOrder ||
        !isSupportedRate(rate) || responses.getNumChannels() != channelsForOrder(order) ||
        responses.getNumSamples() < 1 || responses.getNumSamples() > HrtfStorage::maximumFrames)
        return false;

    const auto file = staging.getChildFile(HrtfStorage::fileNameFor(name, order, rate));
    bool written = false;
    // FileOutputStream appends to an existing file, so an earlier one for this order and rate has
    // to go first. deleteFile() also succeeds when there is none.
    if (file.deleteFile())
    {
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

    if (!written || !holdsWhatWasWritten(file, rate, responses))
    {
        discard();
        return false;
    }
    // Pairs are unique here, so writing the same order and rate twice counts once towards
    // setFiles.
    writtenFiles.insert({order, rate});
    return true;
}

bool HrtfSetWriter::commit()
{
    // The sets folder may have changed since the constructor looked, so it is examined again. A
    // failed commit() leaves `ready` as it was, so it can be tried again.
    if (!ready || (int)writtenFiles.size() != setFiles || findStorageProblem(storage, name).isNotEmpty())
        return false;

    const auto target = storage.setsFolder().getChildFile(name);
    bool moved = ::renameat2(AT_FDCWD, pathOf(staging), AT_FDCWD, pathOf(target), RENAME_NOREPLACE) == 0;
    // EINVAL means the file system does not support the flag; a plain rename is then used only if
    // nothing has the name. errno must be tested before entryOf() runs, whose lstat can overwrite
    // it.
    if (!moved && errno == EINVAL && entryOf(target, name) == Entry::none)
        moved = ::rename(pathOf(staging), pathOf(target)) == 0;
    if (!moved)
    {
        // Only a set is replaced, in one step: the old copy comes back
        // here, to be deleted.
        if (entryOf(target, name) != Entry::set)
            return false;
        if (::renameat2(AT_FDCWD, pathOf(staging), AT_FDCWD, pathOf(target), RENAME_EXCHANGE) == 0)
            staging.deleteRecursively();
        else if (errno != EINVAL || !replaceInTwoSteps(staging, target))
            return false;
    }
    committed = true;
    ready = false;
    return true;
}

} // namespace zu::monitor
