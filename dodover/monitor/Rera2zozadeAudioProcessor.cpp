#include "Rera2zozadeAudioProcessor.h"
#include "FirstOrderChannels.h"
#include "MonitorBuses.h"
#include "MonitorResources.h"
#include "StereoDecoder.h"
#include "SupportedRates.h"
#include "UhjMatrix.h"

namespace zu::monitor
{

Rera2zozadeAudioProcessor::Rera2zozadeAudioProcessor()
    : AudioProcessor(makeMonitorBuses()), Thread("SofaProcess"),
      parameters(*this, nullptr, "zqMonitorParams", makeMonitorParameterLayout())
{
    methodValue = parameters.getRawParameterValue("method");
    gainDb = parameters.getRawParameterValue("gain_dB");

    parameters.state.setProperty("defaultHRTF", true, nullptr);
    parameters.state.setProperty("customHRTFPath", juce::String(), nullptr);
    parameters.state.setProperty("currentHRTF", defaultHrtfName, nullptr);
}

Rera2zozadeAudioProcessor::~Rera2zozadeAudioProcessor()
{
    stopThread(-1);
}

int Rera2zozadeAudioProcessor::readMethod() const
{
    return methodNumber(methodValue->load());
}

void Rera2zozadeAudioProcessor::applyLatencyRule(int method)
{
    // Notifies the host only when the value changes.
    setLatencySamples(latencyForMethod(method));
}

void Rera2zozadeAudioProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    const int maxBlock = effectiveBlockSize(samplesPerBlock);
    const bool supported = isSupportedRate(sampleRate);
    preparedSampleRate.store(sampleRate);
    isSupportedSampleRate.store(supported);

    allpassNetwork.setUp();
    if (supported)
    {
        // Resources are picked by the rate handed to this call, not by
        // whatever rate the processor was told before.
        const int rate = (int)sampleRate;
        firShifter.prepare(sampleRate, maxBlock, delayFirResource(rate), hilbertFirResource(rate));
    }

    ambisonicInputs = ambisonicInputChannels(getBusesLayout());

    workBuffer.setSize(channelsForOrder(maxOrder), maxBlock, false, false, true);
    quadratureWork.setSize(firstOrderChannels, maxBlock, false, false, true);

    const int hostChannels = juce::jmax(getTotalNumInputChannels(), getTotalNumOutputChannels());
    prepareFrame(detector, slicer, sampleRate, maxBlock, hostChannels);

    reset();
}

void Rera2zozadeAudioProcessor::reset()
{
    const int method = readMethod();
    currentMethod.store(method);
    previousMethod = method;
    applyLatencyRule(method);
    firShifter.reset();
}

void Rera2zozadeAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    slicer.process(buffer, [this](juce::AudioBuffer<float>& piece) { processPiece(piece); });
}

void Rera2zozadeAudioProcessor::processPiece(juce::AudioBuffer<float>& piece)
{
    const int numSamples = piece.getNumSamples();
    const int numChannels = piece.getNumChannels();

    const int method = readMethod();
    currentMethod.store(method);
    if (method != previousMethod)
    {
        applyLatencyRule(method);
        previousMethod = method;
    }

    // Channels of input buses that do not continue the ambisonic signal are
    // neither analysed nor decoded.
    const int inputs = juce::jmin(ambisonicInputs, numChannels);
    for (int ch = inputs; ch < numChannels; ++ch)
        piece.clear(ch, 0, numSamples);

    detectAndPublishOrder(detector, piece, maxOrder, detectedOrder);

    const int channelsToCopy = firstOrderChannels;
    for (int ch = 0; ch < channelsToCopy; ++ch)
    {
        if (ch < inputs)
        {
            workBuffer.copyFrom(ch, 0, piece, ch, 0, numSamples);
            quadratureWork.copyFrom(ch, 0, piece, ch, 0, numSamples);
        }
        else
        {
            workBuffer.clear(ch, 0, numSamples);
            quadratureWork.clear(ch, 0, numSamples);
        }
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

bool Rera2zozadeAudioProcessor::isBusesLayoutSupported(const BusesLayout& layout) const
{
    return isMonitorLayoutSupported(layout);
}

juce::AudioProcessorEditor* Rera2zozadeAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor(*this);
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
