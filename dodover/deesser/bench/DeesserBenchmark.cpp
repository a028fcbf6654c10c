// Prints what the de-esser costs with its defaults in 64-sample blocks at
// 48 kHz on 64 channels, prepared for 64 and for 8192 samples.

#include "deesser/ZUdeesserAudioProcessor.h"
#include "zu/testing/HostPresets.h"
#include "zu/testing/ProcessorRuns.h"

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto host = zu::testing::vst3Host();
    zu::ScopedHostEnvironment scoped(host);
    zu::testing::printPreparedSizeCost(
        "ZuDeesser, defaults", zu::testing::measurePreparedSizeCost(
                                   [] { return std::make_unique<zu::deesser::ZUdeesserAudioProcessor>(); }));
    return 0;
}
