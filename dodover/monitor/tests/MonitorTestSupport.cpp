/*
 * Builds test signals, reference results and file or thread checks for the monitor's test suites.
 * Plane waves are encoded from channel 0 of a mono signal, run in blocks through a processor held
 * by a fixture, and the output can then be measured by phasor or energy, or set against a direct
 * convolution. The signal helpers return new buffers or vectors and keep no state between calls,
 * whereas the folder, thread and WAV writing helpers depend on the file system.
 */
#include "monitor/tests/MonitorTestSupport.h"
#include "monitor/BinauralDecoder.h"
#include "zu/Acn.h"
#include "zu/testing/Ambisonics.h"
#include "zu/testing/Parameters.h"
#include "zu/testing/ProcessorRuns.h"

#include <atomic>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

#include <juce_audio_formats/juce_audio_formats.h>

namespace zu::monitor::testing
{

// The members are built in declaration order: the host copy, then the scoped environment that
// refers to it, then the processor, which therefore already sees the host while it is constructed.
// Destruction runs the other way, so the processor goes first. Reordering the fields in the header
// would break this.
MonitorUnderTest::MonitorUnderTest(const FixedHostEnvironment& environment, juce::File hrtfBase)
    : host(environment), processor(std::make_unique<Rera2zozadeAudioProcessor>(std::move(hrtfBase)))
{
}

void MonitorUnderTest::set(const juce::String& id, float value)
{
    zu::testing::setPlainValue(processor->parameters, id, value);
}

void MonitorUnderTest::process(juce::AudioBuffer<float>& buffer, int blockSize)
{
    zu::testing::processInBlocks(*processor, buffer, blockSize);
}

juce::AudioBuffer<float> planeWave(const juce::AudioBuffer<float>& signal, int channels,
                                   double azimuthDegrees, double elevationDegrees)
{
    const double az = juce::degreesToRadians(azimuthDegrees);
    const double el = juce::degreesToRadians(elevationDegrees);
    // Gains are in ACN order W, Y, Z, X, not W, X, Y, Z. A source at azimuth 90, elevation 0 gives
    // 1, 1, 0, 0: all of its directional part lands in channel 1.
    const double gains[4] = {1.0, std::sin(az) * std::cos(el), std::sin(el), std::cos(az) * std::cos(el)};

    juce::AudioBuffer<float> buffer(channels, signal.getNumSamples());
    // A sized AudioBuffer starts with undefined samples and addFrom accumulates, so the clear must
    // come first. It also leaves channels from 4 upwards silent.
    buffer.clear();
    for (int ch = 0; ch < juce::jmin(4, channels); ++ch)
        buffer.addFrom(ch, 0, signal, 0, 0, signal.getNumSamples(), (float)gains[ch]);
    return buffer;
}

std::complex<double> phasor(const juce::AudioBuffer<float>& buffer, int channel, int start, int n,
                            double frequency, double sampleRate)
{
    const double w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    std::complex<double> sum;
    const float* x = buffer.getReadPointer(channel);
    // The phase is counted from sample 0 of the buffer, not from `start`, so windows taken at
    // different places in one steady tone give the same phasor. The amplitude is exact when n
    // spans whole periods, for example 480 samples of 1 kHz at 48 kHz, which is 10 periods.
    for (int i = 0; i < n; ++i)
        sum += (double)x[start + i] * std::polar(1.0, -w * (start + i));
    return sum * (2.0 / n);
}

juce::AudioBuffer<float> readWav(const void* data, std::size_t size, double* sampleRate)
{
    juce::WavAudioFormat format;
    // The stream reads `data` in place without copying it, so the bytes must stay valid until the
    // read below is done. The reader owns the stream, and the `true` deletes it if no reader can
    // be made.
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::MemoryInputStream(data, size, false), true));
    // Data that is not a readable WAV gives an empty buffer and leaves `*sampleRate` as the caller
    // had it.
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, true);
    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;
    return buffer;
}

std::vector<double> sn3d(int order, double azimuthDegrees, double elevationDegrees)
{
    return zu::testing::encodeDirection(order,
                                        zu::testing::directionFromDegrees(azimuthDegrees, elevationDegrees));
}

juce::AudioBuffer<float> encodePlaneWave(const juce::AudioBuffer<float>& signal, int channels, int order,
                                         double azimuthDegrees, double elevationDegrees)
{
    const auto y = sn3d(order, azimuthDegrees, elevationDegrees);
    juce::AudioBuffer<float> buffer(channels, signal.getNumSamples());
    buffer.clear();
    // The smaller of the two counts limits the loop: order 1 in 16 channels fills 4 and leaves 12
    // silent, while order 3 in 4 channels keeps just the first 4 harmonics.
    for (int k = 0; k < juce::jmin(channels, (int)y.size()); ++k)
        buffer.addFrom(k, 0, signal, 0, 0, signal.getNumSamples(), (float)y[(size_t)k]);
    return buffer;
}

double energy(const juce::AudioBuffer<float>& buffer, int channel)
{
    double sum = 0.0;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        sum += (double)buffer.getSample(channel, i) * buffer.getSample(channel, i);
    return sum;
}

std::vector<double> convolveAndSum(const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& set,
                                   int count, bool rightEar)
{
    const int n = input.getNumSamples();
    std::vector<double> out((size_t)n, 0.0);
    for (int k = 0; k < count; ++k)
    {
        // Both ears are computed from the same set: the right ear flips the sign of the channels
        // that change under a left-right mirror.
        const double sign = rightEar ? zu::leftRightSign(k) : 1;
        const float* x = input.getReadPointer(k);
        const float* h = set.getReadPointer(k);
        for (int i = 0; i < n; ++i)
        {
            double sum = 0.0;
            // Input before sample 0 counts as silence, hence `j <= i`. The output is as long as
            // the input, so the tail of the convolution is dropped.
            for (int j = 0; j < set.getNumSamples() && j <= i; ++j)
                sum += (double)h[j] * x[i - j];
            out[(size_t)i] += sign * sum;
        }
    }
    return out;
}

juce::StringArray entriesOf(const juce::File& folder)
{
    juce::StringArray names;
    // The search is not recursive. Its order depends on the file system, so the case-sensitive
    // sort below is what lets callers compare whole lists.
    for (const auto& entry : folder.findChildFiles(juce::File::findFilesAndDirectories, false))
        names.add(entry.getFileName());
    names.sort(false);
    return names;
}

int threadsNamed(const juce::String& name)
{
    int count = 0;
    // Linux ends `comm` with a newline, hence the trim, and keeps at most 15 characters of a
    // thread's name, so a longer `name` matches nothing.
    for (const auto& task : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
        if (task.getChildFile("comm").loadFileAsString().trim() == name)
            ++count;
    return count;
}

void writeWav(const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate)
{
    file.getParentDirectory().createDirectory();
    // A FileOutputStream on an existing file appends to it, so an old file has to be removed
    // before the new one is written.
    file.deleteFile();
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(
        new juce::FileOutputStream(file), sampleRate, (unsigned)samples.getNumChannels(), 24, {}, 0));
    jassert(writer != nullptr);
    writer->writeFromAudioSampleBuffer(samples, 0, samples.getNumSamples());
}

} // namespace zu::monitor::testing
