/*
 * Runs the audio through up to eight filter bands in series and an output gain, and supplies the
 * editor with a response curve and two spectra. Each piece of a block polls the parameters,
 * redesigns the bands if something changed, detects the Ambisonic order, filters, and ramps the
 * gain. Caches of the last seen parameter values spare needless designs, and they are emptied when
 * the sample rate may have changed. The response curve is computed separately from the same
 * parameters, while the spectra come from analysers fed before and after the processing.
 */
#include "equaliser/ZuzoDeAudioProcessor.h"

#include "equaliser/editor/ZuzoDeAudioProcessorEditor.h"

#include <algorithm>
#include <cmath>

namespace zu::equaliser
{
namespace
{

// A parameter value as an integer, safe for values that are not numbers.
int truncated(float value)
{
    // Casting NaN or a value beyond int's range is undefined, hence the check and the clamp. 2.9
    // becomes 2.
    return std::isfinite(value) ? (int)juce::jlimit(-1.0e6f, 1.0e6f, value) : 0;
}

bool differs(float a, float b)
{
    // NaN counts as different even from NaN, so a cache can hold it to mean that no value is
    // known.
    return a != b || std::isnan(a) || std::isnan(b);
}

} // namespace

ZuzoDeAudioProcessor::ZuzoDeAudioProcessor()
    : AudioProcessor(makeAmbisonicBuses()), responseFrequencies((size_t)numResponsePoints),
      responseLogFrequencies((size_t)numResponsePoints), responseMagnitudes((size_t)numResponsePoints, 1.0),
      parameters(*this, nullptr, "zqEqualizerParams", createParameterLayout()),
      inputSpectrum((size_t)SpectrumAnalyser::fftSize, -100.0f),
      outputSpectrum((size_t)SpectrumAnalyser::fftSize, -100.0f),
      maxOrder(getMaxAmbisonicOrder(currentHost().wrapperType())),
      responseCoefficients(new juce::dsp::IIR::Coefficients<float>(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f))
{
    forgetBandDesigns();

    for (int band = 0; band < numBands; ++band)
    {
        // The lookup by string ID is done once here; the audio thread then reads through the kept
        // pointers, which stay valid as long as `parameters` lives.
        frequencyParams[(size_t)band] =
            parameters.getRawParameterValue(bandParameterID(band, frequencySuffix));
        gainParams[(size_t)band] = parameters.getRawParameterValue(bandParameterID(band, gainSuffix));
        qParams[(size_t)band] = parameters.getRawParameterValue(bandParameterID(band, qSuffix));
        typeParams[(size_t)band] = parameters.getRawParameterValue(bandParameterID(band, typeSuffix));
        bypassParams[(size_t)band] = parameters.getRawParameterValue(bandParameterID(band, bypassSuffix));
    }
    outputGainParam = parameters.getRawParameterValue(outputGainID);

    // 200 points evenly spaced in ln f, computed in single precision.
    const float logLow = std::log(20.0f);
    // The step is ln(1000) / 199, about 0.0347, so each frequency is some 3.5 % above the one
    // before.
    const float step = (std::log(20000.0f) - logLow) / (float)(numResponsePoints - 1);
    for (size_t i = 0; i < (size_t)numResponsePoints; ++i)
    {
        responseLogFrequencies[i] = (float)i * step + logLow;
        responseFrequencies[i] = (double)std::exp(responseLogFrequencies[i]);
    }

    isReaperHost = currentHost().isReaper();
}

ZuzoDeAudioProcessor::~ZuzoDeAudioProcessor() = default;

// The rate is stored and the caches are emptied before reset() runs, because reset() designs the
// bands and depends on both.
void ZuzoDeAudioProcessor::prepareToPlay(double newSampleRate, int samplesPerBlock)
{
    sampleRate.store(newSampleRate);
    // Designs of another rate would put every band at the wrong frequency.
    forgetBandDesigns();

    const int channels = channelsForOrder(maxOrder);
    const juce::dsp::ProcessSpec spec{newSampleRate, (juce::uint32)effectiveBlockSize(samplesPerBlock),
                                      (juce::uint32)channels};
    for (auto& filter : bandFilters)
        filter.prepare(spec);
    appliedOrder = -2; // the first block sets the active groups

    inputAnalyser.prepare(newSampleRate);
    outputAnalyser.prepare(newSampleRate);

    prepareFrame(detector, slicer, spec, equaliserOrderDetectionHoldMs);
    reset();
}

void ZuzoDeAudioProcessor::reset()
{
    // Starting from the present gain keeps the next piece from ramping up or down from an outdated
    // one.
    previousOutputGain = decibelsToGain(outputGainParam->load());
    updateBandCoefficients();
    for (auto& filter : bandFilters)
        filter.reset();
}

// A cached NaN differs from any value and a flag of -1 from both 0 and 1, so the next
// bandParametersChanged() returns true and refreshes bypassState as well.
void ZuzoDeAudioProcessor::forgetBandDesigns()
{
    const float unknown = std::numeric_limits<float>::quiet_NaN();
    cachedFrequency.fill(unknown);
    cachedQ.fill(unknown);
    cachedGainDb.fill(unknown);
    cachedType.fill(-1);
    cachedBypassFlag.fill(-1);
}

// Compares the live parameters with the caches and updates them on the way, so a change is
// reported once and a caller that gets true must redesign. The loop does not stop at the first
// change; otherwise the remaining caches would stay stale and trigger another redesign.
bool ZuzoDeAudioProcessor::bandParametersChanged()
{
    int changes = 0;
    for (size_t n = 0; n < (size_t)numBands; ++n)
    {
        const float frequency = frequencyParams[n]->load();
        const float q = qParams[n]->load();
        const float gainDb = gainParams[n]->load();
        const int type = truncated(typeParams[n]->load());
        const float bypass = bypassParams[n]->load();
        const int bypassFlag = (bypass != 0.0f || std::isnan(bypass)) ? 1 : 0;

        if (differs(frequency, cachedFrequency[n]))
        {
            cachedFrequency[n] = frequency;
            ++changes;
        }
        if (differs(q, cachedQ[n]))
        {
            cachedQ[n] = q;
            ++changes;
        }
        if (differs(gainDb, cachedGainDb[n]))
        {
            cachedGainDb[n] = gainDb;
            ++changes;
        }
        if (type != cachedType[n])
        {
            cachedType[n] = type;
            ++changes;
        }
        // The flag only detects the change; what the filters go by is bypassState, the truncated
        // value, which means bypassed when it is 1.
        if (bypassFlag != cachedBypassFlag[n])
        {
            cachedBypassFlag[n] = bypassFlag;
            bypassState[n] = truncated(bypass);
            ++changes;
        }
    }
    return changes > 0;
}

BandSettings ZuzoDeAudioProcessor::currentSettings(int band) const
{
    const auto n = (size_t)band;
    return {frequencyParams[n]->load(), qParams[n]->load(), gainParams[n]->load(),
            truncated(typeParams[n]->load())};
}

// A change in one band redesigns all of them. Without a change the cost is just the comparison,
// which is why this can be called for each piece.
void ZuzoDeAudioProcessor::updateBandCoefficients()
{
    if (!bandParametersChanged())
        return;

    // A bypassed band glides to the identity, where it is skipped.
    const double rate = sampleRate.load();
    for (size_t band = 0; band < (size_t)numBands; ++band)
        *bandFilters[band].coefficients =
            bypassState[band] == 1 ? identityBand() : designBand(currentSettings((int)band), rate);
}

void ZuzoDeAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    // Parameters, detected order and gain ramp are brought up to date for each piece, not once for
    // the host's whole block.
    slicer.process(buffer, [this](juce::AudioBuffer<float>& piece) { processPiece(piece); });
}

void ZuzoDeAudioProcessor::processPiece(juce::AudioBuffer<float>& piece)
{
    const float targetGain = decibelsToGain(outputGainParam->load());
    updateBandCoefficients();

    const int order = detectAndPublishOrder(detector, piece, maxOrder, detectedOrder);
    // The filters' channel groups are set just when the order changes; appliedOrder remembers the
    // last setting.
    if (order != appliedOrder)
    {
        updateBandCoefficients();
        appliedOrder = order;
        for (auto& filter : bandFilters)
            filter.setActiveChannels(channelsForOrder(order));
    }

    // The input is tapped here, before the filters, and the output after the gain ramp, so the two
    // spectra show the signal on its way in and out.
    if (analyserEnabled.load())
        inputAnalyser.pushSamples(piece);

    const int numSamples = piece.getNumSamples();
    const int outputs = juce::jmin(getTotalNumOutputChannels(), piece.getNumChannels());
    // Output channels without an input may hold leftover data, which the filters would otherwise
    // process.
    for (int ch = getTotalNumInputChannels(); ch < outputs; ++ch)
        piece.clear(ch, 0, numSamples);

    // A bypassed band runs until it has glided to the identity and its state
    // has emptied; from then on it is skipped, the groups the detected order
    // leaves out emptied too, so that it comes back from silence whatever the
    // order has done meanwhile. The bands that run share one interleaving.
    std::array<MultiChannelSmoothedIIRFilter*, equaliser::numBands> running;
    int numRunning = 0;
    for (size_t band = 0; band < (size_t)numBands; ++band)
    {
        auto& filter = bandFilters[band];
        if (bypassState[band] == 1 && filter.passesUnchanged())
            filter.clearState();
        else
            running[(size_t)numRunning++] = &filter;
    }
    // The entries of `running` past numRunning are uninitialised, so the count must go along. The
    // bands stand in it in ascending order.
    MultiChannelSmoothedIIRFilter::processInSeries(running.data(), numRunning, piece);

    // A gain change is spread over the piece: from 0 to -6 dB the factor runs from 1 to about
    // 0.501. The target must be kept as the next start, or the level would jump between pieces.
    applyGainRamp(piece, 0, numSamples, previousOutputGain, targetGain);
    previousOutputGain = targetGain;

    if (analyserEnabled.load())
        outputAnalyser.pushSamples(piece);
}

bool ZuzoDeAudioProcessor::isBusesLayoutSupported(const BusesLayout& layout) const
{
    return isAmbisonicLayoutSupported(layout, isReaperHost);
}

juce::AudioProcessorEditor* ZuzoDeAudioProcessor::createEditor()
{
    return new ZuzoDeAudioProcessorEditor(*this);
}

void ZuzoDeAudioProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    saveParameterState(parameters, destination);
}

void ZuzoDeAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // No band is redesigned here; the next piece finds the restored values different from the
    // caches and does it.
    restoreParameterState(parameters, data, sizeInBytes);
}

// Works from the parameters with a coefficient object of its own, so the audio filters and the
// change caches are left alone. The output gain is not part of the curve.
void ZuzoDeAudioProcessor::computeResponseCurve()
{
    // A digital filter has no response at or above Nyquist: below 40 kHz the
    // curve ends at the last frequency under it.
    const double rate = sampleRate.load();
    // At 32 kHz, for example, Nyquist is 16 kHz and 193 of the 200 points remain.
    const auto nyquist = std::lower_bound(responseFrequencies.begin(), responseFrequencies.end(), 0.5 * rate);
    const auto points = (size_t)std::distance(responseFrequencies.begin(), nyquist);
    responseMagnitudes.assign(points, 1.0);
    bandMagnitudes.resize(points);

    // With a rate of 0 no point lies below Nyquist, and the loop ends before anything is designed
    // at that rate.
    for (int band = 0; band < numBands && points > 0; ++band)
    {
        if (truncated(bypassParams[(size_t)band]->load()) == 1)
            continue;

        *responseCoefficients = designBand(currentSettings(band), rate);
        responseCoefficients->getMagnitudeForFrequencyArray(responseFrequencies.data(), bandMagnitudes.data(),
                                                            points, rate);
        // Bands in series multiply: two that each raise a frequency by 6 dB give 1.995 * 1.995 =
        // 3.98, or 12 dB.
        for (size_t i = 0; i < points; ++i)
            responseMagnitudes[i] *= bandMagnitudes[i];
    }
}

// The 0.2 s replaces the analysers' default of 0.5 s and outlasts prepare(), which recomputes the
// weight from the stored time constant.
void ZuzoDeAudioProcessor::startSpectrumAnalysis()
{
    inputAnalyser.setTimeConstant(0.2f);
    outputAnalyser.setTimeConstant(0.2f);
    analyserEnabled.store(true);
}

// When no frame waits, takeFrame() leaves its destination untouched, so the last spectrum stays.
// Both vectors hold fftSize values, the number it writes.
void ZuzoDeAudioProcessor::updateSpectra()
{
    inputAnalyser.takeFrame(inputSpectrum.data());
    outputAnalyser.takeFrame(outputSpectrum.data());
}

// After this the next analysis rises from the -100 dB floor instead of blending with the old
// spectra.
void ZuzoDeAudioProcessor::stopSpectrumAnalysis()
{
    analyserEnabled.store(false);
    inputAnalyser.clearSmoothing();
    outputAnalyser.clearSmoothing();
}

} // namespace zu::equaliser
