/*
 * Mixes ambisonic channels into one mono beam whose order may be fractional. Each process() call
 * limits the order, updates the per-degree weights, computes the per-channel coefficients for the
 * direction, and adds the channels in use with a ramp from the last block's gain to the new one.
 * The weights must be updated before the coefficients, because the normalisation reads them. Both
 * keep a previous copy, and the product of the two copies is where the ramp starts.
 */
#include "deesser/VirtualMicrophone.h"
#include "deesser/SphericalHarmonics.h"
#include "zu/Acn.h"
#include "zu/RealSphericalHarmonics.h"

#include <algorithm>
#include <cmath>

namespace zu::deesser
{

VirtualMicrophone::VirtualMicrophone(int maxOrderToUse)
    : maxOrder(juce::jmax(0, maxOrderToUse)), weights((size_t)maxOrder + 1, 0.0f),
      previousWeights((size_t)maxOrder + 1, 0.0f), upperWeights((size_t)maxOrder + 1, 0.0f),
      lowerWeights((size_t)maxOrder + 1, 0.0f), coefficients((size_t)channelsForOrder(maxOrder), 0.0f),
      previousCoefficients((size_t)channelsForOrder(maxOrder), 0.0f),
      referenceHarmonics((size_t)channelsForOrder(maxOrder), 0.0f)
{
    evaluateRealHarmonics(0.0, 0.0, maxOrder, referenceHarmonics.data());
    sn3dToN3d(referenceHarmonics.data(), maxOrder);
}

float VirtualMicrophone::limitOrder(float order) const noexcept
{
    // NaN reads as omnidirectional.
    return order > 0.0f ? juce::jmin(order, (float)maxOrder) : 0.0f;
}

void VirtualMicrophone::updateWeights(float order)
{
    // Copied ahead of the early return, so that a block with an unchanged order ramps between
    // equal weights instead of repeating the last change.
    std::copy(weights.begin(), weights.end(), previousWeights.begin());

    // lastOrder starts at -1, which no limited order can equal, so the first call always computes
    // the weights.
    if (order == lastOrder)
        return;

    // At maxOrder the blend is all of maxOrder, so no weights of a higher
    // order are ever needed.
    const int whole = (int)std::floor(order);
    // With maxOrder 3, order 1.25 blends orders 1 and 2 with a quarter of the upper one, over
    // three degrees; order 3 gives lower = 2 and blend = 1. With maxOrder 0, lower is -1 and its
    // weights stay 0.
    const int lower = whole >= maxOrder ? maxOrder - 1 : whole;
    const float blend = whole >= maxOrder ? 1.0f : order - (float)whole;
    const int count = lower + 2;

    std::fill(upperWeights.begin(), upperWeights.end(), 0.0f);
    std::fill(lowerWeights.begin(), lowerWeights.end(), 0.0f);
    inPhaseWeights(lower + 1, upperWeights.data());
    inPhaseWeights(lower, lowerWeights.data());

    for (int n = 0; n < (int)weights.size(); ++n)
        weights[(size_t)n] =
            n < count ? blend * upperWeights[(size_t)n] + (1.0f - blend) * lowerWeights[(size_t)n] : 0.0f;
    for (int n = count; n < (int)previousWeights.size(); ++n)
        previousWeights[(size_t)n] = 0.0f;

    numWeights = count;
    lastOrder = order;
}

float VirtualMicrophone::beamNormalisation() const
{
    // The beam's response in its look direction before normalisation:
    // sum over n of (2n + 1) w_n, as the squared SN3D harmonics of one degree
    // sum to 1 in every direction.
    float norm = 0.0f;
    // The front serves for every steering direction, as the sum does not depend on the angle. For
    // order 1 it is 1 + 3 * 1/3 = 2.
    for (int i = 0; i < channelsForOrder(numWeights - 1); ++i)
        norm += referenceHarmonics[(size_t)i] * referenceHarmonics[(size_t)i] *
                weights[(size_t)orderOfChannel(i)];
    return norm;
}

void VirtualMicrophone::computeBeamCoefficients(float azimuthDegrees, float elevationDegrees, int order,
                                                float* destination) const
{
    const int used = channelsForOrder(order);
    evaluateRealHarmonics(azimuthDegrees, elevationDegrees, order, destination);
    sn3dToN3d(destination, order);

    const float norm = beamNormalisation();
    for (int i = 0; i < used; ++i)
        destination[i] /= norm;
    // Together the two scalings multiply each SN3D harmonic by 2n + 1. An SN3D source in the look
    // direction then sums to the same value as the norm, which leaves a gain of 1.
    sn3dToN3d(destination, order);

    // Channels above this order are zeroed so that they ramp in from silence when a later block
    // raises the order.
    std::fill(destination + used, destination + channelsForOrder(maxOrder), 0.0f);
}

void VirtualMicrophone::process(const juce::AudioBuffer<float>& input, float azimuthDegrees,
                                float elevationDegrees, float order, juce::AudioBuffer<float>& sidechain)
{
    order = limitOrder(order);
    // Rounding up includes the upper of the two blended orders: 1.25 needs degrees up to 2, which
    // is nine channels.
    const int beamOrder = (int)std::ceil(order);

    updateWeights(order);
    computeBeamCoefficients(azimuthDegrees, elevationDegrees, beamOrder, coefficients.data());

    const int channels = juce::jmin(channelsForOrder(beamOrder), input.getNumChannels());
    const int numSamples = juce::jmin(input.getNumSamples(), sidechain.getNumSamples());

    if (sidechain.getNumChannels() > 0 && numSamples > 0)
        for (int i = 0; i < channels; ++i)
        {
            const int n = orderOfChannel(i);
            const float newGain = weights[(size_t)n] * coefficients[(size_t)i];
            const float oldGain = previousWeights[(size_t)n] * previousCoefficients[(size_t)i];
            sidechain.addFromWithRamp(0, 0, input.getReadPointer(i), numSamples, oldGain, newGain);
        }

    // Both vectors have the same size, so this copy does not allocate.
    previousCoefficients = coefficients;
}

// Only the coefficients go straight into their previous copy. The new weights stay in the current
// set, and the next process() copies them into the previous one as it begins.
void VirtualMicrophone::reset(float order, float azimuthDegrees, float elevationDegrees)
{
    order = limitOrder(order);
    updateWeights(order);
    computeBeamCoefficients(azimuthDegrees, elevationDegrees, (int)std::ceil(order),
                            previousCoefficients.data());
}

} // namespace zu::deesser
