/*
 * Runs single-precision real FFTs through FFTW: the constructor makes one forward and one inverse
 * plan, and each transform then applies its plan to the arrays the caller passes in.
 */
#include "zu/RealFft.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>

namespace zu
{

// Requests at least one float, so a count of 0 still makes a valid request while size() reports 0.
AlignedFloats::AlignedFloats(std::size_t n)
    : samples(static_cast<float*>(fftwf_malloc(std::max<std::size_t>(n, 1) * sizeof(float)))), count(n)
{
    std::fill(samples.get(), samples.get() + n, 0.0f);
}

void AlignedFloats::Free::operator()(float* p) const noexcept
{
    fftwf_free(p);
}

RealFft::RealFft(int size) : length(size)
{
    static std::once_flag threadSafe;
    std::call_once(threadSafe, [] { fftwf_make_planner_thread_safe(); });

    // Planning may use the arrays it plans on: plan on scratch ones.
    AlignedFloats time((std::size_t)size), spectrum(alignedSpectrumFloats((std::size_t)bins()));
    auto* complexBins = reinterpret_cast<fftwf_complex*>(spectrum.data());
    // The scratch arrays die with the constructor; the plans stay usable because execution names
    // new arrays, which must match these in alignment and be out of place.
    forwardPlan = fftwf_plan_dft_r2c_1d(size, time.data(), complexBins, FFTW_ESTIMATE);
    inversePlan = fftwf_plan_dft_c2r_1d(size, complexBins, time.data(), FFTW_ESTIMATE);
}

RealFft::~RealFft()
{
    fftwf_destroy_plan(static_cast<fftwf_plan>(forwardPlan));
    fftwf_destroy_plan(static_cast<fftwf_plan>(inversePlan));
}

void RealFft::forward(const float* time, float* bins) const noexcept
{
    fftwf_execute_dft_r2c(static_cast<fftwf_plan>(forwardPlan), const_cast<float*>(time),
                          reinterpret_cast<fftwf_complex*>(bins));
}

void RealFft::inverse(float* bins, float* time) const noexcept
{
    fftwf_execute_dft_c2r(static_cast<fftwf_plan>(inversePlan), reinterpret_cast<fftwf_complex*>(bins), time);
}

} // namespace zu
