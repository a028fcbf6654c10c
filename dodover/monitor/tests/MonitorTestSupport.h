#pragma once

#include "Rera2zozadeAudioProcessor.h"

#include <complex>
#include <memory>

namespace zu::monitor::testing
{

/** A VST3 host as JUCE 7.0.5's wrapper is (16 channels per bus intact), or
    an AAX host (one 64-channel bus). */
FixedHostEnvironment vst3Host();
FixedHostEnvironment aaxHost();

/** A monitor built inside a host environment, as a wrapper builds it. */
struct MonitorUnderTest
{
    explicit MonitorUnderTest(const FixedHostEnvironment& environment = vst3Host());

    FixedHostEnvironment host;
    ScopedHostEnvironment scoped{host};
    std::unique_ptr<Rera2zozadeAudioProcessor> processor = std::make_unique<Rera2zozadeAudioProcessor>();

    Rera2zozadeAudioProcessor& operator*() { return *processor; }
    Rera2zozadeAudioProcessor* operator->() { return processor.get(); }

    /** Sets a parameter in its own units, as the host would. */
    void set(const juce::String& id, float value);

    /** Runs the host buffer through processBlock in blocks of `blockSize`. */
    void process(juce::AudioBuffer<float>& buffer, int blockSize);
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

/** The discrete-time Fourier transform of a finite response at a frequency. */
std::complex<double> dtft(const float* response, int length, double frequency, double sampleRate);

/** A WAV resource of the monitor read with the framework's reader. */
juce::AudioBuffer<float> readWav(const void* data, std::size_t size, double* sampleRate = nullptr);

} // namespace zu::monitor::testing
