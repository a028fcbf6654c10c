#pragma once

#include "monitor/HrtfStorage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <set>
#include <utility>

namespace zu::monitor
{

/** Writes one converted HRIR set so that it appears whole or not at all.

    The files go into a folder of their own below the storage's staging
    folder, named by a UUID alone (so that its name never grows with the
    set's) and locked (flock) while the writer lives; making one first
    removes the staging folders nobody holds any more (those of a conversion
    killed mid-write). commit() moves the folder into the sets folder once
    every order (1 to 10) at every supported rate is written: a new set by
    one rename, an old set of the name by exchanging the two folders in one
    step (renameat2 RENAME_EXCHANGE), so that a reader never finds the set
    missing, and the old copy is deleted after. An entry of the set's name
    in the sets folder that is not a set (a file, a link, a folder holding
    other things) is never replaced: the commit fails. A writer destroyed
    before its commit removes what it wrote. Each file is 24-bit integer PCM
    WAV, (order + 1)^2 channels in ACN order, and is read back after
    writing: a file that does not hold what was written (a full disk, say)
    fails the write.

    One thread at a time (the conversion's worker); allocates and does file
    I/O. Several writers (of other instances, in other processes) may work
    beside each other on one storage. */
class HrtfSetWriter
{
public:
    /** Makes the staging folder for a set; isReady() tells whether it could. */
    HrtfSetWriter(const HrtfStorage& storage, juce::String setName);
    ~HrtfSetWriter();

    /** Why a set of this name cannot be stored in the storage, in a user's
        words, or empty: checked before a conversion does its work, and by
        the constructor and commit(). Creates the sets and staging folders. */
    static juce::String findStorageProblem(const HrtfStorage& storage, const juce::String& setName);

    /** The staging folder exists and nothing has failed or been committed. */
    bool isReady() const { return ready; }

    /** Writes the set's file for an order and rate; false when the order,
        rate or channel count does not fit, or the file cannot be written
        and read back (the writer is then no longer ready). Samples beyond
        24-bit full scale are clipped: scale the set first. */
    bool write(int order, int rate, const juce::AudioBuffer<float>& responses);

    /** Moves the whole set into place, replacing a set of that name; false
        (nothing changed in the sets folder) when a file is missing, the
        name is taken by something that is not a set, or a move fails. */
    bool commit();

    /** Where the files are written until the commit. */
    const juce::File& getStagingFolder() const { return staging; }

private:
    void discard();
    void release();

    const HrtfStorage& storage;
    juce::String name;
    juce::File staging;
    int lockDescriptor = -1;
    std::set<std::pair<int, int>> writtenFiles; // (order, rate)
    bool ready = false;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE(HrtfSetWriter)
};

} // namespace zu::monitor
