// zu_vst3_host <bundle.vst3> --name <plug-in name> [options]
//
// Loads one VST3 module through JUCE's hosting code and runs the checks a
// host relies on. Prints one line per check; the exit code is the number of
// failed checks (or 100 when the module cannot be loaded).
//
// Options:
//   --inputs 64              channels of each input bus
//   --outputs 64             channels of each output bus
//   --input-name <text>      name of every input bus
//   --output-name <text>     name of every output bus
//   --latency <samples>      reported latency
//   --min-parameters <n>     fewest parameters the host must see
//   --version <x.y.z>        version the module describes
//   --category <A|B|...>     VST3 sub-categories the module describes
//   --sample-rate <Hz>       rate the module is prepared at (48000); modules
//                            whose memory grows with the rate test at a low one
//   --editor-size <WxH>      size the editor opens at
//   --no-editor              skip opening the editor (needs an X display)
//   --no-layout-proposals    skip proposing bus layouts
//   --pass-through <n=t,...> parameters (by name, value text) under which
//                            every channel comes out as it went in
//   --heap-setting <n=t,...> a setting in which process must make no heap
//                            call, beside the defaults (may be repeated)
//   --common-filter          instead, every channel goes through one filter
//   --binaural               instead, a binaural decoder (stereo output)

#include "HostChecks.h"

#include <iostream>

namespace
{

juce::StringPairArray parseParameterTexts(const juce::String& text)
{
    juce::StringPairArray texts;
    for (const auto& pair : juce::StringArray::fromTokens(text, ";,", ""))
        if (pair.contains("="))
            texts.set(pair.upToFirstOccurrenceOf("=", false, false).trim(),
                      pair.fromFirstOccurrenceOf("=", false, false).trim());
    return texts;
}

juce::Array<int> parseChannels(const juce::String& text)
{
    juce::Array<int> channels;
    for (const auto& part : juce::StringArray::fromTokens(text, ",", ""))
        if (part.isNotEmpty())
            channels.add(part.getIntValue());
    return channels;
}

bool parseArguments(const juce::StringArray& args, juce::String& bundle, zu::host::Expectations& expected)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto next = [&]() { return i + 1 < args.size() ? args[++i] : juce::String(); };

        if (arg == "--name")
            expected.name = next();
        else if (arg == "--inputs")
            expected.inputBusChannels = parseChannels(next());
        else if (arg == "--outputs")
            expected.outputBusChannels = parseChannels(next());
        else if (arg == "--input-name")
            expected.inputBusName = next();
        else if (arg == "--output-name")
            expected.outputBusName = next();
        else if (arg == "--latency")
            expected.latencySamples = next().getIntValue();
        else if (arg == "--min-parameters")
            expected.minimumParameters = next().getIntValue();
        else if (arg == "--version")
            expected.version = next();
        else if (arg == "--category")
            expected.category = next();
        else if (arg == "--sample-rate")
            expected.sampleRate = next().getDoubleValue();
        else if (arg == "--editor-size")
        {
            const auto size = juce::StringArray::fromTokens(next(), "x", "");
            expected.editorSize = {size[0].getIntValue(), size[1].getIntValue()};
        }
        else if (arg == "--no-editor")
            expected.openEditor = false;
        else if (arg == "--no-layout-proposals")
            expected.proposeLayouts = false;
        else if (arg == "--pass-through")
            expected.passThrough = parseParameterTexts(next());
        else if (arg == "--heap-setting")
            expected.heapCallSettings.add(parseParameterTexts(next()));
        else if (arg == "--common-filter")
            expected.probe = zu::host::ChannelProbe::commonFilter;
        else if (arg == "--binaural")
            expected.probe = zu::host::ChannelProbe::binauralSigns;
        else if (bundle.isEmpty() && !arg.startsWith("--"))
            bundle = arg;
        else
        {
            std::cerr << "unknown argument: " << arg << std::endl;
            return false;
        }
    }
    return bundle.isNotEmpty() && expected.name.isNotEmpty() && expected.sampleRate > 0.0;
}

int runChecks(const juce::StringArray& args)
{
    juce::String bundle;
    zu::host::Expectations expected;
    if (!parseArguments(args, bundle, expected))
    {
        std::cerr << "usage: zu_vst3_host <bundle.vst3> --name <plug-in name> [options]" << std::endl;
        return 100;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(
        types, juce::File::getCurrentWorkingDirectory().getChildFile(bundle).getFullPathName());

    if (types.size() != 1)
    {
        std::cout << "FAIL module offers " << types.size() << " plug-ins, expected 1" << std::endl;
        return 100;
    }

    juce::String error;
    auto plugin = format.createInstanceFromDescription(*types[0], expected.sampleRate,
                                                       expected.maximumBlockSize, error);
    if (plugin == nullptr)
    {
        std::cout << "FAIL module could not be instantiated: " << error << std::endl;
        return 100;
    }

    zu::host::Report report;
    zu::host::checkDescription(*types[0], expected, report);
    zu::host::checkIdentity(*plugin, expected, report);
    zu::host::checkBuses(*plugin, expected, report);
    zu::host::checkStateRoundTrip(*plugin, report);
    zu::host::checkForeignStateIgnored(*plugin, report);
    zu::host::checkProcessing(*plugin, expected, report);
    zu::host::checkNonFiniteValuesRefused(*plugin, expected, report);
    zu::host::checkChannelsKeepTheirIndex(*plugin, expected, report);
    zu::host::checkNoHeapCallsInProcess(*plugin, expected, report);
    if (expected.proposeLayouts)
        zu::host::checkLayoutProposals(*plugin, expected, report);
    if (expected.openEditor)
        zu::host::checkEditor(*plugin, expected, report);

    plugin.reset();
    std::cout << (report.failures() == 0 ? "all checks passed"
                                         : juce::String(report.failures()) + " checks failed")
              << std::endl;
    return juce::jmin(report.failures(), 99);
}

// An application rather than a bare main, as real hosts are: JUCE then sets
// up X11 threading and error handling for the editors.
class HostApplication final : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override { return "zu_vst3_host"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override
    {
        setApplicationReturnValue(runChecks(getCommandLineParameterArray()));
        quit();
    }

    void shutdown() override {}
    void anotherInstanceStarted(const juce::String&) override {}
    void systemRequestedQuit() override { quit(); }
    void suspended() override {}
    void resumed() override {}
    void unhandledException(const std::exception*, const juce::String&, int) override {}
};

} // namespace

START_JUCE_APPLICATION(HostApplication)
