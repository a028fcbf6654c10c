#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace zu::testing
{

/** One module of the family as the tests build it: its processor (the
    rotator on a stand-in for hidapi, the monitor without a folder of user
    HRIR sets) and the processor's parameter store. Build inside a
    ScopedHostEnvironment. */
struct FamilyModule
{
    juce::String name;
    std::function<std::unique_ptr<juce::AudioProcessor>()> make;
    std::function<juce::AudioProcessorValueTreeState&(juce::AudioProcessor&)> store;
};

/** The seven modules: ZuDeesser, ZuRotate, ZuEqualizer, ZuMonitor, ZuGate,
    ZuCompressor, ZuDelay. */
const std::vector<FamilyModule>& familyModules();

/** How failures show a module: by its name. */
inline void PrintTo(const FamilyModule& module, std::ostream* out)
{
    *out << module.name;
}

/** The name of a test of one module: the module's. */
inline std::string moduleTestName(const ::testing::TestParamInfo<FamilyModule>& module)
{
    return module.param.name.toStdString();
}

} // namespace zu::testing
