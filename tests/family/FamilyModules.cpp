/*
 * Describes each processor under test by a name, a factory and an accessor to its parameter store.
 * Tests can then handle the entries alike through juce::AudioProcessor. The table is built on the
 * first call and shared afterwards, while a processor comes into being only when make is called.
 */
#include "FamilyModules.h"

#include "deesser/ZUdeesserAudioProcessor.h"
#include "delay/AmbiDelayAudioProcessor.h"
#include "dynamics/AmbiCompAudioProcessor.h"
#include "dynamics/AmbiExpandAudioProcessor.h"
#include "equaliser/ZuzoDeAudioProcessor.h"
#include "monitor/Rera2zozadeAudioProcessor.h"
#include "rotator/AmbiRotateAudioProcessor.h"
#include "rotator/tests/ScriptedHidApi.h"

namespace zu::testing
{
namespace
{

template <typename Processor>
FamilyModule module(const char* name, std::function<std::unique_ptr<juce::AudioProcessor>()> make)
{
    // The cast to a reference throws std::bad_cast when store is given another module's processor.
    return {name, std::move(make),
            [](juce::AudioProcessor& processor) -> juce::AudioProcessorValueTreeState&
            { return dynamic_cast<Processor&>(processor).parameters; }};
}

template <typename Processor>
FamilyModule module(const char* name)
{
    return module<Processor>(name, [] { return std::make_unique<Processor>(); });
}

} // namespace

const std::vector<FamilyModule>& familyModules()
{
    // Static because the captureless factory below still refers to it after this function has
    // returned; the rotators built there share it.
    static rotator::testing::ScriptedHidApi noTracker;
    static const std::vector<FamilyModule> modules{
        module<deesser::ZUdeesserAudioProcessor>("ZuDeesser"),
        module<rotator::AmbiRotateAudioProcessor>(
            "ZuRotate", [] { return std::make_unique<rotator::AmbiRotateAudioProcessor>(noTracker); }),
        module<equaliser::ZuzoDeAudioProcessor>("ZuEqualizer"),
        module<monitor::Rera2zozadeAudioProcessor>(
            "ZuMonitor", [] { return std::make_unique<monitor::Rera2zozadeAudioProcessor>(juce::File()); }),
        module<dynamics::AmbiExpandAudioProcessor>("ZuGate"),
        module<dynamics::AmbiCompAudioProcessor>("ZuCompressor"),
        module<delay::AmbiDelayAudioProcessor>("ZuDelay"),
    };
    return modules;
}

} // namespace zu::testing
