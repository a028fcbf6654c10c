#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstddef>
#include <string_view>

namespace zu::monitor
{

/** A response embedded in the module: a WAV file's bytes. */
struct EmbeddedWav
{
    const void* data = nullptr;
    std::size_t size = 0;

    bool isValid() const noexcept { return data != nullptr && size > 0; }
};

/** The FIR UHJ method's pure delay (1.0 at index 128 of 257) for a supported
    rate in Hz; invalid for any other rate. */
EmbeddedWav delayFirResource(int rate);

/** The FIR UHJ method's 257-tap Hilbert transformer (antisymmetric about
    index 128) for a supported rate; invalid for any other rate. */
EmbeddedWav hilbertFirResource(int rate);

/** The rate whose FIR UHJ resources serve a processing rate: the same rate
    when it is supported, else 48000, since every rate's pair holds the same
    taps (only the header's rate differs). */
int firResourceRate(double sampleRate);

/** Every sample of every channel a reader holds, as floating point in
    [-1, 1). Empty for a reader without frames. */
juce::AudioBuffer<float> readAllSamples(juce::AudioFormatReader& reader);

/** Every sample of every channel of a resource, read with the framework's
    WAV reader from the module's memory; empty for an invalid resource. Not
    for the audio thread. */
juce::AudioBuffer<float> readEmbeddedWav(EmbeddedWav resource);

/** The default HRIR set's file for an order (1 to 7) and a supported rate:
    24-bit PCM, (order + 1)^2 channels of left-ear responses in ACN order
    (SN3D); invalid for any other order or rate. */
EmbeddedWav defaultHrirResource(int order, int rate);

/** The virtual loudspeaker table of the SOFA conversion for an order (1 to
    10), as tools/make_loudspeaker_layouts.py writes it; empty for any other
    order. */
std::string_view loudspeakerTableText(int order);

} // namespace zu::monitor
