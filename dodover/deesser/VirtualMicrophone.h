#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace zu::deesser
{

/** A steerable beam over an ambisonic input (ACN, SN3D), mixed down to one
    mono sidechain channel.

    The beam has a fractional order F from 0 (omnidirectional: W alone) to
    maxOrder, in-phase weights (no rear lobes) blended between the two
    neighbouring integer orders, and unity gain in its look direction. Each
    channel's gain ramps linearly over the block from the previous block's
    gain, so steering never clicks. Angles in degrees. Sized for maxOrder at
    construction; process() and reset() run on the audio thread and never
    allocate. */
class VirtualMicrophone
{
public:
    explicit VirtualMicrophone(int maxOrder);

    /** Adds this block's beam into channel 0 of sidechain (the caller clears
        it first). F is held to 0..maxOrder; only the input's channels of
        degree up to ceil(F) are read. */
    void process(const juce::AudioBuffer<float>& input, float azimuthDegrees, float elevationDegrees,
                 float order, juce::AudioBuffer<float>& sidechain);

    /** Makes the beam for these values the previous block's, so the next
        process() with the same values applies constant gains. */
    void reset(float order, float azimuthDegrees, float elevationDegrees);

    int getMaxOrder() const noexcept { return maxOrder; }

private:
    float limitOrder(float order) const noexcept;
    void updateWeights(float order);
    float beamNormalisation() const;
    void computeBeamCoefficients(float azimuthDegrees, float elevationDegrees, int order,
                                 float* destination) const;

    int maxOrder;

    // Per degree; entries beyond numWeights are kept at 0.
    std::vector<float> weights, previousWeights, upperWeights, lowerWeights;
    int numWeights = 0;

    // Per ACN channel; entries beyond the count in use are kept at 0.
    std::vector<float> coefficients, previousCoefficients;
    std::vector<float> referenceHarmonics; // SN3D harmonics of the front, times sqrt(2n + 1)

    float lastOrder = -1.0f;
};

} // namespace zu::deesser
