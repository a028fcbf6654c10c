#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zu::host
{

/** What a module must show a host. */
struct Expectations
{
    juce::String name;
    juce::Array<int> inputBusChannels{16, 16, 16, 16};
    juce::Array<int> outputBusChannels{16, 16, 16, 16};
    juce::String inputBusName = "7th Order input";
    juce::String outputBusName = "7th Order output";
    int latencySamples = 0;
    int minimumParameters = 1;
    juce::String version;  // not checked when empty
    juce::String category; // not checked when empty
    bool openEditor = true;
    bool proposeWideLayouts = true;
    double sampleRate = 48000.0;
    int maximumBlockSize = 512;
};

/** Counts and prints the outcome of each check. */
class Report
{
public:
    bool check(bool passed, const juce::String& what, const juce::String& detail = {});
    int failures() const noexcept { return failed; }

private:
    int failed = 0;
};

void checkDescription(const juce::PluginDescription&, const Expectations&, Report&);
void checkIdentity(juce::AudioPluginInstance&, const Expectations&, Report&);
void checkBuses(juce::AudioPluginInstance&, const Expectations&, Report&);
void checkStateRoundTrip(juce::AudioPluginInstance&, Report&);
void checkForeignStateIgnored(juce::AudioPluginInstance&, Report&);
void checkProcessing(juce::AudioPluginInstance&, const Expectations&, Report&);
void checkWideLayoutsRefused(juce::AudioPluginInstance&, const Expectations&, Report&);
void checkEditor(juce::AudioPluginInstance&, Report&);

} // namespace zu::host
