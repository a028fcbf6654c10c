#include "monitor/tests/SofaTestSupport.h"

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

namespace zu::monitor::testing
{

ScopedTempFolder::ScopedTempFolder()
{
    // Test programs run in parallel: a name no other process can pick, made
    // by the one call that creates it.
    static std::atomic<int> made{0};
    const auto temp = juce::File::getSpecialLocation(juce::File::tempDirectory);
    for (;;)
    {
        folder =
            temp.getChildFile("zu-monitor-test-" + juce::String((int)getpid()) + "-" + juce::String(made++) +
                              "-" + juce::String::toHexString(juce::Random().nextInt()));
        if (mkdir(folder.getFullPathName().toRawUTF8(), 0700) == 0)
            return;
    }
}

ScopedTempFolder::~ScopedTempFolder()
{
    folder.deleteRecursively();
}

} // namespace zu::monitor::testing
