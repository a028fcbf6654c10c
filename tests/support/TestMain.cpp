#include "zu/testing/Rendering.h"
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

// The processors' parameter stores and timers expect a message manager on the
// thread that builds them, as in a host.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    zu::testing::ignoreXErrorsLikeAHost();
    return RUN_ALL_TESTS();
}
