#pragma once

#include "monitor/Rera2zozadeAudioProcessor.h"
#include "monitor/tests/SofaTestSupport.h"
#include "zu/testing/Dtft.h"
#include "zu/testing/HostPresets.h"

#include <complex>
#include <memory>
#include <vector>

namespace zu::monitor::testing
{

// The host presets the suites share.
using zu::testing::aaxHost;
using zu::testing::vst3Host;

using zu::testing::dtft;

/** A monitor built inside a host environment, as a wrapper builds it. */
struct MonitorUnderTest
{
    /** `hrtfBase`: the folder of user HRIR sets; none by default, so tests
        never read or write the real user's folder. */
    explicit MonitorUnderTest(const FixedHostEnvironment& environment = vst3Host(), juce::File hrtfBase = {});

    FixedHostEnvironment host;
    ScopedHostEnvironment scoped{host};
    std::unique_ptr<Rera2zozadeAudioProcessor> processor;

    Rera2zozadeAudioProcessor& operator*() { return *processor; }
    Rera2zozadeAudioProcessor* operator->() { return processor.get(); }

    /** Sets a parameter in its own units, as the host would. */
    void set(const juce::String& id, float value);

    /** Runs the host buffer through processBlock in blocks of `blockSize`. */
    void process(juce::AudioBuffer<float>& buffer, int blockSize);

    /** Does at once what the processor's timer does on the message thread. */
    void serveMessageThread() { processor->serviceMessageThread(); }
};

/** A buffer of `channels` x `samples` holding a first-order plane wave
    (SN3D: W = s, Y = sin(az) cos(el) s, Z = sin(el) s, X = cos(az) cos(el) s)
    of the signal `s` taken from channel 0 of `signal`. */
juce::AudioBuffer<float> planeWave(const juce::AudioBuffer<float>& signal, int channels,
                                   double azimuthDegrees, double elevationDegrees = 0.0);

/** A channel's complex amplitude at a frequency: (2 / n) sum x[i] e^(-j w i)
    over samples [start, start + n). */
std::complex<double> phasor(const juce::AudioBuffer<float>& buffer, int channel, int start, int n,
                            double frequency, double sampleRate);

/** The sum of a channel's squared samples, in double precision. */
double energy(const juce::AudioBuffer<float>& buffer, int channel);

/** A WAV resource of the monitor read with the framework's reader. */
juce::AudioBuffer<float> readWav(const void* data, std::size_t size, double* sampleRate = nullptr);

/** Real spherical harmonics, ACN order, SN3D, up to `order`, of a direction
    (azimuth counter-clockwise from the front, elevation up, degrees). */
std::vector<double> sn3d(int order, double azimuthDegrees, double elevationDegrees);

/** `channels` x signal length: the signal encoded as a plane wave of
    `order` from a direction, higher channels silent. */
juce::AudioBuffer<float> encodePlaneWave(const juce::AudioBuffer<float>& signal, int channels, int order,
                                         double azimuthDegrees, double elevationDegrees);

/** Direct time-domain convolution: the sum over channels k < count of
    input channel k convolved with set channel k, each channel's sign from
    `signs` (or +1). Double precision. */
std::vector<double> convolveAndSum(const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& set,
                                   int count, bool rightEar);

/** The names of what a folder holds (files and folders), sorted. */
juce::StringArray entriesOf(const juce::File& folder);

/** The threads of this process with this name (Linux keeps them in /proc). */
int threadsNamed(const juce::String& name);

/** Writes a 24-bit WAV file with the framework's writer. */
void writeWav(const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate);

} // namespace zu::monitor::testing
