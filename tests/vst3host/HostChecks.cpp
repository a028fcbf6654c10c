/*
 * Puts a hosted plug-in through what a host may do to it: reading its description and buses,
 * saving and restoring state, processing, proposing layouts, opening the editor and sending bad
 * values. The public checks pass their verdicts to Report, which prints them and counts the
 * failures. They change the instance they are given, so several take a snapshot with
 * parameterValues and end with restoreParameterValues. Audio runs between prepareToPlay and
 * releaseResources, after any change of layout. The probes of single channels return a text that
 * is empty on success and otherwise names the first problem.
 */
#include "HostChecks.h"
#include "RawArrangements.h"
#include "zu/Acn.h"

#include <cmath>
#include <complex>
#include <iostream>
#include <limits>
#include <random>

namespace zu::host
{

// Normalised values in the order of getParameters(). The index is the only link back to a
// parameter, so a snapshot fits only a plug-in with the same parameter list.
juce::Array<float> parameterValues(juce::AudioPluginInstance& plugin)
{
    juce::Array<float> values;
    for (auto* parameter : plugin.getParameters())
        values.add(parameter->getValue());
    return values;
}

// A bypassed plug-in would hand its input through and pass many audio checks without doing its
// work. One without a bypass parameter is left as it is.
void processUnbypassed(juce::AudioPluginInstance& plugin)
{
    if (auto* bypass = plugin.getBypassParameter())
        bypass->setValueNotifyingHost(0.0f);
}

namespace
{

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
    // toBase64Encoding writes JUCE's own form, with the byte count in front, which
    // MemoryBlock::fromBase64Encoding reads back; it is not standard Base64.
    state.createNewChildElement("IComponent")->addTextElement(componentState.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(state, block);
    return block;
}

// The tolerance is on the normalised scale, so it allows a ten-thousandth of a parameter's range
// for rounding on the way through text or steps. `detail` is written only when the answer is
// false, and names the first difference.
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

// Draws on the caller's generator, so successive calls get different noise that is still
// repeatable from the seed. `allFinite` is only ever lowered: the caller must start it at true,
// and may share it between calls.
void processNoise(juce::AudioPluginInstance& plugin, int blockSize, int numBlocks, std::mt19937& rng,
                  bool& allFinite)
{
    // processBlock works in place, so the buffer needs the wider side: 64 inputs and 2 outputs
    // take 64 channels.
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

// Hands `passed` back, so a caller can stop where its next steps depend on this result. The detail
// is printed for failures only.
bool Report::check(bool passed, const juce::String& what, const juce::String& detail)
{
    std::cout << (passed ? "PASS " : "FAIL ") << what;
    if (!passed && detail.isNotEmpty())
        std::cout << ": " << detail;
    // endl flushes, so the verdicts so far are already out if the plug-in brings the process down
    // in a later step.
    std::cout << std::endl;
    if (!passed)
        ++failed;
    return passed;
}

void checkDescription(const juce::PluginDescription& description, const Expectations& expected,
                      Report& report)
{
    // An expectation left empty is not checked and prints no line.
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
    report.check(plugin.getTailLengthSeconds() == 0.0, "no tail",
                 juce::String(plugin.getTailLengthSeconds()));
    // A lower bound, so a plug-in may gain parameters without failing here.
    report.check(plugin.getParameters().size() >= expected.minimumParameters, "parameters present",
                 juce::String(plugin.getParameters().size()));
}

void checkBuses(juce::AudioPluginInstance& plugin, const Expectations& expected, Report& report)
{
    const auto inputs = busChannels(plugin, true);
    const auto outputs = busChannels(plugin, false);
    // Whole arrays are compared, so the number of buses, their order and the width of each must
    // all match.
    report.check(inputs == expected.inputBusChannels, "input buses", describe(inputs));
    report.check(outputs == expected.outputBusChannels, "output buses", describe(outputs));

    // All buses of one direction are expected to share one name. The names are gathered as the
    // loops go, so a failure shows the full list and not just the one that differs.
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
    // The range stays clear of both ends, where a continuous parameter's default may well lie and
    // a restore would prove nothing.
    std::uniform_real_distribution<float> unit(0.05f, 0.95f);

    // Stepped parameters (switches) get values on their steps, as hosts send them.
    for (auto* parameter : parameters)
    {
        auto value = unit(rng);
        const int steps = parameter->getNumSteps();
        // With 5 steps, 0.6 becomes 2.4, rounds to 2 and is sent as 2 / 4 = 0.5. Asking for more
        // than one step keeps the divisor from being zero.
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
    // One snapshot serves all three cases, so a value moved by an earlier block also fails the
    // later ones.
    const auto before = parameterValues(plugin);

    // Well-formed XML with parameter children, so that the root name is what marks it as not the
    // plug-in's own.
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
    // copyXmlToBinary starts with a four-byte marker and a four-byte length. Eight bytes therefore
    // keep a valid header that announces text which does not follow.
    juce::MemoryBlock truncated(foreignBlock.getData(), 8);

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };
    for (const auto& c : {Case{"foreign state ignored", foreignBlock}, Case{"damaged state ignored", damaged},
                          Case{"truncated state ignored", truncated}})
    {
        // With the host-side wrapping intact, the host code unpacks the block and the plug-in
        // itself meets the bad bytes. Unwrapped, they would be put to the host side instead.
        const auto wrapped = wrapComponentState(c.block);
        plugin.setStateInformation(wrapped.getData(), (int)wrapped.getSize());
        juce::String detail;
        report.check(sameValues(before, parameterValues(plugin), detail), c.name, detail);
    }
}

void checkProcessing(juce::AudioPluginInstance& plugin, const Expectations& expected, Report& report)
{
    processUnbypassed(plugin);
    // Prepared once for the maximum and then driven with shorter blocks, as hosts may do. The
    // plug-in is not reset between sizes, so what it keeps from one size carries into the next.
    plugin.prepareToPlay(expected.sampleRate, expected.maximumBlockSize);
    std::mt19937 rng(3);

    for (int blockSize : {1, 7, 64, 512})
    {
        // A block longer than the announced maximum would break the host's side of the agreement.
        if (blockSize > expected.maximumBlockSize)
            continue;
        bool finite = true;
        // Tiny blocks get more rounds to add up to some audio: 64 blocks of 7 are 448 samples, 8
        // blocks of 64 are 512.
        processNoise(plugin, blockSize, blockSize < 64 ? 64 : 8, rng, finite);
        report.check(finite, "noise in blocks of " + juce::String(blockSize) + " stays finite");
    }
    plugin.releaseResources();
}

// Sets each named parameter from its value text, as a host's generic editor
// would. Returns the names it could not find.
juce::StringArray applyParameterTexts(juce::AudioPluginInstance& plugin, const juce::StringPairArray& texts)
{
    juce::StringArray missing;
    for (const auto& name : texts.getAllKeys())
    {
        auto* parameter = [&]() -> juce::AudioProcessorParameter*
        {
            // The first parameter of that name wins. The 256 is the length limit for the returned
            // name, generous so that a long one is not cut before the comparison.
            for (auto* p : plugin.getParameters())
                if (p->getName(256) == name)
                    return p;
            return nullptr;
        }();
        // An unknown name does not stop the rest from being applied; the caller decides what a
        // missing one means.
        if (parameter == nullptr)
            missing.add(name);
        else
            parameter->setValueNotifyingHost(parameter->getValueForText(texts[name]));
    }
    return missing;
}

// Goes through the notifying setter, so listeners follow the values back. If the lists differ in
// length, the parameters beyond the shorter one stay untouched.
void restoreParameterValues(juce::AudioPluginInstance& plugin, const juce::Array<float>& values)
{
    auto& parameters = plugin.getParameters();
    for (int i = 0; i < parameters.size() && i < values.size(); ++i)
        parameters[i]->setValueNotifyingHost(values[i]);
}

namespace
{

// Runs `input` through the plug-in in blocks; the result has the plug-in's
// output channels.
juce::AudioBuffer<float> runThrough(juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                    int blockSize)
{
    const int outputs = plugin.getTotalNumOutputChannels();
    // Wide enough for both directions, since input and output share the block.
    const int width = juce::jmax(input.getNumChannels(), outputs);
    juce::AudioBuffer<float> block(width, blockSize);
    juce::AudioBuffer<float> output(outputs, input.getNumSamples());
    juce::MidiBuffer midi;

    // Only whole blocks run, and output samples past the last one are never written, so the input
    // length must be a multiple of blockSize. Both callers meet this: 16384 samples in blocks of
    // 256 make 64 rounds.
    for (int start = 0; start + blockSize <= input.getNumSamples(); start += blockSize)
    {
        // The block still holds the previous round's output. Where there are more outputs than
        // inputs, the extra channels would feed it back in.
        block.clear();
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            block.copyFrom(ch, 0, input, ch, start, blockSize);
        plugin.processBlock(block, midi);
        for (int ch = 0; ch < outputs; ++ch)
            output.copyFrom(ch, start, block, ch, 0, blockSize);
    }
    return output;
}

// Compares gainA * a with gainB * b sample by sample, so two channels that should differ only in
// scale can be matched without a scaled copy. Samples before `start` are ignored; `b` must be at
// least as long as `a`.
float largestDifference(const juce::AudioBuffer<float>& a, int channelA, float gainA,
                        const juce::AudioBuffer<float>& b, int channelB, float gainB, int start)
{
    float largest = 0.0f;
    for (int i = start; i < a.getNumSamples(); ++i)
        largest = juce::jmax(largest,
                             std::abs(gainA * a.getSample(channelA, i) - gainB * b.getSample(channelB, i)));
    return largest;
}

// Identity: channel k carries its own noise and must come back unchanged.
// Common filter: channel k carries one noise scaled by g_k, so a channel
// that went elsewhere shows as the wrong scale.
juce::String checkAmbisonicChannels(juce::AudioPluginInstance& plugin, ChannelProbe probe, int blockSize)
{
    const int inputs = plugin.getTotalNumInputChannels();
    if (plugin.getTotalNumOutputChannels() != inputs)
        return "the output has " + juce::String(plugin.getTotalNumOutputChannels()) + " channels";

    // The first half gives filters and smoothed parameters time to settle. With blocks of 256,
    // that is 16384 samples, compared from 8192 on.
    const int length = 64 * blockSize;
    const int compareFrom = length / 2;
    // Signs alternate and sizes fall from 1 to just above a half, so no two channels share a gain
    // and none comes near silence. With 64 inputs, channel 1 gets -0.992 and channel 63 gets
    // -0.508.
    const auto scale = [inputs](int k)
    { return (k % 2 == 0 ? 1.0f : -1.0f) * (1.0f - (float)k / (2.0f * inputs)); };

    std::mt19937 rng(17);
    std::uniform_real_distribution<float> noise(-0.25f, 0.25f);
    juce::AudioBuffer<float> input(inputs, length);
    // For the common filter only channel 0 gets noise here. The zeros written to the others
    // matter, because addFrom below adds to what is there.
    for (int k = 0; k < inputs; ++k)
        for (int i = 0; i < length; ++i)
            input.setSample(k, i, probe == ChannelProbe::identity || k == 0 ? noise(rng) : 0.0f);
    if (probe == ChannelProbe::commonFilter)
        for (int k = 1; k < inputs; ++k)
            input.addFrom(k, 0, input, 0, 0, length, scale(k));

    const auto output = runThrough(plugin, input, blockSize);
    // The settled peak of channel 0 is the yardstick for the tolerance below. Silence must be
    // turned away first: with every output at zero, the common-filter comparison would hold for
    // any gains.
    const float reference = output.getMagnitude(0, compareFrom, length - compareFrom);
    if (reference < 1.0e-3f)
        return "channel 0 comes out silent";

    for (int k = 0; k < inputs; ++k)
    {
        // The common filter is tested crosswise, output k times scale(0) against output 0 times
        // scale(k), which avoids dividing by small samples. With 64 inputs, channel 3 must come
        // out as -0.977 times channel 0. This needs the plug-in to treat all channels with the
        // same linear filter.
        const float error = probe == ChannelProbe::identity
                                ? largestDifference(output, k, 1.0f, input, k, 1.0f, compareFrom)
                                : largestDifference(output, k, scale(0), output, 0, scale(k), compareFrom);
        if (!(error <= 1.0e-4f * reference))
            return "channel " + juce::String(k) + " differs by " + juce::String(error);
    }
    return {};
}

// A binaural decoder mixes every channel into both ears: channel k carries a
// sine of its own frequency, whole periods of the analysis window, so each
// ear's spectrum at that frequency holds channel k alone. It must sound, and
// the right ear must be the left with the sign of the channel's degree.
juce::String checkBinauralChannels(juce::AudioPluginInstance& plugin, double sampleRate, int blockSize)
{
    const int inputs = plugin.getTotalNumInputChannels();
    if (plugin.getTotalNumOutputChannels() != 2)
        return "the output is not stereo";

    constexpr int window = 8192;
    // One window for the decoder to settle and one to analyse.
    const int length = 2 * window;
    // Periods per window for channel k. With 64 channels they run from 160 to 1420, which at 48
    // kHz is 937.5 Hz to about 8320 Hz. All are whole numbers, 20 apart, so the sines do not leak
    // into each other's bins.
    const auto bin = [](int k) { return 160 + 20 * k; };

    juce::AudioBuffer<float> input(inputs, length);
    for (int k = 0; k < inputs; ++k)
        for (int i = 0; i < length; ++i)
            input.setSample(
                k, i, 0.05f * (float)std::sin(juce::MathConstants<double>::twoPi * bin(k) * i / window));

    const auto output = runThrough(plugin, input, blockSize);
    // One bin of a discrete Fourier transform over the last window. The factor 2 / window turns
    // the sum into the sine's amplitude, so an input of 0.05 passed at unity gain gives a
    // magnitude of 0.05.
    const auto spectrum = [&](int ear, int k)
    {
        std::complex<double> sum;
        for (int i = length - window; i < length; ++i)
            sum += (double)output.getSample(ear, i) *
                   std::polar(1.0, -juce::MathConstants<double>::twoPi * bin(k) * i / window);
        return sum * (2.0 / window);
    };

    for (int k = 0; k < inputs; ++k)
    {
        const double sign = zu::leftRightSign(k);
        const auto left = spectrum(0, k);
        const auto right = spectrum(1, k);
        // Tested before the sign rule, whose tolerance is relative to the left ear and means
        // nothing when that is near zero. The floor lies about 94 dB below the 0.05 that went in.
        if (std::abs(left) < 1.0e-6)
            return "channel " + juce::String(k) + " is not heard at " +
                   juce::String(bin(k) * sampleRate / window, 0) + " Hz";
        // The difference is taken between complex values, so level and phase both count: the ears
        // may differ by a thousandth of the left's magnitude.
        if (std::abs(right - sign * left) > 1.0e-3 * std::abs(left))
            return "channel " + juce::String(k) + ": the right ear breaks the sign rule";
    }
    return {};
}

} // namespace

void checkChannelsKeepTheirIndex(juce::AudioPluginInstance& plugin, const Expectations& expected,
                                 Report& report)
{
    const auto before = parameterValues(plugin);
    // The order matters: defaults first, so earlier checks leave no trace, then bypass off, then
    // the pass-through texts on top. Defaults set last would undo the texts.
    for (auto* parameter : plugin.getParameters())
        parameter->setValueNotifyingHost(parameter->getDefaultValue());
    processUnbypassed(plugin);
    const auto missing = applyParameterTexts(plugin, expected.passThrough);
    // Without all of its pass-through settings the plug-in may colour the signal, and the probe's
    // verdict would say nothing about channel order.
    if (!report.check(missing.isEmpty(), "pass-through parameters found", missing.joinIntoString(", ")))
        return;

    constexpr int blockSize = 256;
    plugin.prepareToPlay(expected.sampleRate, blockSize);
    const auto problem = expected.probe == ChannelProbe::binauralSigns
                             ? checkBinauralChannels(plugin, expected.sampleRate, blockSize)
                             : checkAmbisonicChannels(plugin, expected.probe, blockSize);
    // The values go back before the verdict is reported, so a failed probe leaves the parameters
    // as they were found too.
    plugin.releaseResources();
    restoreParameterValues(plugin, before);

    report.check(problem.isEmpty(),
                 "all " + juce::String(plugin.getTotalNumInputChannels()) +
                     " channels arrive at their own index",
                 problem);
}

void checkLayoutProposals(juce::AudioPluginInstance& plugin, const Expectations& expected, Report& report)
{
    using Set = juce::AudioChannelSet;
    const auto original = plugin.getBusesLayout();

    // A decoder (stereo out) is offered sets on its input and keeps its
    // output; the others take the same set both ways.
    const bool decoder = original.getChannelSet(false, 0) == Set::stereo();

    struct Proposal
    {
        juce::String name;
        Set input, output;
        bool accepted;
    };
    std::vector<Proposal> proposals;
    // A decoder's output stays stereo whatever its input is offered.
    const auto out = [decoder](const Set& set) { return decoder ? Set::stereo() : set; };
    for (int order = 1; order <= 7; ++order)
        proposals.push_back({"ambisonic order " + juce::String(order), Set::ambisonic(order),
                             out(Set::ambisonic(order)), true});
    // As many channels as third-order ambisonics, yet to be refused: the kind of set has to
    // decide, not the count.
    proposals.push_back(
        {"16 discrete channels", Set::discreteChannels(16), out(Set::discreteChannels(16)), false});
    proposals.push_back({"stereo", Set::stereo(), Set::stereo(), false});
    // 36 channels in and 25 out. Each set is accepted on its own in the loop above for plug-ins
    // that take the same set both ways, so there it is the pairing that must be refused.
    proposals.push_back({"mismatched input and output", Set::ambisonic(5), Set::ambisonic(4), false});

    std::mt19937 rng(5);
    for (const auto& proposal : proposals)
    {
        auto layout = original;
        layout.inputBuses.set(0, proposal.input);
        layout.outputBuses.set(0, proposal.output);

        const bool accepted = plugin.setBusesLayout(layout);
        const auto now = plugin.getBusesLayout();
        bool finite = true;
        // Only an accepted layout is processed. Preparing comes after the change, so that the
        // plug-in can size itself for the new channel count.
        if (accepted)
        {
            plugin.prepareToPlay(expected.sampleRate, expected.maximumBlockSize);
            processNoise(plugin, expected.maximumBlockSize, 2, rng, finite);
            plugin.releaseResources();
        }
        // The plug-in's answer is not enough on its own: the layout read back must be the proposed
        // one after a yes and the original after a no, so a half-applied change fails.
        report.check(accepted == proposal.accepted && now == (accepted ? layout : original) && finite,
                     proposal.name + (proposal.accepted ? " accepted" : " refused"),
                     accepted ? "accepted" : "refused");
        // Each proposal starts from the original layout; the comparison after a refusal relies on
        // it.
        plugin.setBusesLayout(original);
    }
    report.check(plugin.getBusesLayout() == original, "default layout restored");

    // Bit masks, the way hosts that are not JUCE offer them: the lowest 36,
    // 49 and 64 bits are VST3's 5th, 6th and 7th-order ambisonic
    // arrangements; 16 and 25 bits are named speakers. VST3 has no other
    // 64-channel arrangement, so 64 bits is also how a host offers 64
    // discrete channels (a 64-channel track in Ardour).
    for (const auto& [channels, accept] :
         std::vector<std::pair<int, bool>>{{16, false}, {25, false}, {36, true}, {49, true}, {64, true}})
        report.check(offerBusZeroArrangement(plugin, lowestSpeakerBits(channels), !decoder) == accept &&
                         plugin.getBusesLayout() == original,
                     juce::String(channels) + " speaker bits on bus 0 " + (accept ? "accepted" : "refused"));

    // Prepared afresh in the original layout, to show that the changes back and forth have not
    // upset the processing.
    plugin.prepareToPlay(expected.sampleRate, expected.maximumBlockSize);
    bool finite = true;
    processNoise(plugin, expected.maximumBlockSize, 4, rng, finite);
    plugin.releaseResources();
    report.check(finite, "processing after layout proposals");
}

void checkEditor(juce::AudioPluginInstance& plugin, const Expectations& expected, Report& report)
{
    // Repeated, because some faults show only when an editor is opened again after one was closed.
    for (int round = 0; round < 3; ++round)
    {
        // createEditorIfNeeded returns the editor already open if there is one, so each round must
        // delete its own for the next to get a new one.
        std::unique_ptr<juce::AudioProcessorEditor> editor(plugin.createEditorIfNeeded());
        if (!report.check(editor != nullptr, "editor created (round " + juce::String(round + 1) + ")"))
            return;

        // An empty expected size asks only for a width and height above zero. The origin is
        // dropped because only the size counts.
        report.check(editor->getWidth() > 0 && editor->getHeight() > 0 &&
                         (expected.editorSize.isEmpty() ||
                          editor->getBounds().withZeroOrigin() == expected.editorSize),
                     "editor has its size",
                     juce::String(editor->getWidth()) + "x" + juce::String(editor->getHeight()));

        {
            // The window does not own the editor. It lets go of it and is destroyed at the end of
            // this scope, before the editor is deleted.
            juce::DocumentWindow window(plugin.getName(), juce::Colours::black, 0, true);
            window.setUsingNativeTitleBar(true);
            window.setContentNonOwned(editor.get(), true);
            window.setVisible(true);
            // Lets painting, timers and queued messages run while the editor is on screen.
            juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
            window.clearContentComponent();
        }
        editor.reset();
        // Handles what the closed editor left in the message queue while the plug-in is still
        // there.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    }
    report.check(plugin.getActiveEditor() == nullptr, "editor closed");
}

// A host's generic editor hands the plug-in what the user typed, and
// automation may carry NaN: each parameter must stay where it was, and the
// audio finite. What the plug-in holds is read back as a host reads it, from
// its saved state. The wrapper's own bypass parameter is the framework's.
void checkNonFiniteValuesRefused(juce::AudioPluginInstance& plugin, const Expectations& expected,
                                 Report& report)
{
    processUnbypassed(plugin);
    const auto before = parameterValues(plugin);
    const auto* bypass = plugin.getBypassParameter();

    juce::String moved;
    for (auto* parameter : plugin.getParameters())
    {
        if (parameter == bypass)
            continue;
        // The last text is a number in form but beyond the range of float and double, so a plain
        // conversion overflows to infinity.
        for (const auto* text : {"nan", "inf", "", "1e999"})
        {
            const float value = parameter->getValueForText(text);
            // Written as a negation because comparisons with NaN are false: a NaN value fails the
            // <= and so counts as moved. Only the first case is kept for the report.
            if (!(std::abs(value - parameter->getValue()) <= 1.0e-6f) && moved.isEmpty())
                moved = parameter->getName(64) + " takes \"" + text + "\" as " + juce::String(value);
            parameter->setValueNotifyingHost(value);
        }
    }
    report.check(moved.isEmpty(), "texts that are no finite number leave every parameter where it is", moved);

    plugin.prepareToPlay(expected.sampleRate, expected.maximumBlockSize);
    // Sent between preparing and the noise, so the blocks below are the ones that meet the NaNs.
    for (auto* parameter : plugin.getParameters())
        if (parameter != bypass)
            parameter->setValueNotifyingHost(std::numeric_limits<float>::quiet_NaN());
    std::mt19937 rng(13);
    bool finite = true;
    processNoise(plugin, expected.maximumBlockSize, 8, rng, finite);
    plugin.releaseResources();
    report.check(finite, "noise stays finite after NaN parameter values");

    juce::MemoryBlock state;
    plugin.getStateInformation(state);
    // Loading the plug-in's own state back refreshes the values on the host side, which could
    // otherwise just echo the NaN sent above.
    plugin.setStateInformation(state.getData(), (int)state.getSize());
    const auto after = parameterValues(plugin);
    juce::String changed;
    // The negation makes NaN count as a change here too, and the loop ends at the first parameter
    // that differs.
    for (int i = 0; i < before.size() && i < after.size() && changed.isEmpty(); ++i)
        if (!(std::abs(after[i] - before[i]) <= 1.0e-4f))
            changed = plugin.getParameters()[i]->getName(64) + ": " + juce::String(before[i]) + " became " +
                      juce::String(after[i]);
    report.check(changed.isEmpty(), "NaN parameter values leave every parameter where it was", changed);
    restoreParameterValues(plugin, before);
}

} // namespace zu::host
