/*
 * Filters first-order channels in place through two chains of all-pass sections whose outputs
 * differ in phase by about 90 degrees over most of the audio band. setUp() must run first, because
 * JUCE's IIR filters pass samples unchanged until they have coefficients. Filter state carries
 * over between calls, so blocks must arrive in order.
 */
#include "monitor/UhjAllpassNetwork.h"
#include "monitor/FirstOrderChannels.h"

namespace zu::monitor
{
namespace
{

constexpr std::array<float, UhjAllpassNetwork::numSections> inPhaseTable{0.6923878f, 0.93606544f, 0.9882295f,
                                                                         0.99874884f};
constexpr std::array<float, UhjAllpassNetwork::numSections> quadratureTable{0.40219212f, 0.8561711f,
                                                                            0.97229093f, 0.9952885f};

// (a - z^-2) / (1 - a z^-2) with a = c^2 in single precision.
juce::IIRCoefficients allpassSection(float c)
{
    // For the first in-phase entry, 0.6923878 squared gives a of about 0.4794. The numerator
    // mirrors the denominator, so the gain is 1 at every frequency and only the phase changes.
    const float a = c * c;
    return juce::IIRCoefficients(a, 0.0, -1.0, 1.0, 0.0, -a);
}

} // namespace

void UhjAllpassNetwork::setUp()
{
    for (int c = 0; c < numChannels; ++c)
    {
        for (int s = 0; s < numSections; ++s)
        {
            inPhaseAllpass[(size_t)s][(size_t)c].setCoefficients(allpassSection(inPhaseTable[(size_t)s]));
            quadratureAllpass[(size_t)s][(size_t)c].setCoefficients(
                allpassSection(quadratureTable[(size_t)s]));
        }
        // Gives y[n] = x[n-1]: from a cleared state 1, 2, 3 comes out as 0, 1, 2.
        oneSampleDelay[(size_t)c].setCoefficients(juce::IIRCoefficients(0.0, 1.0, 0.0, 1.0, 0.0, 0.0));
    }
}

void UhjAllpassNetwork::process(juce::AudioBuffer<float>& inPhase, juce::AudioBuffer<float>& quadrature,
                                int numSamples)
{
    for (int c : {channelW, channelY, channelX})
    {
        float* samples = inPhase.getWritePointer(c);
        for (auto& section : inPhaseAllpass)
            section[(size_t)c].processSamples(samples, numSamples);
        oneSampleDelay[(size_t)c].processSamples(samples, numSamples);
    }

    // Y is filtered only in the in-phase buffer, and Z in neither.
    for (int c : {channelW, channelX})
    {
        float* samples = quadrature.getWritePointer(c);
        for (auto& section : quadratureAllpass)
            section[(size_t)c].processSamples(samples, numSamples);
    }
}

} // namespace zu::monitor
