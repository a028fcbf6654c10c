/*
 * Turns one band's settings into biquad coefficients by picking the JUCE design for the band type.
 * The frequency is first capped below Nyquist for the given rate, and identityBand() supplies the
 * pass-through section that can stand in for a design.
 */
#include "equaliser/BandDesign.h"

#include "equaliser/EqualiserParameters.h"
#include "zu/Decibels.h"

#include <juce_dsp/juce_dsp.h>

namespace zu::equaliser
{

float highestDesignFrequency(double sampleRate)
{
    // At 32 kHz this gives 0.5 * 32000 * 0.99 = 15840 Hz.
    return (float)(0.5 * sampleRate * 0.99);
}

std::array<float, 6> designBand(const BandSettings& band, double sampleRate)
{
    using Designs = juce::dsp::IIR::ArrayCoefficients<float>;
    const float f = juce::jmin(band.frequency, highestDesignFrequency(sampleRate));
    const float q = band.q;
    const float g = decibelsToGain(band.gainDb);

    // An out-of-range type keeps its number through the cast and lands in the default branch.
    switch ((BandType)band.type)
    {
    case BandType::lowShelf:
        return Designs::makeLowShelf(sampleRate, f, q, g);
    case BandType::highPass:
        return Designs::makeHighPass(sampleRate, f, q);
    case BandType::lowPass:
        return Designs::makeLowPass(sampleRate, f, q);
    case BandType::highShelf:
        return Designs::makeHighShelf(sampleRate, f, q, g);
    case BandType::bandPass:
        return Designs::makeBandPass(sampleRate, f, q);
    case BandType::notch:
        return Designs::makeNotch(sampleRate, f, q);
    case BandType::peak:
    default:
        return Designs::makePeakFilter(sampleRate, f, q, g);
    }
}

std::array<float, 6> identityBand()
{
    return {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
}

} // namespace zu::equaliser
