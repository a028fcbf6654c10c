/*
 * Answers questions about the host through the framework unless an atomic pointer names a
 * replacement. The scoped installer swaps its replacement in and its destructor restores the
 * earlier pointer, so nested scopes must end in reverse order.
 */
#include "zu/HostEnvironment.h"

#include <atomic>

namespace zu
{
namespace
{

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
};

// Not owned: a replacement must outlive its installation. Null lets the running host answer.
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

ScopedHostEnvironment::~ScopedHostEnvironment()
{
    installed.store(previous);
}

int hostMajorVersion(const juce::String& versionText)
{
    return versionText.initialSectionContainingOnly("0123456789").getIntValue();
}

} // namespace zu
