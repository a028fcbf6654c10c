#pragma once

#include "monitor/HrtfStorage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <set>
#include <utility>

namespace zu::monitor
{

/** Writes one converted HRIR set so that it appears whole or not at all.

    The files go into a folder of their own below the storage's staging
    folder; commit() moves that folder into the sets folder in one rename,
    once every order (1 to 10) at every supported rate is written, and only
    then replaces a set of the same name (moved aside first and deleted
    after). A writer destroyed before its commit removes what it wrote, so
    a failed or stopped conversion leaves neither a partial set nor a mix of
    old and new files. Each file is 24-bit integer PCM WAV, (order + 1)^2
    channels in ACN order, and is read back after writing: a file that does
    not hold what was written (a full disk, say) fails the write.

    One thread at a time (the conversion's worker); allocates and does file
    I/O. */
class HrtfSetWriter
{
public:
    /** Makes the staging folder for a set; isReady() tells whether it could. */
    HrtfSetWriter(const HrtfStorage& storage, juce::String setName);
    ~HrtfSetWriter();

    /** The staging folder exists and nothing has failed or been committed. */
    bool isReady() const { return ready; }

    /** Writes the set's file for an order and rate; false when the order,
        rate or channel count does not fit, or the file cannot be written
        and read back (the writer is then no longer ready). Samples beyond
        24-bit full scale are clipped: scale the set first. */
    bool write(int order, int rate, const juce::AudioBuffer<float>& responses);

    /** Moves the whole set into place, replacing a set of that name; false
        (nothing changed in the sets folder) when a file is missing or a move
        fails. */
    bool commit();

    /** Where the files are written until the commit. */
    const juce::File& getStagingFolder() const { return staging; }

private:
    void discard();

    const HrtfStorage& storage;
    juce::String name;
    juce::File staging;
    std::set<std::pair<int, int>> writtenFiles; // (order, rate)
    bool ready = false;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE(HrtfSetWriter)
};

} // namespace zu::monitor
