/*
 * Converts one response per process() call with a single-channel soxr instance that the
 * constructor makes once; with equal rates there is no instance and the samples are copied.
 */
#include "monitor/sofa/ResponseResampler.h"

#include <soxr.h>

#include <algorithm>

namespace zu::monitor
{

void ResponseResampler::Deleter::operator()(soxr* s) const
{
    soxr_delete(s);
}

// Going from 44100 to 48000 the gain is 0.91875, which offsets the greater number of samples per
// second.
ResponseResampler::ResponseResampler(double fromRate, double toRate)
    : gain(fromRate / toRate), same(fromRate == toRate)
{
    if (same)
        return;
    soxr_error_t error = nullptr;
    const auto quality = soxr_quality_spec(SOXR_VHQ, SOXR_LINEAR_PHASE);
    const auto io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    resampler.reset(soxr_create(fromRate, toRate, 1, &error, &io, &quality, nullptr));
    if (error != nullptr)
        resampler.reset();
}

ResponseResampler::~ResponseResampler() = default;

bool ResponseResampler::process(const float* in, int inLength, float* out, int outLength)
{
    if (same)
    {
        const int copied = std::min(inLength, outLength);
        std::copy(in, in + copied, out);
        std::fill(out + copied, out + outLength, 0.0f);
        return true;
    }
    // Clearing drops what the previous response left in the filter, so calls don't bleed into each
    // other.
    if (resampler == nullptr || soxr_clear(resampler.get()) != nullptr)
        return false;

    std::size_t used = 0, written = 0, flushed = 0;
    // The filter holds back its tail until the second call, with null input, marks the end; that
    // output goes right after the first part.
    if (soxr_process(resampler.get(), in, (std::size_t)inLength, &used, out, (std::size_t)outLength,
                     &written) != nullptr ||
        soxr_process(resampler.get(), nullptr, 0, nullptr, out + written, (std::size_t)outLength - written,
                     &flushed) != nullptr)
        return false;
    const auto total = written + flushed;
    std::fill(out + total, out + outLength, 0.0f);
    const auto g = (float)gain;
    for (std::size_t i = 0; i < total; ++i)
        out[i] *= g;
    return true;
}

} // namespace zu::monitor
