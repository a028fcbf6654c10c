#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zu::host
{

/** How a module shows that every input channel reaches its own index:
    `identity`, the pass-through setting gives the input back; `commonFilter`,
    every channel goes through one and the same filter (a crossover that sums
    to an all-pass), so channel k is channel 0 scaled as the inputs were;
    `binauralSigns`, a decoder whose right ear is its left ear with the
    channels of negative degree negated. */
enum class ChannelProbe
{
    identity,
    commonFilter,
    binauralSigns
};

/** What a module must show a host. */
struct Expectations
{
    juce::String name;
    juce::Array<int> inputBusChannels{64};
    juce::Array<int> outputBusChannels{64};
    juce::String inputBusName = "7th Order input";
    juce::String outputBusName = "7th Order output";
    int latencySamples = 0;
    int minimumParameters = 1;
    juce::String version;  // not checked when empty
    juce::String category; // not checked when empty
    bool openEditor = true;
    juce::Rectangle<int> editorSize; // not checked when empty
    bool proposeLayouts = true;
    ChannelProbe probe = ChannelProbe::identity;
    juce::StringPairArray passThrough; // parameter name -> value text
    // Settings (parameter name -> value text) in which process is counted
    // for heap calls, beside the defaults.
    juce::Array<juce::StringPairArray> heapCallSettings;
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

/** Every parameter's normalised value, in the host's order. */
juce::Array<float> parameterValues(juce::AudioPluginInstance&);
void restoreParameterValues(juce::AudioPluginInstance&, const juce::Array<float>& values);

/** Sets each named parameter from its value text, as a host's generic
    editor would; returns the names it could not find. */
juce::StringArray applyParameterTexts(juce::AudioPluginInstance&, const juce::StringPairArray& texts);

/** The wrapper adds a bypass parameter of its own; the state checks leave it
    wherever their random values put it. */
void processUnbypassed(juce::AudioPluginInstance&);

void checkDescription(const juce::PluginDescription&, const Expectations&, Report&);
void checkIdentity(juce::AudioPluginInstance&, const Expectations&, Report&);
void checkBuses(juce::AudioPluginInstance&, const Expectations&, Report&);
void checkStateRoundTrip(juce::AudioPluginInstance&, Report&);
void checkForeignStateIgnored(juce::AudioPluginInstance&, Report&);
void checkProcessing(juce::AudioPluginInstance&, const Expectations&, Report&);
void checkNonFiniteValuesRefused(juce::AudioPluginInstance&, const Expectations&, Report&);
void checkChannelsKeepTheirIndex(juce::AudioPluginInstance&, const Expectations&, Report&);
void checkNoHeapCallsInProcess(juce::AudioPluginInstance&, const Expectations&, Report&);
void checkLayoutProposals(juce::AudioPluginInstance&, const Expectations&, Report&);
void checkEditor(juce::AudioPluginInstance&, const Expectations&, Report&);

} // namespace zu::host
