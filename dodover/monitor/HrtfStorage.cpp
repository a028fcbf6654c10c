/*
 * Turns a set name, order and rate into file paths, lists the sets that have all their files and
 * reads one file back. Set files are reached through fileFor(), which answers a bad name or an
 * empty base with juce::File(); isCompleteSet() and read() turn that into false or nothing. Only
 * the base folder is kept as state, so each listing or read looks at the disk anew.
 */
#include "monitor/HrtfStorage.h"
#include "monitor/MonitorResources.h"
#include "monitor/SupportedRates.h"

#include "zu/Acn.h"
#include "zu/RegularFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace zu::monitor
{

juce::File HrtfStorage::userBaseFolder()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
}

HrtfStorage::HrtfStorage(juce::File baseFolder) : base(std::move(baseFolder)) {}

// The limit counts UTF-8 bytes, not characters: 121 two-byte letters make 242 bytes, one over the
// limit of 241, and are refused.
bool HrtfStorage::isValidSetName(const juce::String& name)
{
    // Both separators: a saved state may come from another platform. The
    // longest file name of a set must fit the file system's 255 bytes.
    return name.isNotEmpty() && name != "." && name != ".." && !name.containsAnyOf("/\\") &&
           name.getNumBytesAsUTF8() <= (std::size_t)maximumSetNameBytes;
}

juce::String HrtfStorage::setNameOfSofaFile(const juce::String& sofaPath)
{
    // The folders are cut off first, so that a dot in one of them is not taken for the
    // extension's. A file called just ".sofa" leaves an empty name, which is not valid.
    const auto fileName = sofaPath.fromLastOccurrenceOf(juce::File::getSeparatorString(), false, false);
    const auto name =
        fileName.containsChar('.') ? fileName.upToLastOccurrenceOf(".", false, false) : fileName;
    return isValidSetName(name) ? name : juce::String();
}

juce::File HrtfStorage::setsFolder() const
{
    if (base.getFullPathName().isEmpty())
        return {};
    return base.getChildFile("Morvane").getChildFile("zqMonitor").getChildFile("HRTFs");
}

juce::File HrtfStorage::stagingFolder() const
{
    const auto sets = setsFolder();
    return sets == juce::File() ? juce::File() : sets.getSiblingFile("HRTFs-staging");
}

juce::String HrtfStorage::fileNameFor(const juce::String& setName, int order, int rate)
{
    // HrtfSetWriter names its files with this too, so a change here would make existing sets count
    // as missing.
    return setName + "_" + juce::String(order) + "_" + juce::String(rate) + ".wav";
}

juce::File HrtfStorage::fileFor(const juce::String& setName, int order, int rate) const
{
    const auto sets = setsFolder();
    if (sets == juce::File() || !isValidSetName(setName))
        return {};
    return sets.getChildFile(setName).getChildFile(fileNameFor(setName, order, rate));
}

bool HrtfStorage::isCompleteSet(const juce::String& setName) const
{
    // A bad name or an empty base gives no file for any order and rate, so one probe settles it.
    // The loops then test only that the files exist; read() may still refuse one.
    if (fileFor(setName, lowestOrder, supportedSampleRates[0]) == juce::File())
        return false;
    for (int rate : supportedSampleRates)
        for (int order = lowestOrder; order <= highestOrder; ++order)
            if (!isRegularFile(fileFor(setName, order, rate)))
                return false;
    return true;
}

juce::StringArray HrtfStorage::completeSetNames() const
{
    juce::StringArray names;
    const auto sets = setsFolder();
    if (sets == juce::File())
        return names;
    for (const auto& folder : sets.findChildFiles(juce::File::findDirectories, false))
        if (isCompleteSet(folder.getFileName()))
            names.add(folder.getFileName());
    names.sort(true);
    return names;
}

std::optional<juce::AudioBuffer<float>> HrtfStorage::read(const juce::String& setName, int order,
                                                          int rate) const
{
    const auto file = fileFor(setName, order, rate);
    if (file == juce::File() || !isRegularFile(file))
        return std::nullopt;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
        return std::nullopt;

    const auto channels = channelsForOrder(order);
    // Checked before the samples are read, so an excessive length in the header never reaches
    // readAllSamples(). Order 3, for example, needs 16 channels.
    if ((int)reader->numChannels != channels || reader->sampleRate != (double)rate ||
        reader->lengthInSamples <= 0 || reader->lengthInSamples > maximumFrames)
        return std::nullopt;

    auto samples = readAllSamples(*reader);
    if (samples.getNumChannels() != channels)
        return std::nullopt;
    return samples;
}

} // namespace zu::monitor
