#pragma once

#include "zu/Lanes.h"

#include <utility>

// The inner loops of AmbiRotator: one band's outputs from its inputs, static
// or ramped. Every output is a sum that starts at +0 and adds coefficient
// times input over the cells it reads, in increasing input channel order, so
// it gives the numbers of a multiply-add per coefficient onto a cleared
// channel; cells that are zero in every matrix involved are not read.
namespace zu::bandkernels
{

// The per-run helpers must be inlined into their loops: called, their
// register sums go through memory at every run.
#define ZU_BAND_KERNEL_INLINE inline __attribute__((always_inline))

// Lane k of register r becomes lane r of register k.
inline void transpose(Lanes<float> (&x)[4]) noexcept
{
    const Lanes<float> t0 = __builtin_shufflevector(x[0], x[1], 0, 4, 1, 5),
                       t1 = __builtin_shufflevector(x[0], x[1], 2, 6, 3, 7),
                       t2 = __builtin_shufflevector(x[2], x[3], 0, 4, 1, 5),
                       t3 = __builtin_shufflevector(x[2], x[3], 2, 6, 3, 7);
    x[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    x[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    x[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    x[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

inline void transpose(Lanes<double> (&x)[2]) noexcept
{
    const Lanes<double> t0 = __builtin_shufflevector(x[0], x[1], 0, 2),
                        t1 = __builtin_shufflevector(x[0], x[1], 1, 3);
    x[0] = t0;
    x[1] = t1;
}

// Outputs of the static product over four registers of samples from `at`,
// the sums of several outputs side by side in registers so that each input
// is loaded once for all of them; coefficients[o][i] is output o's
// coefficient of inputs[i].
template <typename T, int outputs>
ZU_BAND_KERNEL_INLINE void sumBand(T* const* out, const T* const* inputs, const T* const* coefficients,
                                   int count, int at) noexcept
{
    constexpr int lanes = laneCount<T>;
    Lanes<T> sum[outputs][4] = {};
    for (int i = 0; i < count; ++i)
    {
        const T* in = inputs[i] + at;
        const Lanes<T> x[4] = {loadLanes(in), loadLanes(in + lanes), loadLanes(in + 2 * lanes),
                               loadLanes(in + 3 * lanes)};
        for (int o = 0; o < outputs; ++o)
        {
            const T c = coefficients[o][i];
            for (int r = 0; r < 4; ++r)
                sum[o][r] += c * x[r];
        }
    }
    for (int o = 0; o < outputs; ++o)
        for (int r = 0; r < 4; ++r)
            storeLanes(out[o] + at + r * lanes, sum[o][r]);
}

// The same sums for `outputs` channels over a whole tile: register-wide runs,
// then sample by sample for the rest.
template <typename T, int outputs>
ZU_BAND_KERNEL_INLINE void sumBandTile(T* const* out, const T* const* inputs, const T* const* coefficients,
                                       int count, int length) noexcept
{
    constexpr int run = 4 * laneCount<T>;
    int s = 0;
    for (; s + run <= length; s += run)
        sumBand<T, outputs>(out, inputs, coefficients, count, s);
    for (; s < length; ++s)
        for (int o = 0; o < outputs; ++o)
        {
            T sum = 0;
            for (int i = 0; i < count; ++i)
                sum += coefficients[o][i] * inputs[i][s];
            out[o][s] = sum;
        }
}

// One register group of a ramped band's outputs over `run` samples from
// `at`: per input, its gains (one lane per output) advance by their steps
// sample after sample while the sums of the run stay in registers; the sums
// are then written to the group's outputs (the first `outputs` lanes).
template <typename T, int run>
ZU_BAND_KERNEL_INLINE void rampGroup(T* const* out, int outputs, const T* const* inputs, int count,
                                     Lanes<T>* gains, const Lanes<T>* steps, int at) noexcept
{
    Lanes<T> sums[run] = {};
    for (int i = 0; i < count; ++i)
    {
        Lanes<T> gain = gains[i];
        const Lanes<T> step = steps[i];
        const T* in = inputs[i] + at;
        for (int k = 0; k < run; ++k)
        {
            sums[k] += gain * in[k];
            gain += step;
        }
        gains[i] = gain;
    }
    // Turned a register's worth of samples at a time, so the sums never go
    // through memory lane by lane.
    constexpr int lanes = laneCount<T>;
    if constexpr (run % lanes == 0)
        for (int k = 0; k < run; k += lanes)
        {
            Lanes<T> turned[lanes];
            for (int j = 0; j < lanes; ++j)
                turned[j] = sums[k + j];
            transpose(turned);
            for (int lane = 0; lane < lanes; ++lane) // a fixed count, so the lanes stay in registers
                if (lane < outputs)
                    storeLanes(out[lane] + at + k, turned[lane]);
        }
    else
        for (int lane = 0; lane < outputs; ++lane)
            for (int k = 0; k < run; ++k)
                out[lane][at + k] = sums[k][lane];
}

// Rows +m and -m of a band that reads only its diagonal and anti-diagonal,
// in place: each output takes at most its own input and its partner's.
// Role bits as BandPlan's: 1 row + from +, 2 row + from -, 4 row - from -,
// 8 row - from +. Channel -m comes first in both sums.
template <typename T, int roles>
void rotatePair(T* plus, T* minus, T aPlus, T bPlus, T aMinus, T bMinus, int length) noexcept
{
    constexpr int lanes = laneCount<T>, run = 4 * lanes;
    int s = 0;
    for (; s + run <= length; s += run)
    {
        Lanes<T> xp[4], xm[4], yp[4] = {}, ym[4] = {};
        for (int r = 0; r < 4; ++r)
        {
            xp[r] = loadLanes(plus + s + r * lanes);
            xm[r] = loadLanes(minus + s + r * lanes);
        }
        for (int r = 0; r < 4; ++r)
        {
            if constexpr ((roles & 2) != 0)
                yp[r] += bPlus * xm[r];
            if constexpr ((roles & 1) != 0)
                yp[r] += aPlus * xp[r];
            if constexpr ((roles & 4) != 0)
                ym[r] += aMinus * xm[r];
            if constexpr ((roles & 8) != 0)
                ym[r] += bMinus * xp[r];
        }
        for (int r = 0; r < 4; ++r)
        {
            storeLanes(plus + s + r * lanes, yp[r]);
            storeLanes(minus + s + r * lanes, ym[r]);
        }
    }
    for (; s < length; ++s)
    {
        const T xp = plus[s], xm = minus[s];
        T yp = 0, ym = 0;
        if constexpr ((roles & 2) != 0)
            yp += bPlus * xm;
        if constexpr ((roles & 1) != 0)
            yp += aPlus * xp;
        if constexpr ((roles & 4) != 0)
            ym += aMinus * xm;
        if constexpr ((roles & 8) != 0)
            ym += bMinus * xp;
        plus[s] = yp;
        minus[s] = ym;
    }
}

// Row 0 of such a band, in place: its own input times its diagonal cell.
template <typename T>
void rotateCentre(T* centre, T a, int length) noexcept
{
    constexpr int lanes = laneCount<T>, run = 4 * lanes;
    int s = 0;
    for (; s + run <= length; s += run)
        for (int r = 0; r < 4; ++r)
        {
            Lanes<T> y = {};
            y += a * loadLanes(centre + s + r * lanes);
            storeLanes(centre + s + r * lanes, y);
        }
    for (; s < length; ++s)
    {
        T y = 0;
        y += a * centre[s];
        centre[s] = y;
    }
}

// The channels of a ramped pairs band, one position (m, -m) per lane.
template <typename T>
struct PairLanes
{
    static constexpr int lanes = laneCount<T>;
    T* plusOut[lanes];
    T* minusOut[lanes];
    const T* plusIn[lanes];
    const T* minusIn[lanes];
};

// One register group of positions of a ramped pairs band over `length`
// samples, in place: the four gains of each position (+ from +, + from -,
// - from -, - from +, one lane per position) advance by their steps sample
// after sample; a run of samples of each lane's channels is turned so that a
// register holds one sample of every lane, and the outputs are turned back.
// All of a run's inputs are read before any output is written.
template <typename T, int roles>
void rampPairs(const PairLanes<T>& c, Lanes<T> (&gains)[4], const Lanes<T> (&steps)[4], int length) noexcept
{
    constexpr int lanes = laneCount<T>;
    Lanes<T> g[4] = {gains[0], gains[1], gains[2], gains[3]};

    const auto sample = [&g, &steps](Lanes<T> xp, Lanes<T> xm, Lanes<T>& yp, Lanes<T>& ym)
    {
        yp = Lanes<T>{};
        ym = Lanes<T>{};
        if constexpr ((roles & 2) != 0)
            yp += g[1] * xm;
        if constexpr ((roles & 1) != 0)
            yp += g[0] * xp;
        if constexpr ((roles & 4) != 0)
            ym += g[2] * xm;
        if constexpr ((roles & 8) != 0)
            ym += g[3] * xp;
        for (int role = 0; role < 4; ++role)
            if ((roles >> role) & 1)
                g[role] += steps[role];
    };

    int s = 0;
    for (; s + lanes <= length; s += lanes)
    {
        Lanes<T> xp[lanes], xm[lanes], yp[lanes], ym[lanes];
        for (int lane = 0; lane < lanes; ++lane)
        {
            xp[lane] = loadLanes(c.plusIn[lane] + s);
            xm[lane] = loadLanes(c.minusIn[lane] + s);
        }
        transpose(xp);
        transpose(xm);
        for (int k = 0; k < lanes; ++k)
            sample(xp[k], xm[k], yp[k], ym[k]);
        transpose(yp);
        transpose(ym);
        for (int lane = 0; lane < lanes; ++lane)
        {
            storeLanes(c.plusOut[lane] + s, yp[lane]);
            storeLanes(c.minusOut[lane] + s, ym[lane]);
        }
    }
    for (; s < length; ++s)
    {
        Lanes<T> xp, xm, yp, ym;
        for (int lane = 0; lane < lanes; ++lane)
        {
            xp[lane] = c.plusIn[lane][s];
            xm[lane] = c.minusIn[lane][s];
        }
        sample(xp, xm, yp, ym);
        for (int lane = 0; lane < lanes; ++lane)
        {
            c.plusOut[lane][s] = yp[lane];
            c.minusOut[lane][s] = ym[lane];
        }
    }

    for (int role = 0; role < 4; ++role)
        gains[role] = g[role];
}

// Kernels picked by the role bits of a pair or of a group of pairs.
template <typename T>
using PairKernel = void (*)(T*, T*, T, T, T, T, int) noexcept;
template <typename T>
using RampPairsKernel = void (*)(const PairLanes<T>&, Lanes<T> (&)[4], const Lanes<T> (&)[4], int) noexcept;

template <typename T, int... roles>
constexpr PairKernel<T> pairKernelFor(int role, std::integer_sequence<int, roles...>) noexcept
{
    constexpr PairKernel<T> kernels[] = {&rotatePair<T, roles>...};
    return kernels[role];
}

template <typename T, int... roles>
constexpr RampPairsKernel<T> rampPairsKernelFor(int role, std::integer_sequence<int, roles...>) noexcept
{
    constexpr RampPairsKernel<T> kernels[] = {&rampPairs<T, roles>...};
    return kernels[role];
}

template <typename T>
PairKernel<T> pairKernel(int roles) noexcept
{
    return pairKernelFor<T>(roles, std::make_integer_sequence<int, 16>{});
}

template <typename T>
RampPairsKernel<T> rampPairsKernel(int roles) noexcept
{
    return rampPairsKernelFor<T>(roles, std::make_integer_sequence<int, 16>{});
}

#undef ZU_BAND_KERNEL_INLINE

} // namespace zu::bandkernels
