/*
 * Runs each in-phase and quadrature channel through a SparseFir of its own, because the filter's
 * history belongs to one signal and carries over from call to call.
 */
#include "monitor/UhjFirPhaseShifter.h"
#include "monitor/FirstOrderChannels.h"

namespace zu::monitor
{
namespace
{

// The position in these lists picks the filter, so X uses delayFilters[2] but hilbertFilters[1];
// each list must be as long as its filter array.
constexpr std::array<int, 3> delayedChannels{channelW, channelY, channelX};
constexpr std::array<int, 2> shiftedChannels{channelW, channelX};

} // namespace

void UhjFirPhaseShifter::prepare(const juce::dsp::ProcessSpec&, const juce::AudioBuffer<float>& delay,
                                 const juce::AudioBuffer<float>& hilbert)
{
    jassert(delay.getNumSamples() > 0 && hilbert.getNumSamples() > 0);

    // setResponse() copies the taps, so this negated vector need not outlive the call.
    std::vector<float> leading((size_t)hilbert.getNumSamples());
    for (size_t i = 0; i < leading.size(); ++i)
        leading[i] = -hilbert.getSample(0, (int)i);

    for (auto& filter : delayFilters)
        filter.setResponse(delay.getReadPointer(0), delay.getNumSamples());
    for (auto& filter : hilbertFilters)
        filter.setResponse(leading.data(), (int)leading.size());
}

void UhjFirPhaseShifter::reset()
{
    for (auto& filter : delayFilters)
        filter.reset();
    for (auto& filter : hilbertFilters)
        filter.reset();
}

void UhjFirPhaseShifter::process(juce::AudioBuffer<float>& inPhase, juce::AudioBuffer<float>& quadrature,
                                 int numSamples)
{
    // Channels outside the lists pass unchanged, and so are not delayed along with these.
    for (size_t i = 0; i < delayedChannels.size(); ++i)
        delayFilters[i].process(inPhase.getWritePointer(delayedChannels[i]), numSamples);
    for (size_t i = 0; i < shiftedChannels.size(); ++i)
        hilbertFilters[i].process(quadrature.getWritePointer(shiftedChannels[i]), numSamples);
}

} // namespace zu::monitor
