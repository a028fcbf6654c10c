#pragma once

#include <memory>

struct soxr;

namespace zu::monitor
{

/** Resamples impulse responses from one rate to another with the SoX
    resampler (very high quality, linear phase, time-aligned: a sample at t
    seconds stays at t seconds), keeping each response's level as a filter:
    the samples are scaled by fromRate / toRate, so that the response's
    gain at any frequency below both Nyquist frequencies stays. Equal rates
    copy. One thread at a time; allocates. */
class ResponseResampler
{
public:
    ResponseResampler(double fromRate, double toRate);
    ~ResponseResampler();

    /** False when the resampler could not be made. */
    bool isReady() const { return same || resampler != nullptr; }

    /** Writes `outLength` samples: the resampled response, padded with
        zeros or cut. */
    bool process(const float* in, int inLength, float* out, int outLength);

private:
    struct Deleter
    {
        void operator()(soxr* s) const;
    };

    double gain = 1.0;
    bool same = false;
    std::unique_ptr<soxr, Deleter> resampler;
};

} // namespace zu::monitor
