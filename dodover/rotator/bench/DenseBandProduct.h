#pragma once

#include "rotator/engine/AmbiRotator.h"
#include "zu/Acn.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace zu::rotatorbench
{

/** The plain reference of the rotator's benchmarks: the band-diagonal
    product written straightforwardly, band by band, each output channel
    cleared and then one FloatVectorOperations multiply-add per matrix
    coefficient from the input block into an output block of its own. The
    matrix is the engine's for the angles. */
class DenseBandProduct
{
public:
    DenseBandProduct(int highestOrder, int blockSize, float yaw, float pitch, float roll)
        : order(highestOrder), output(zu::channelsForOrder(highestOrder), blockSize)
    {
        engine.prepare({48000.0, (juce::uint32)blockSize, (juce::uint32)zu::channelsForOrder(order)});
        engine.setOrder(order);
        engine.computeMatrix(yaw, pitch, roll, order);
    }

    void process(const juce::AudioBuffer<float>& input)
    {
        const auto& matrix = engine.getCurrentMatrix();
        const int n = input.getNumSamples();
        for (int l = 0; l <= order; ++l)
            for (int j = zu::channelsForOrder(l - 1); j < zu::channelsForOrder(l); ++j)
            {
                float* out = output.getWritePointer(j);
                juce::FloatVectorOperations::clear(out, n);
                for (int i = zu::channelsForOrder(l - 1); i < zu::channelsForOrder(l); ++i)
                    juce::FloatVectorOperations::addWithMultiply(out, input.getReadPointer(i), matrix(j, i),
                                                                 n);
            }
    }

    const juce::AudioBuffer<float>& getOutput() const noexcept { return output; }

private:
    int order;
    zu::AmbiRotator<float> engine;
    juce::AudioBuffer<float> output;
};

} // namespace zu::rotatorbench
