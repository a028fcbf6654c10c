// Linked into test programs that drive windows with mouse and keys: the
// program gets a virtual display of its own before main opens one.
#include "zu/testing/PrivateDisplay.h"

#include <fstream>
#include <memory>
#include <string>

namespace
{

// Listing the tests (CTest's discovery, run by the build) opens no window,
// so it starts no server: a display that comes and goes there would be
// taken by the build's other programs that look for one (JUCE falls back
// to :0), and lost under them.
bool onlyListingTests()
{
    std::ifstream commandLine("/proc/self/cmdline");
    std::string argument;
    while (std::getline(commandLine, argument, '\0'))
        if (argument.rfind("--gtest_list_tests", 0) == 0)
            return true;
    return false;
}

const auto display = onlyListingTests() ? nullptr : std::make_unique<zu::testing::PrivateDisplay>();

} // namespace
