#include "monitor/BinauralDecoder.h"
#include "zu/Acn.h"

#include <algorithm>
#include <array>

namespace zu::monitor
{
namespace
{

constexpr int binCount = BinauralDecoder::partitionSize + 1;
constexpr std::size_t spectrumStride = alignedSpectrumFloats(binCount);
constexpr std::size_t windowLength = 2 * BinauralDecoder::partitionSize;
constexpr double crossfadeSeconds = 0.05;

// True for channels whose response at the right ear is the left one negated; they go into a
// separate sum.
constexpr auto negatedInRightEar = []
{
    std::array<bool, BinauralDecoder::maxChannels> negated{};
    for (int k = 0; k < BinauralDecoder::maxChannels; ++k)
        negated[(size_t)k] = leftRightSign(k) < 0;
    return negated;
}();

// sum += x h over interleaved complex bins, h in the filters' layout;
// written so that the compiler vectorises it without shuffling h.
void multiplyAdd(const float* __restrict x, const float* __restrict h, std::size_t half,
                 float* __restrict sum) noexcept
{
    const float* __restrict doubledReal = h;
    const float* __restrict signedImaginary = h + half;
    for (int b = 0; b < 2 * binCount; b += 2)
    {
        // Complex product with h stored as (re, re) in the first half and (-im, im) in the second:
        // (1 + 2i)(3 + 4i) gives 1 x 3 + 2 x -4 = -5 and 2 x 3 + 1 x 4 = 10.
        sum[b] += x[b] * doubledReal[b] + x[b + 1] * signedImaginary[b];
        sum[b + 1] += x[b + 1] * doubledReal[b + 1] + x[b] * signedImaginary[b + 1];
    }
}

void clear(float* data, std::size_t count) noexcept
{
    std::fill(data, data + count, 0.0f);
}

} // namespace

/** The spectra of each channel's latest partitions, the current one at
    `head` (held by the decoder), older ones before it, in a ring. Each
    channel's ring is one slot longer than it needs, so that the channels'
    current slots do not fall on the same cache sets. */
struct BinauralDecoder::History
{
    explicit History(int partitions)
        : capacity(partitions),
          spectra((std::size_t)maxChannels * (std::size_t)(partitions + 1) * spectrumStride)
    {
    }

    float* slot(int channel, int index) noexcept
    {
        return spectra.data() +
               ((std::size_t)channel * (std::size_t)(capacity + 1) + (std::size_t)index) * spectrumStride;
    }

    /** The slot `ago` (below capacity) partitions before the one at `head`. */
    float* slotBefore(int channel, int head, int ago) noexcept
    {
        // Adding capacity keeps the remainder from going negative: head 0, ago 1, capacity 4 gives
        // slot 3.
        return slot(channel, (head - ago + capacity) % capacity);
    }

    const int capacity;
    AlignedFloats spectra;
};

/** A posted set on its way to the audio thread, and what the audio thread
    gave up for it on the way back. */
struct BinauralDecoder::Delivery
{
    std::unique_ptr<BinauralFilters> filters;
    std::unique_ptr<History> history; // present when the set needs more partitions than held
};

/** One set's sums: the spectra of the older partitions (formed once per
    partition), the full sums, and the ears in time. */
struct BinauralDecoder::Ears
{
    AlignedFloats tailPositive{spectrumStride}, tailNegative{spectrumStride};
    AlignedFloats positive{spectrumStride}, negative{spectrumStride};
    AlignedFloats left{windowLength}, right{windowLength};
};

BinauralDecoder::BinauralDecoder(int longestResponse)
    : reservedPartitions(juce::jmax(1, (longestResponse + partitionSize - 1) / partitionSize)),
      ears(std::make_unique<Ears>()), fadingEars(std::make_unique<Ears>())
{
}

BinauralDecoder::~BinauralDecoder()
{
    delete outgoing;
    delete pending.exchange(nullptr);
    delete retired.exchange(nullptr);
}

void BinauralDecoder::prepare(const juce::dsp::ProcessSpec& spec)
{
    preparedChannels = juce::jlimit(0, maxChannels, (int)spec.numChannels);
    fadeLength = juce::jmax(1, juce::roundToInt(crossfadeSeconds * spec.sampleRate));
    if (windows.size() == 0)
        windows = AlignedFloats((std::size_t)maxChannels * windowLength);
    if (history == nullptr)
    {
        // Written once here, so its pages are in memory before the audio
        // thread reaches them.
        history = std::make_unique<History>(reservedPartitions);
        historyCapacity = history->capacity;
    }
    reset();
}

void BinauralDecoder::reset()
{
    finishCrossfade();
    fill = 0;
    head = 0;
    activeChannels = 0; // channels start without a past as they come into use
}

void BinauralDecoder::install(const BinauralResponses& responses)
{
    auto set = std::make_unique<BinauralFilters>(responses, fft);
    // A pending set goes, and with it any larger ring it carried: the ring
    // in use is what the next post measures against.
    delete pending.exchange(nullptr);
    collectGarbage();
    delete outgoing;
    outgoing = nullptr;

    if (history == nullptr || history->capacity < set->partitions())
    {
        history = std::make_unique<History>(juce::jmax(reservedPartitions, set->partitions()));
        activeChannels = 0;
    }
    historyCapacity = history->capacity;
    filters = std::move(set);
    if (fill > 0)
        accumulateTails(*filters, *ears);
}

void BinauralDecoder::post(const BinauralResponses& responses)
{
    // Besides freeing memory, this empties retired; until that happens takePosted() takes no new
    // set.
    collectGarbage();

    auto delivery = std::make_unique<Delivery>();
    delivery->filters = std::make_unique<BinauralFilters>(responses, fft);
    if (delivery->filters->partitions() > historyCapacity)
    {
        historyCapacity = delivery->filters->partitions();
        delivery->history = std::make_unique<History>(historyCapacity);
    }

    // A set never taken is replaced; a larger history it carried is still owed.
    std::unique_ptr<Delivery> untaken(pending.exchange(nullptr));
    // Example: a ring of 4 is held and a 12-partition set is waiting with its ring. A 10-partition
    // set posted now brings no ring, since historyCapacity is already 12, but would overrun the 4
    // without the one it inherits.
    if (untaken != nullptr && untaken->history != nullptr && delivery->history == nullptr)
        delivery->history = std::move(untaken->history);
    // Ownership passes to the audio thread here. Calls to post() must not overlap, since a plain
    // store would lose a delivery stored in between.
    pending.store(delivery.release());
}

void BinauralDecoder::collectGarbage()
{
    delete retired.exchange(nullptr);
}

void BinauralDecoder::finishCrossfade()
{
    if (outgoing != nullptr)
    {
        // Empty: a set is taken only when it is, and only this thread fills it.
        retired.store(outgoing);
        outgoing = nullptr;
    }
    fadePosition = 0;
}

void BinauralDecoder::takePosted()
{
    if (outgoing != nullptr || retired.load() != nullptr)
        return; // a crossfade runs, or the last one's leftovers are not collected yet

    Delivery* delivery = pending.exchange(nullptr);
    if (delivery == nullptr)
        return;
    taken.fetch_add(1);

    if (delivery->history != nullptr)
    {
        // The input history carries over to the larger ring.
        auto& larger = *delivery->history;
        for (int k = 0; k < activeChannels; ++k)
            for (int ago = 0; ago <= pastPartitions[(size_t)k]; ++ago)
            {
                const float* from = history->slotBefore(k, head, ago);
                std::copy(from, from + spectrumStride, larger.slotBefore(k, head, ago));
            }
        std::swap(history, delivery->history);
    }

    std::swap(filters, delivery->filters);
    outgoing = delivery;
    if (outgoing->filters == nullptr)
    {
        finishCrossfade();
    }
    else
    {
        // The old set keeps the sums formed for this partition; the new one
        // gets its own.
        std::swap(ears, fadingEars);
        fadePosition = 0;
    }
    if (fill > 0)
        accumulateTails(*filters, *ears);
}

void BinauralDecoder::activateChannels(int count)
{
    for (int k = activeChannels; k < count; ++k)
    {
        clear(windows.data() + (std::size_t)k * windowLength, windowLength);
        pastPartitions[(size_t)k] = 0;
    }
    activeChannels = count;
}

void BinauralDecoder::advanceHistory()
{
    head = (head + 1) % history->capacity;
    const int deepest = history->capacity - 1;
    for (int k = 0; k < activeChannels; ++k)
        pastPartitions[(size_t)k] = juce::jmin(pastPartitions[(size_t)k] + 1, deepest);
}

float* BinauralDecoder::historySlot(int channel, int partitionsAgo) const noexcept
{
    return history->slotBefore(channel, head, partitionsAgo);
}

void BinauralDecoder::accumulateTails(const BinauralFilters& set, Ears& sums) const
{
    clear(sums.tailPositive.data(), spectrumStride);
    clear(sums.tailNegative.data(), spectrumStride);
    const int channels = juce::jmin(activeChannels, set.channels());
    for (int k = 0; k < channels; ++k)
    {
        float* sum = negatedInRightEar[(size_t)k] ? sums.tailNegative.data() : sums.tailPositive.data();
        const int partitions = juce::jmin(set.partitions(), pastPartitions[(size_t)k] + 1);
        for (int j = 1; j < partitions; ++j)
            multiplyAdd(historySlot(k, j), set.spectrum(k, j), set.halfStride(), sum);
    }
}

void BinauralDecoder::startPartition()
{
    accumulateTails(*filters, *ears);
    if (outgoing != nullptr)
        accumulateTails(*outgoing->filters, *fadingEars);
}

void BinauralDecoder::renderEars(const BinauralFilters& set, Ears& sums)
{
    float* positive = sums.positive.data();
    float* negative = sums.negative.data();
    std::copy(sums.tailPositive.data(), sums.tailPositive.data() + spectrumStride, positive);
    std::copy(sums.tailNegative.data(), sums.tailNegative.data() + spectrumStride, negative);

    const int channels = juce::jmin(activeChannels, set.channels());
    for (int k = 0; k < channels; ++k)
        multiplyAdd(historySlot(k, 0), set.spectrum(k, 0), set.halfStride(),
                    negatedInRightEar[(size_t)k] ? negative : positive);

    // Left is p + n and right is p - n, so each channel is multiplied once rather than per ear:
    // sums of 3 and 1 give 4 and 2.
    for (int b = 0; b < 2 * binCount; ++b)
    {
        const float p = positive[b], n = negative[b];
        positive[b] = p + n;
        negative[b] = p - n;
    }
    fft.inverse(positive, sums.left.data());
    fft.inverse(negative, sums.right.data());
}

void BinauralDecoder::process(const juce::AudioBuffer<float>& input, int channels,
                              juce::AudioBuffer<float>& output, int numSamples)
{
    if (output.getNumChannels() < 2)
        return;
    if (history != nullptr)
        takePosted();
    if (history == nullptr || filters == nullptr)
    {
        // Never prepared, or no set yet.
        output.clear(0, 0, numSamples);
        output.clear(1, 0, numSamples);
        return;
    }

    const int used = juce::jmax(filters->channels(), outgoing != nullptr ? outgoing->filters->channels() : 0);
    const int wanted = juce::jmin(channels, preparedChannels, input.getNumChannels(), used);
    if (wanted > activeChannels)
        activateChannels(wanted);
    activeChannels = wanted;

    float* left = output.getWritePointer(0);
    float* right = output.getWritePointer(1);
    constexpr int partition = partitionSize;

    for (int done = 0; done < numSamples;)
    {
        const int length = juce::jmin(numSamples - done, partition - fill);
        if (fill == 0)
            startPartition();

        for (int k = 0; k < activeChannels; ++k)
        {
            float* window = windows.data() + (std::size_t)k * windowLength;
            std::copy(input.getReadPointer(k, done), input.getReadPointer(k, done) + length,
                      window + partition + fill);
            fft.forward(window, historySlot(k, 0));
        }

        renderEars(*filters, *ears);
        const float* newLeft = ears->left.data() + partition + fill;
        const float* newRight = ears->right.data() + partition + fill;
        if (outgoing == nullptr)
        {
            juce::FloatVectorOperations::copy(left + done, newLeft, length);
            juce::FloatVectorOperations::copy(right + done, newRight, length);
        }
        else
        {
            renderEars(*outgoing->filters, *fadingEars);
            const float* oldLeft = fadingEars->left.data() + partition + fill;
            const float* oldRight = fadingEars->right.data() + partition + fill;
            for (int i = 0; i < length; ++i)
            {
                const float g = juce::jmin(1.0f, (float)(fadePosition + i + 1) / (float)fadeLength);
                left[done + i] = oldLeft[i] + g * (newLeft[i] - oldLeft[i]);
                right[done + i] = oldRight[i] + g * (newRight[i] - oldRight[i]);
            }
            fadePosition += length;
        }

        fill += length;
        done += length;
        if (fill == partition)
        {
            for (int k = 0; k < activeChannels; ++k)
            {
                float* window = windows.data() + (std::size_t)k * windowLength;
                std::copy(window + partition, window + windowLength, window);
                clear(window + partition, (std::size_t)partition);
            }
            advanceHistory();
            fill = 0;
        }
        if (outgoing != nullptr && fadePosition >= fadeLength)
            finishCrossfade();
    }
}

} // namespace zu::monitor
