/*
 * Goes beneath JUCE's plug-in wrapper to negotiate bus layouts with the VST3 component itself. An
 * extensions visitor yields the component, and queryInterface its audio processor. The current
 * arrangements are read, edited at bus 0, proposed, then proposed again unedited; only the first
 * answer is returned.
 */
#include "RawArrangements.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <vector>

namespace zu::host
{

using namespace Steinberg;

std::uint64_t lowestSpeakerBits(int n)
{
    // Shifting a 64-bit value by 64 is undefined, hence the separate all-ones case. For n = 3, 8 -
    // 1 = 7 sets bits 0 to 2; n must not be negative.
    return n >= 64 ? ~std::uint64_t(0) : ((std::uint64_t(1) << n) - 1);
}

bool offerBusZeroArrangement(juce::AudioPluginInstance& plugin, std::uint64_t arrangement, bool outputToo)
{
    struct ComponentFinder final : juce::ExtensionsVisitor
    {
        void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
        Vst::IComponent* component = nullptr;
    } finder;
    plugin.getExtensions(finder);
    auto* component = finder.component;
    if (component == nullptr)
        return false;

    // queryInterface adds a reference, which the release() at the end balances; the component
    // pointer is only borrowed.
    Vst::IAudioProcessor* processor = nullptr;
    if (component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor)) !=
            kResultOk ||
        processor == nullptr)
        return false;

    auto current = [&](Vst::BusDirection direction)
    {
        std::vector<Vst::SpeakerArrangement> arrangements(
            (size_t)component->getBusCount(Vst::kAudio, direction), Vst::SpeakerArrangement{});
        for (size_t bus = 0; bus < arrangements.size(); ++bus)
            processor->getBusArrangement(direction, (int32)bus, arrangements[bus]);
        return arrangements;
    };

    const auto originalInputs = current(Vst::kInput);
    const auto originalOutputs = current(Vst::kOutput);
    auto inputs = originalInputs;
    auto outputs = originalOutputs;
    if (!inputs.empty())
        inputs[0] = (Vst::SpeakerArrangement)arrangement;
    if (outputToo && !outputs.empty())
        outputs[0] = (Vst::SpeakerArrangement)arrangement;

    const bool accepted = processor->setBusArrangements(inputs.data(), (int32)inputs.size(), outputs.data(),
                                                        (int32)outputs.size()) == kResultTrue;

    // Runs after a refusal too, since a module may adjust its buses while declining. Copies are
    // needed because the call takes non-const pointers.
    auto restoredInputs = originalInputs;
    auto restoredOutputs = originalOutputs;
    processor->setBusArrangements(restoredInputs.data(), (int32)restoredInputs.size(), restoredOutputs.data(),
                                  (int32)restoredOutputs.size());
    processor->release();
    return accepted;
}

} // namespace zu::host
