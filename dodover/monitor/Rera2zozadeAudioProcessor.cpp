#include "monitor/Rera2zozadeAudioProcessor.h"
#include "monitor/EmbeddedHrirs.h"
#include "monitor/FirstOrderChannels.h"
#include "monitor/MonitorBuses.h"
#include "monitor/MonitorResources.h"
#include "monitor/StereoDecoder.h"
#include "monitor/SupportedRates.h"
#include "monitor/UhjMatrix.h"
#include "monitor/editor/Rera2zozadeAudioProcessorEditor.h"

namespace zu::monitor
{

namespace
{

constexpr int servicePeriodMs = 30;

} // namespace

Rera2zozadeAudioProcessor::Rera2zozadeAudioProcessor(juce::File hrtfBaseFolder)
    : AudioProcessor(makeMonitorBuses()),
      parameters(*this, nullptr, "zqMonitorParams", makeMonitorParameterLayout()),
      storage(std::move(hrtfBaseFolder))
{
    methodValue = parameters.getRawParameterValue("method");
    gainDb = parameters.getRawParameterValue("gain_dB");

    parameters.state.setProperty("defaultHRTF", true, nullptr);
    parameters.state.setProperty("customHRTFPath", juce::String(), nullptr);
    parameters.state.setProperty("currentHRTF", defaultHrtfName, nullptr);

    serviceTimer.startTimer(servicePeriodMs);
}

Rera2zozadeAudioProcessor::~Rera2zozadeAudioProcessor()
{
    // Waits for a conversion at most SofaConversionWorker::stopWaitMs.
    sofaWorker.stop(SofaConversionWorker::stopWaitMs);
    serviceTimer.stopTimer();
}

int Rera2zozadeAudioProcessor::readMethod() const
{
    return methodNumber(methodValue->load());
}

void Rera2zozadeAudioProcessor::applyLatencyRule(int method)
{
    // Telling the host takes locks and may allocate in the wrappers: the
    // audio thread only leaves the value for the message thread.
    requiredLatency.store(latencyForMethod(method));
}

void Rera2zozadeAudioProcessor::announceLatency()
{
    // The host hears only of a change, and the processor's latency, which
    // the host reads on its own thread, is not touched otherwise.
    const std::lock_guard<std::mutex> lock(announceLock);
    const int latency = requiredLatency.load();
    if (latency != bypassDelay.getLatency())
        bypassDelay.report(*this, latency);
}

// The method of this block, published for the editor; a change of method
// asks for its latency.
void Rera2zozadeAudioProcessor::followMethod(int method)
{
    currentMethod.store(method);
    if (method != previousMethod)
    {
        applyLatencyRule(method);
        previousMethod = method;
    }
}

void Rera2zozadeAudioProcessor::serviceMessageThread()
{
    announceLatency();
    serviceHrtfReload();
}

void Rera2zozadeAudioProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    const int maxBlock = effectiveBlockSize(samplesPerBlock);
    const bool supported = isSupportedRate(sampleRate);
    preparedSampleRate.store(sampleRate);
    isSupportedSampleRate.store(supported);

    allpassNetwork.setUp();
    // Resources are picked by the rate handed to this call, not by whatever
    // rate the processor was told before; their taps serve every rate.
    const int firRate = firResourceRate(sampleRate);
    firShifter.prepare({sampleRate, (juce::uint32)maxBlock, 1}, readEmbeddedWav(delayFirResource(firRate)),
                       readEmbeddedWav(hilbertFirResource(firRate)));

    ambisonicInputs = ambisonicInputChannels(getBusesLayout());

    {
        // The responses are in the decoder before the first block; a set
        // chosen on the message thread meanwhile waits.
        const juce::ScopedLock lock(loadLock);
        binauralDecoder.prepare({sampleRate, (juce::uint32)maxBlock, (juce::uint32)ambisonicInputs});
        loadHrtf(parameters.state.getProperty("currentHRTF").toString(), Delivery::install);
    }
    // The set just installed is for the published order; a later block of
    // another order asks for its own.
    loadedHrtfOrder = juce::jlimit(1, maxOrder, detectedOrder.load());

    workBuffer.setSize(firstOrderChannels, maxBlock, false, false, true);
    quadratureWork.setSize(firstOrderChannels, maxBlock, false, false, true);

    const int hostChannels = juce::jmax(getTotalNumInputChannels(), getTotalNumOutputChannels());
    prepareFrame(detector, slicer, {sampleRate, (juce::uint32)maxBlock, (juce::uint32)hostChannels});
    bypassDelay.prepare(*this, firUhjLatencySamples);

    reset();
    // Hosts read the latency right after preparing, on their own thread:
    // it is told here rather than left to the timer.
    announceLatency();
}

void Rera2zozadeAudioProcessor::reset()
{
    const int method = readMethod();
    currentMethod.store(method);
    previousMethod = method;
    applyLatencyRule(method);
    // Hosts reset on the message thread, as a rule, and then hear at once;
    // a reset elsewhere is announced by the timer.
    if (juce::MessageManager::existsAndIsCurrentThread())
        announceLatency();
    firShifter.reset();
    binauralDecoder.reset();
    bypassDelay.reset();
}

void Rera2zozadeAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    bypassDelay.feed(buffer);
    slicer.process(buffer, [this](juce::AudioBuffer<float>& piece) { processPiece(piece); });
}

void Rera2zozadeAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // A method chosen while bypassed brings its latency as in processing.
    followMethod(readMethod());
    bypassDelay.process(buffer);
}

void Rera2zozadeAudioProcessor::processPiece(juce::AudioBuffer<float>& piece)
{
    const int numSamples = piece.getNumSamples();
    const int numChannels = piece.getNumChannels();

    const int method = readMethod();
    followMethod(method);

    // Channels of input buses that do not continue the ambisonic signal are
    // neither analysed nor decoded.
    const int inputs = juce::jmin(ambisonicInputs, numChannels);
    for (int ch = inputs; ch < numChannels; ++ch)
        piece.clear(ch, 0, numSamples);

    const int order = detectAndPublishOrder(detector, piece, maxOrder, detectedOrder);

    if (method == (int)MonitorMethod::binaural)
    {
        const int channels = juce::jmin(inputs, channelsForOrder(order));
        const int binauralOrder = orderWithinChannels(order, inputs);
        detectedOrder.store(binauralOrder);
        if (binauralOrder != loadedHrtfOrder)
        {
            loadedHrtfOrder = binauralOrder;
            reloadRequests.fetch_add(1);
            reloadRequested.store(true);
        }

        if (numChannels < 2)
        {
            piece.clear();
            return;
        }
        // The decoder takes in each stretch of input before it writes the
        // ears over channels 0 and 1, so it works on the host's buffer.
        binauralDecoder.process(piece, channels, piece, numSamples);
        for (int ch = 2; ch < numChannels; ++ch)
            piece.clear(ch, 0, numSamples);
        applyOutputGain(piece, numSamples);
        return;
    }

    for (int ch = 0; ch < firstOrderChannels; ++ch)
    {
        if (ch < inputs)
            workBuffer.copyFrom(ch, 0, piece, ch, 0, numSamples);
        else
            workBuffer.clear(ch, 0, numSamples);
    }
    for (int ch = 0; ch < firstOrderChannels; ++ch)
    {
        if (ch < inputs)
            quadratureWork.copyFrom(ch, 0, piece, ch, 0, numSamples);
        else
            quadratureWork.clear(ch, 0, numSamples);
    }
    piece.clear();

    if (numChannels < 2)
        return;

    switch (method)
    {
    case (int)MonitorMethod::stereo:
        decodeStereo(workBuffer, piece, numSamples);
        break;
    case (int)MonitorMethod::uhjIir:
        allpassNetwork.process(workBuffer, quadratureWork, numSamples);
        encodeUhj(workBuffer, quadratureWork, piece, numSamples);
        break;
    case (int)MonitorMethod::uhjFir:
        firShifter.process(workBuffer, quadratureWork, numSamples);
        encodeUhj(workBuffer, quadratureWork, piece, numSamples);
        break;
    default:
        break;
    }

    applyOutputGain(piece, numSamples);
}

void Rera2zozadeAudioProcessor::applyOutputGain(juce::AudioBuffer<float>& piece, int numSamples)
{
    const float gain = decibelsToGain(gainDb->load());
    for (int ch = 0; ch < 2; ++ch)
    {
        if (gain == previousGain)
            piece.applyGain(ch, 0, numSamples, gain);
        else
            piece.applyGainRamp(ch, 0, numSamples, previousGain, gain);
    }
    previousGain = gain;
}

void Rera2zozadeAudioProcessor::loadHrtf(const juce::String& name)
{
    loadHrtf(name, Delivery::post);
}

void Rera2zozadeAudioProcessor::serviceHrtfReload()
{
    binauralDecoder.collectGarbage();
    if (reloadRequested.exchange(false))
        loadHrtf(parameters.state.getProperty("currentHRTF").toString(), Delivery::post);
}

juce::AudioBuffer<float> Rera2zozadeAudioProcessor::readEmbeddedHrir() const
{
    const int order = juce::jlimit(1, maxOrder, detectedOrder.load());
    return zu::monitor::readEmbeddedHrir(order, (int)preparedSampleRate.load());
}

void Rera2zozadeAudioProcessor::loadHrtf(const juce::String& name, Delivery delivery)
{
    const juce::ScopedLock lock(loadLock);
    const int order = juce::jlimit(1, maxOrder, detectedOrder.load());
    BinauralResponses responses; // none: the binaural output is silent

    if (!isSupportedSampleRate.load())
    {
        // W passes to both ears; hrtfAvailable keeps its value.
        responses.responses[0].setSize(1, 1);
        responses.responses[0].setSample(0, 0, 1.0f);
        responses.count = 1;
    }
    else
    {
        auto set = name == defaultHrtfName ? readEmbeddedHrir()
                                           : storage.read(name, order, (int)preparedSampleRate.load())
                                                 .value_or(juce::AudioBuffer<float>());
        const bool available = set.getNumChannels() > 0 && set.getNumSamples() > 0;
        hrtfAvailable.store(available);

        if (available)
        {
            responses.count = juce::jmin(set.getNumChannels(), BinauralResponses::maxChannels);
            for (int k = 0; k < responses.count; ++k)
            {
                auto& response = responses.responses[(size_t)k];
                response.setSize(1, set.getNumSamples());
                response.copyFrom(0, 0, set, k, 0, set.getNumSamples());
            }
        }
    }

    if (delivery == Delivery::install)
        binauralDecoder.install(responses);
    else
        binauralDecoder.post(responses);
}

bool Rera2zozadeAudioProcessor::isBusesLayoutSupported(const BusesLayout& layout) const
{
    return isMonitorLayoutSupported(layout);
}

juce::AudioProcessorEditor* Rera2zozadeAudioProcessor::createEditor()
{
    return new Rera2zozadeAudioProcessorEditor(*this, parameters);
}

void Rera2zozadeAudioProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    saveParameterState(parameters, destination);
}

void Rera2zozadeAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // A restored "currentHRTF" takes effect at the next HRIR load.
    restoreParameterState(parameters, data, sizeInBytes);
}

} // namespace zu::monitor
