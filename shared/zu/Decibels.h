#pragma once

#include <cmath>

namespace zu
{

/** The family's silence floor in dB: gains at or below it are silence,
    measured levels are floored at it. */
inline constexpr double silenceFloorDb = -100.0;

/** 10^(dB/20), or 0 at or below -100 dB. */
template <typename T>
T decibelsToGain(T decibels)
{
    return decibels > T(silenceFloorDb) ? std::pow(T(10), decibels * T(0.05)) : T(0);
}

/** 20 log10(gain), floored at -100 dB (silence and negative gains included). */
template <typename T>
T gainToDecibels(T gain)
{
    return gain > T(0) ? std::fmax(T(silenceFloorDb), T(20) * std::log10(gain)) : T(silenceFloorDb);
}

} // namespace zu
