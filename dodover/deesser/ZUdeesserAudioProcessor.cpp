/*
 * Splits the ambisonic signal into three bands and turns the middle one down by a gain computed
 * from a steered mono sidechain. Parameter changes reach the audio through raw atomics, loaded
 * afresh for each piece of a block. processBlock() hands its pieces to processPiece(), which
 * detects the order, forms the sidechain, computes the gains, and splits and sums the bands in
 * that order, since each step uses results of earlier ones. prepareToPlay() must come first: it
 * sizes the buffers that the audio thread only reshapes.
 */
#include "deesser/ZUdeesserAudioProcessor.h"

#include "deesser/editor/ZUdeesserAudioProcessorEditor.h"
#include "zu/FiniteParameter.h"

#include <cmath>

namespace zu::deesser
{
namespace
{

using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

void addFloat(Layout& layout, const char* id, const char* name, const char* unit, float minimum,
              float maximum, float step, float defaultValue)
{
    layout.add(makeFloatParameter(juce::ParameterID{id, 0}, name,
                                  juce::NormalisableRange<float>(minimum, maximum, step), defaultValue,
                                  juce::AudioParameterFloatAttributes().withLabel(unit)));
}

// The ids are looked up again as strings in the constructor. A lookup of an unknown id yields a
// null pointer that the audio code would then dereference, so change both places together.
Layout createParameterLayout()
{
    Layout layout;
    addFloat(layout, "virtualMicAzimuth", "Virtual Mic Azimuth", "deg", -180.0f, 180.0f, 0.1f, 0.0f);
    addFloat(layout, "virtualMicElevation", "Virtual Mic Elevation", "deg", -90.0f, 90.0f, 0.1f, 0.0f);
    // A percentage of the detected order, not of the largest one; see currentFocusOrder().
    addFloat(layout, "virtualMicFocus", "Virtual Mic Focus", "%", 0.0f, 100.0f, 1.0f, 0.0f);
    addFloat(layout, "bandCentre", "Band Centre Frequency", "Hz", 1000.0f, 14000.0f, 1.0f, 5000.0f);
    addFloat(layout, "bandWidth", "Band Width", "Octaves", 0.1f, 3.0f, 0.1f, 1.0f);
    addFloat(layout, "threshold", "Threshold", "dB", -90.0f, 0.0f, 0.1f, -25.0f);
    addFloat(layout, "ratio", "Ratio", " : 1", 1.0f, 20.0f, 0.1f, 4.0f);
    addFloat(layout, "attackTime", "Attack Time", "ms", 5.0f, 250.0f, 0.1f, 40.0f);
    addFloat(layout, "releaseTime", "Release Time", "ms", 5.0f, 250.0f, 0.1f, 40.0f);
    layout.add(makeBoolParameter(juce::ParameterID{"monitorBand", 0}, "Monitor", false));
    return layout;
}

// The meters' one-pole step for a block of this length: a 250 ms time
// constant whatever lengths the host sends.
float meterCoefficientFor(double sampleRate, int numSamples)
{
    // The exponent is proportional to the length, so two blocks of 64 samples move a meter as far
    // towards a steady level as one of 128. At 48 kHz, 64 samples give 1 - exp(-0.00533), about
    // 0.0053.
    return 1.0f - std::exp(-4.0f * (float)numSamples / (float)sampleRate);
}

} // namespace

// maxOrder is declared before virtualMicrophone and is therefore initialised first; the microphone
// is sized from it, so the declaration order in the class matters.
ZUdeesserAudioProcessor::ZUdeesserAudioProcessor()
    : AudioProcessor(makeAmbisonicBuses()), maxOrder(getMaxAmbisonicOrder(currentHost().wrapperType())),
      parameters(*this, nullptr, "zqDeesserParams", createParameterLayout()), virtualMicrophone(maxOrder)
{
    // The pointers stay valid as long as the parameters member lives, and spare the audio thread
    // any lookup by string.
    virtualMicAzimuth = parameters.getRawParameterValue("virtualMicAzimuth");
    virtualMicElevation = parameters.getRawParameterValue("virtualMicElevation");
    virtualMicFocus = parameters.getRawParameterValue("virtualMicFocus");
    bandCentre = parameters.getRawParameterValue("bandCentre");
    bandWidth = parameters.getRawParameterValue("bandWidth");
    threshold = parameters.getRawParameterValue("threshold");
    ratio = parameters.getRawParameterValue("ratio");
    attackTime = parameters.getRawParameterValue("attackTime");
    releaseTime = parameters.getRawParameterValue("releaseTime");
    monitorBand = parameters.getRawParameterValue("monitorBand");
    isReaperHost = currentHost().isReaper();
}

void ZUdeesserAudioProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    const int maximumBlock = effectiveBlockSize(samplesPerBlock);
    const int channels = channelsForOrder(maxOrder);

    // Allocated at the maximum length here, so that setWorkingLength() can shorten and lengthen
    // the buffers later without allocating.
    sidechainBuffer.setSize(1, maximumBlock);
    for (auto* band :
         {&lowBandBuffer, &lowBandScratch[0], &lowBandScratch[1], &midBandBuffer, &highBandBuffer})
        band->setSize(channels, maximumBlock);

    const juce::dsp::ProcessSpec spec{sampleRate, (juce::uint32)maximumBlock, (juce::uint32)channels};
    bandFilters.prepare(spec);
    dynamics.prepare({sampleRate, (juce::uint32)maximumBlock, 1});
    meterRate = sampleRate;
    prepareFrame(detector, slicer, spec);
    gainCopy.assign((size_t)maximumBlock, 0.0f);

    // Has to come last: the filters' prepare() forgot the designed edges, and the update inside
    // reset() designs them for the new rate.
    reset();
}

void ZUdeesserAudioProcessor::reset()
{
    dynamics.reset();
    sidechainBuffer.clear();

    // New parameters go in before the filters' reset below, which jumps to the coefficients it
    // finds. In the other order the first block would glide from the old band.
    updateDynamicsParameters();
    updateBandFilters();

    virtualMicrophone.reset(currentFocusOrder(), virtualMicAzimuth->load(), virtualMicElevation->load());
    bandFilters.reset(channelsForOrder(detectedOrder.load()));
    std::fill(gainCopy.begin(), gainCopy.end(), 0.0f);
}

float ZUdeesserAudioProcessor::currentFocusOrder() const
{
    // At 50 % and a detected order of 7 this is 3.5, a beam halfway between orders 3 and 4. A
    // negative order counts as 0, which leaves the omnidirectional W.
    return virtualMicFocus->load() / 100.0f * (float)juce::jmax(0, detectedOrder.load());
}

void ZUdeesserAudioProcessor::updateBandFilters()
{
    bandFilters.update(bandCentre->load(), bandWidth->load());
}

void ZUdeesserAudioProcessor::updateDynamicsParameters()
{
    dynamics.setParameters(threshold->load(), ratio->load(), attackTime->load(), releaseTime->load());
}

void ZUdeesserAudioProcessor::setWorkingLength(int numSamples)
{
    // Within the prepared size: no allocation, and the filters see exactly
    // this block's samples, never a stale tail.
    sidechainBuffer.setSize(1, numSamples, false, false, true);
    // The contents are unspecified after this, so every buffer must be filled or cleared before it
    // is read. The channel counts stay as prepared.
    for (auto* band :
         {&lowBandBuffer, &lowBandScratch[0], &lowBandScratch[1], &midBandBuffer, &highBandBuffer})
        band->setSize(band->getNumChannels(), numSamples, false, false, true);
}

void ZUdeesserAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Nothing to process: the detector must not count an empty block as one
    // of its schedule, nor the filters and the gain computer see it.
    if (buffer.getNumSamples() == 0)
        return;

    // Decaying filter and detector states would otherwise reach denormal values in silence, which
    // are slow to compute.
    juce::ScopedNoDenormals noDenormals;

    slicer.process(buffer, [this](juce::AudioBuffer<float>& piece) { processPiece(piece); });

    // Channels beyond the largest order carry nothing (pieces of a long block
    // leave them as they came).
    for (int ch = channelsForOrder(maxOrder); ch < buffer.getNumChannels(); ++ch)
        buffer.clear(ch, 0, buffer.getNumSamples());
}

// The piece keeps its input until the final sum, because the detector and the microphone read it
// and the channels above the processed order are passed on from it.
void ZUdeesserAudioProcessor::processPiece(juce::AudioBuffer<float>& piece)
{
    const int numSamples = piece.getNumSamples();
    const int numChannels = piece.getNumChannels();
    const int inputs = juce::jmin(getTotalNumInputChannels(), numChannels);
    const int bandChannels = lowBandBuffer.getNumChannels();

    updateBandFilters();
    updateDynamicsParameters();

    // Channels without an input may hold leftovers from the host; they are silenced before the
    // order detection can take them for signal.
    for (int ch = inputs; ch < numChannels; ++ch)
        piece.clear(ch, 0, numSamples);

    setWorkingLength(numSamples);
    for (auto* band : {&lowBandBuffer, &midBandBuffer, &highBandBuffer})
        for (int ch = 0; ch < bandChannels; ++ch)
        {
            // All inputs are copied, not just those in use, because the order of this piece is not
            // known until the detection below.
            if (ch < inputs)
                band->copyFrom(ch, 0, piece, ch, 0, numSamples);
            else
                band->clear(ch, 0, numSamples);
        }

    // Read before the detection overwrites the atomic, or a change of order could not be noticed.
    const int previousOrder = detectedOrder.load();
    const int order = detectAndPublishOrder(detector, piece, maxOrder, detectedOrder);
    // Order 3 gives 16 channels, for instance, but only 4 if the piece has no more inputs.
    const int used = juce::jmin(inputs, bandChannels, channelsForOrder(order));
    if (order != previousOrder)
        bandFilters.setActiveChannels(used);

    sidechainBuffer.clear();
    // Follows the detection, since currentFocusOrder() scales with the order just published.
    virtualMicrophone.process(piece, virtualMicAzimuth->load(), virtualMicElevation->load(),
                              currentFocusOrder(), sidechainBuffer);

    // A band change that arrived meanwhile is taken before the sidechain runs.
    updateBandFilters();
    // No band update comes between this and splitBands(), so the sidechain and the channels are
    // filtered for the same edges.
    bandFilters.filterSidechain(sidechainBuffer);

    const float k = meterCoefficientFor(meterRate, numSamples);
    // The separate load and store are enough only while the audio thread is the sole writer.
    bandLevel.store((1.0f - k) * bandLevel.load() + k * sidechainBuffer.getRMSLevel(0, 0, numSamples));

    // gainCopy serves the meter alone; the audio is multiplied by the gains that the dynamics
    // object keeps.
    dynamics.process(sidechainBuffer.getReadPointer(0), numSamples, gainCopy.data());
    double sumOfSquares = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sumOfSquares += (double)gainCopy[(size_t)i] * gainCopy[(size_t)i];
    const float gainRms = numSamples > 0 ? (float)std::sqrt(sumOfSquares / numSamples) : 0.0f;
    gainLevel.store((1.0f - k) * gainLevel.load() + k * gainRms);

    // The three band buffers enter holding the same input and leave holding one band each.
    bandFilters.splitBands(lowBandBuffer, lowBandScratch, midBandBuffer, highBandBuffer, used);

    // The middle band enters the sum inverted: the Linkwitz-Riley halves
    // add up in phase that way.
    midBandBuffer.applyGain(-1.0f);
    const float* gains = dynamics.getGains();
    for (int ch = 0; ch < used; ++ch)
        juce::FloatVectorOperations::multiply(midBandBuffer.getWritePointer(ch), gains, numSamples);

    // Channels above the processed order pass as they came: a higher order
    // that starts is heard before the detector catches up with it. While the
    // band is monitored they are silent instead: their band is not formed
    // yet, and full-band sound beside the band would mask what is monitored.
    const bool monitoring = monitorBand->load() != 0.0f;
    for (int ch = 0; ch < used; ++ch)
    {
        // Overwrites the input with the inverted, gain-reduced middle band, so it has to precede
        // the two additions. At a gain of 1 the full sum has a flat level and only its phase is
        // turned; monitoring leaves the middle band alone.
        piece.copyFrom(ch, 0, midBandBuffer, ch, 0, numSamples);
        if (!monitoring)
        {
            piece.addFrom(ch, 0, lowBandBuffer, ch, 0, numSamples);
            piece.addFrom(ch, 0, highBandBuffer, ch, 0, numSamples);
        }
    }
    if (monitoring)
        for (int ch = used; ch < numChannels; ++ch)
            piece.clear(ch, 0, numSamples);
}

bool ZUdeesserAudioProcessor::isBusesLayoutSupported(const BusesLayout& layout) const
{
    return isAmbisonicLayoutSupported(layout, isReaperHost);
}

juce::AudioProcessorEditor* ZUdeesserAudioProcessor::createEditor()
{
    // The caller takes ownership. The editor keeps references to this processor and its
    // parameters, so it must be destroyed first.
    return new ZUdeesserAudioProcessorEditor(*this, parameters);
}

void ZUdeesserAudioProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    saveParameterState(parameters, destination);
}

void ZUdeesserAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // Nothing needs recomputing here: the next piece loads the restored values and the filters
    // glide to a changed band.
    restoreParameterState(parameters, data, sizeInBytes);
}

} // namespace zu::deesser
