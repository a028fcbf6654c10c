#include "HostChecks.h"
#include "RawArrangements.h"

#include <cmath>
#include <iostream>
#include <random>

namespace zu::host
{
namespace
{

juce::Array<float> parameterValues(juce::AudioPluginInstance& plugin)
{
    juce::Array<float> values;
    for (auto* parameter : plugin.getParameters())
        values.add(parameter->getValue());
    return values;
}

juce::String describe(const juce::Array<int>& channels)
{
    juce::StringArray parts;
    for (auto n : channels)
        parts.add(juce::String(n));
    return "[" + parts.joinIntoString(",") + "]";
}

juce::Array<int> busChannels(juce::AudioPluginInstance& plugin, bool isInput)
{
    juce::Array<int> channels;
    for (int bus = 0; bus < plugin.getBusCount(isInput); ++bus)
        channels.add(plugin.getChannelCountOfBus(isInput, bus));
    return channels;
}

// The host-side wrapping of a component state, as JUCE's VST3 host writes it.
juce::MemoryBlock wrapComponentState(const juce::MemoryBlock& componentState)
{
    juce::XmlElement state("VST3PluginState");
    state.createNewChildElement("IComponent")->addTextElement(componentState.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(state, block);
    return block;
}

bool sameValues(const juce::Array<float>& a, const juce::Array<float>& b, juce::String& detail)
{
    if (a.size() != b.size())
    {
        detail = "parameter count changed";
        return false;
    }
    for (int i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > 1.0e-4f)
        {
            detail = "parameter " + juce::String(i) + ": " + juce::String(a[i]) + " != " + juce::String(b[i]);
            return false;
        }
    return true;
}

void processNoise(juce::AudioPluginInstance& plugin, int blockSize, int numBlocks, std::mt19937& rng,
                  bool& allFinite)
{
    const int channels = juce::jmax(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(channels, blockSize);
    juce::MidiBuffer midi;
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);

    for (int b = 0; b < numBlocks; ++b)
    {
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample(ch, i, noise(rng));

        plugin.processBlock(buffer, midi);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                if (!std::isfinite(buffer.getSample(ch, i)))
                    allFinite = false;
    }
}

} // namespace

bool Report::check(bool passed, const juce::String& what, const juce::String& detail)
{
    std::cout << (passed ? "PASS " : "FAIL ") << what;
    if (!passed && detail.isNotEmpty())
        std::cout << ": " << detail;
    std::cout << std::endl;
    if (!passed)
        ++failed;
    return passed;
}

void checkDescription(const juce::PluginDescription& description, const Expectations& expected, Report& report)
{
    if (expected.version.isNotEmpty())
        report.check(description.version == expected.version, "version", description.version);
    if (expected.category.isNotEmpty())
        report.check(description.category == expected.category, "category", description.category);
}

void checkIdentity(juce::AudioPluginInstance& plugin, const Expectations& expected, Report& report)
{
    report.check(plugin.getName() == expected.name, "name", plugin.getName());
    report.check(!plugin.acceptsMidi() && !plugin.producesMidi(), "no MIDI");
    report.check(plugin.getLatencySamples() == expected.latencySamples, "latency",
                 juce::String(plugin.getLatencySamples()));
    report.check(plugin.getTailLengthSeconds() == 0.0, "no tail", juce::String(plugin.getTailLengthSeconds()));
    report.check(plugin.getParameters().size() >= expected.minimumParameters, "parameters present",
                 juce::String(plugin.getParameters().size()));
}

void checkBuses(juce::AudioPluginInstance& plugin, const Expectations& expected, Report& report)
{
    const auto inputs = busChannels(plugin, true);
    const auto outputs = busChannels(plugin, false);
    report.check(inputs == expected.inputBusChannels, "input buses", describe(inputs));
    report.check(outputs == expected.outputBusChannels, "output buses", describe(outputs));

    bool namesMatch = true;
    juce::String names;
    for (int bus = 0; bus < plugin.getBusCount(true); ++bus)
    {
        names << plugin.getBus(true, bus)->getName() << ";";
        namesMatch = namesMatch && plugin.getBus(true, bus)->getName() == expected.inputBusName;
    }
    for (int bus = 0; bus < plugin.getBusCount(false); ++bus)
    {
        names << plugin.getBus(false, bus)->getName() << ";";
        namesMatch = namesMatch && plugin.getBus(false, bus)->getName() == expected.outputBusName;
    }
    report.check(namesMatch, "bus names", names);
}

void checkStateRoundTrip(juce::AudioPluginInstance& plugin, Report& report)
{
    auto& parameters = plugin.getParameters();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.05f, 0.95f);

    // Stepped parameters (switches) get values on their steps, as hosts send them.
    for (auto* parameter : parameters)
    {
        auto value = unit(rng);
        const int steps = parameter->getNumSteps();
        if ((parameter->isDiscrete() || parameter->isBoolean()) && steps > 1)
            value = std::round(value * (float)(steps - 1)) / (float)(steps - 1);
        parameter->setValueNotifyingHost(value);
    }

    juce::MemoryBlock state;
    plugin.getStateInformation(state);
    report.check(state.getSize() > 0, "state saved", juce::String((int)state.getSize()) + " bytes");

    // The plug-in snaps values to its parameters' steps, so the reference is
    // what comes back from the saved block, not what was chosen. If saving
    // or restoring did nothing, the second restore below would leave the
    // defaults.
    plugin.setStateInformation(state.getData(), (int)state.getSize());
    const auto saved = parameterValues(plugin);

    for (auto* parameter : parameters)
        parameter->setValueNotifyingHost(parameter->getDefaultValue());

    plugin.setStateInformation(state.getData(), (int)state.getSize());
    juce::String detail;
    report.check(sameValues(saved, parameterValues(plugin), detail), "state restored", detail);
}

void checkForeignStateIgnored(juce::AudioPluginInstance& plugin, Report& report)
{
    const auto before = parameterValues(plugin);

    juce::XmlElement foreign("zqNotThisPluginParams");
    for (int i = 0; i < plugin.getParameters().size(); ++i)
    {
        auto* child = foreign.createNewChildElement("PARAM");
        child->setAttribute("id", "p" + juce::String(i));
        child->setAttribute("value", 0.0);
    }
    juce::MemoryBlock foreignBlock;
    juce::AudioProcessor::copyXmlToBinary(foreign, foreignBlock);

    juce::MemoryBlock damaged;
    std::mt19937 rng(11);
    for (int i = 0; i < 300; ++i)
    {
        const auto byte = (char)(rng() & 0xff);
        damaged.append(&byte, 1);
    }
    juce::MemoryBlock truncated(foreignBlock.getData(), 8);

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };
    for (const auto& c : {Case{"foreign state ignored", foreignBlock}, Case{"damaged state ignored", damaged},
                          Case{"truncated state ignored", truncated}})
    {
        const auto wrapped = wrapComponentState(c.block);
        plugin.setStateInformation(wrapped.getData(), (int)wrapped.getSize());
        juce::String detail;
        report.check(sameValues(before, parameterValues(plugin), detail), c.name, detail);
    }
}

void checkProcessing(juce::AudioPluginInstance& plugin, const Expectations& expected, Report& report)
{
    plugin.prepareToPlay(expected.sampleRate, expected.maximumBlockSize);
    std::mt19937 rng(3);

    for (int blockSize : {1, 7, 64, 512})
    {
        if (blockSize > expected.maximumBlockSize)
            continue;
        bool finite = true;
        processNoise(plugin, blockSize, blockSize < 64 ? 64 : 8, rng, finite);
        report.check(finite, "noise in blocks of " + juce::String(blockSize) + " stays finite");
    }
    plugin.releaseResources();
}

void checkWideLayoutsRefused(juce::AudioPluginInstance& plugin, const Expectations& expected, Report& report)
{
    const auto original = plugin.getBusesLayout();

    struct Proposal
    {
        juce::String name;
        juce::AudioChannelSet set;
    };
    const std::vector<Proposal> proposals{
        {"ambisonic order 4", juce::AudioChannelSet::ambisonic(4)},
        {"ambisonic order 5", juce::AudioChannelSet::ambisonic(5)},
        {"49 discrete channels (order 6)", juce::AudioChannelSet::discreteChannels(49)},
        {"64 discrete channels (order 7)", juce::AudioChannelSet::discreteChannels(64)}};

    // A module whose output differs from its input (a decoder to stereo) is
    // offered the wide sets on its input only; the others on bus 0 both ways.
    const bool bothWays = original.getChannelSet(true, 0).size() == original.getChannelSet(false, 0).size();

    // Each set on bus 0, once beside the other buses and once alone (the
    // other buses of that side disabled), as hosts offer a single wide bus.
    for (const auto& proposal : proposals)
        for (bool alone : {false, true})
        {
            auto layout = original;
            for (auto* side : {&layout.inputBuses, &layout.outputBuses})
            {
                if (side == &layout.outputBuses && !bothWays)
                    continue;
                for (int bus = 0; bus < side->size(); ++bus)
                    side->set(bus, bus == 0 ? proposal.set : (alone ? juce::AudioChannelSet::disabled() : (*side)[bus]));
            }

            const bool accepted = plugin.setBusesLayout(layout);
            report.check(!accepted && plugin.getBusesLayout() == original,
                         proposal.name + (alone ? " alone" : "") + " on bus 0 refused");
        }

    // The same widths as a plain bit mask, the way other hosts offer them.
    for (int channels : {25, 36, 49, 64})
        report.check(!offerBusZeroArrangement(plugin, lowestSpeakerBits(channels), bothWays) &&
                         plugin.getBusesLayout() == original,
                     juce::String(channels) + " speakers on bus 0 refused");

    // Still works after the refusals.
    plugin.prepareToPlay(expected.sampleRate, expected.maximumBlockSize);
    std::mt19937 rng(5);
    bool finite = true;
    processNoise(plugin, expected.maximumBlockSize, 4, rng, finite);
    plugin.releaseResources();
    report.check(finite, "processing after refused layouts");
}

void checkEditor(juce::AudioPluginInstance& plugin, Report& report)
{
    for (int round = 0; round < 3; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(plugin.createEditorIfNeeded());
        if (!report.check(editor != nullptr, "editor created (round " + juce::String(round + 1) + ")"))
            return;

        report.check(editor->getWidth() > 0 && editor->getHeight() > 0, "editor has a size",
                     juce::String(editor->getWidth()) + "x" + juce::String(editor->getHeight()));

        {
            juce::DocumentWindow window(plugin.getName(), juce::Colours::black, 0, true);
            window.setUsingNativeTitleBar(true);
            window.setContentNonOwned(editor.get(), true);
            window.setVisible(true);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
            window.clearContentComponent();
        }
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    }
    report.check(plugin.getActiveEditor() == nullptr, "editor closed");
}

} // namespace zu::host
