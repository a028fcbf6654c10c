#include "zu/HostEnvironment.h"

#include <atomic>

namespace zu
{
namespace
{

// JUCE 7.0.5's VST3 wrapper has speaker types only up to ACN 15: a wider
// ambisonic bus, or a discrete bus above 16 channels, reaches the processor
// with a different channel count than the layout promised.
constexpr int vst3FaithfulBusChannels()
{
#if JUCE_VERSION < 0x070009
    return 16;
#else
    return std::numeric_limits<int>::max();
#endif
}

class FrameworkHostEnvironment final : public HostEnvironment
{
public:
    juce::AudioProcessor::WrapperType wrapperType() const override
    {
        return juce::PluginHostType::jucePlugInClientCurrentWrapperType;
    }

    bool isReaper() const override { return juce::PluginHostType().isReaper(); }

    juce::String hostVersionText() const override
    {
        return juce::File::getSpecialLocation(juce::File::hostApplicationPath).getVersion();
    }

    int largestFaithfulBusChannels() const override
    {
        const auto wrapper = wrapperType();
        if (wrapper == juce::AudioProcessor::wrapperType_VST3)
            return vst3FaithfulBusChannels();
        return std::numeric_limits<int>::max();
    }
};

std::atomic<const HostEnvironment*> installed{nullptr};

} // namespace

const HostEnvironment& runningHost()
{
    static const FrameworkHostEnvironment environment;
    return environment;
}

const HostEnvironment& currentHost()
{
    if (auto* replacement = installed.load())
        return *replacement;
    return runningHost();
}

ScopedHostEnvironment::ScopedHostEnvironment(const HostEnvironment& replacement)
    : previous(installed.exchange(&replacement))
{
}

ScopedHostEnvironment::~ScopedHostEnvironment() { installed.store(previous); }

int hostMajorVersion(const juce::String& versionText)
{
    return versionText.initialSectionContainingOnly("0123456789").getIntValue();
}

} // namespace zu
