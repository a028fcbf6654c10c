#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <optional>

namespace zu::monitor
{

/** Where converted HRIR sets live and how one is read back.

    Below a base folder (the user's application-data folder in the module,
    a temporary folder in tests): Morvane/zqMonitor/HRTFs/<set>/ holding
    <set>_<order>_<rate>.wav, one file per order (1 to 10) and rate, each
    (order + 1)^2 channels of left-ear responses in ACN order (SN3D).

    A set's name comes from saved state, so only a single plain path
    component names a set; anything else, an empty base, a file that is not
    a regular file, cannot be read, or has the wrong channel count, rate or
    an absurd length, counts as missing.

    Sets are made whole in a staging folder beside the sets folder
    (Morvane/zqMonitor/HRTFs-staging/) and moved into place at once, so a
    set folder below HRTFs/ made here always holds all 50 files (see
    HrtfSetWriter). Never used on the audio thread. */
class HrtfStorage
{
public:
    /** The user's application-data folder (JUCE's userApplicationDataDirectory). */
    static juce::File userBaseFolder();

    explicit HrtfStorage(juce::File baseFolder);

    /** True for a name that is one plain path component: not empty, not "."
        or "..", no separator ('/' or '\\'), and short enough for its files'
        names (maximumSetNameBytes of UTF-8). */
    static bool isValidSetName(const juce::String& name);

    /** Longest set name: its files' names ("_10_192000.wav" added) must fit
        in 255 bytes. */
    static constexpr int maximumSetNameBytes = 255 - 14;

    /** The name of the set converted from a SOFA file: the file name of the
        path (this platform's separators) without its extension, so
        "/data.old/hrtf" gives "hrtf" and "/sets/My.HRTF.sofa" gives
        "My.HRTF". Empty when that is not a valid set name. */
    static juce::String setNameOfSofaFile(const juce::String& sofaPath);

    /** The folder holding all sets; an invalid file for an empty base. */
    juce::File setsFolder() const;

    /** Where sets are assembled before they are moved into the sets folder;
        an invalid file for an empty base. Nothing in it is a set. */
    juce::File stagingFolder() const;

    /** The name of a set's file for an order and rate. */
    static juce::String fileNameFor(const juce::String& setName, int order, int rate);

    /** The file of a set for an order and rate; an invalid file when the
        name is not a valid set name or the base is empty. */
    juce::File fileFor(const juce::String& setName, int order, int rate) const;

    /** True when the set's folder holds a regular file for every order (1
        to 10) at every supported rate: what a whole conversion leaves. */
    bool isCompleteSet(const juce::String& setName) const;

    /** The names of the complete sets in the sets folder, sorted
        alphabetically (ignoring case); none without a sets folder. */
    juce::StringArray completeSetNames() const;

    /** The set's responses for the order and rate, or nothing when missing. */
    std::optional<juce::AudioBuffer<float>> read(const juce::String& setName, int order, int rate) const;

    /** Longest response a set may hold, in frames. */
    static constexpr int maximumFrames = 32768;

    /** The orders a set holds, at every supported rate. */
    static constexpr int lowestOrder = 1;
    static constexpr int highestOrder = 10;

private:
    juce::File base;
};

} // namespace zu::monitor
