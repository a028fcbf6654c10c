#pragma once

#include "zu/dynamics/GainComputers.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace zu::deesser
{

/** Turns the band-limited mono sidechain into one linear gain per sample: a
    200 ms RMS detector, a hard-knee downward gain computer (threshold in dB,
    ratio, no make-up), and attack/release smoothing of the reduction in dB.

    Times in ms. prepare() where the host prepares; setParameters(),
    process() and reset() on the audio thread, allocation-free. */
class DeesserDynamics
{
public:
    /** Stores the rate, sizes the gains for the maximum block size,
        recomputes the coefficients and resets. The sidechain is one channel:
        the channel count is not used. */
    void prepare(const juce::dsp::ProcessSpec& spec);

    /** One block's parameter set; recomputes the attack and release
        coefficients. */
    void setParameters(float thresholdDb, float ratio, float attackMs, float releaseMs);

    /** Fills the gains of numSamples samples (at most the prepared block
        size; the rest of the gains are 0) and, when given, gainsOut. A
        detector driven non-finite by the input restarts after the block. */
    void process(const float* sidechain, int numSamples, float* gainsOut = nullptr);

    /** Clears the detector, the reduction and the gains. */
    void reset();

    /** The gain of every sample of the last block. */
    const float* getGains() const noexcept { return gainVector.data(); }
    int getMaximumBlockSize() const noexcept { return (int)gainVector.size(); }

    float getAttackCoefficient() const noexcept { return attackCoefficient; }
    float getReleaseCoefficient() const noexcept { return releaseCoefficient; }

private:
    void updateCoefficients();

    dynamics::CompressorGainComputer<float> gainComputer{-25.0f, 0.0f, 4.0f}; // hard knee
    float attackTime = 0.05f;
    float releaseTime = 0.1f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    double sampleRate = 0.0;
    float rmsCoefficient = 0.0f;
    float rmsLevel = 0.0f;  // linear; the square root of the running mean square
    float reduction = 0.0f; // dB, 0 or negative
    std::vector<float> gainVector;
    int writtenLength = 0; // gains of the last block; those past it are 0
};

} // namespace zu::deesser
