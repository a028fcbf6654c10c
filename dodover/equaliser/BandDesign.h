#pragma once

#include <array>

namespace zu::equaliser
{

/** One band's settings as the parameters hold them: Hz, Q, dB, and the type
    value (see BandType; values outside 0 to 6 design a peak). */
struct BandSettings
{
    float frequency = 1000.0f;
    float q = 1.0f;
    float gainDb = 0.0f;
    int type = 2;
};

/** The highest frequency a band is designed at: just below Nyquist, where
    the designs still have their poles inside the unit circle. A band set
    higher (20 kHz at 32 kHz) is designed there instead of turning unstable. */
float highestDesignFrequency(double sampleRate);

/** The band's {b0, b1, b2, a0, a1, a2} from JUCE's biquad designs at the
    given sample rate; gains in dB become 10^(dB / 20), silence at -100 dB. */
std::array<float, 6> designBand(const BandSettings& band, double sampleRate);

/** The identity section {b0, b1, b2, a0, a1, a2} = {1, 0, 0, 1, 0, 0}: what a
    bypassed band glides to. Once there its state empties, so the band can
    be skipped, and it comes back from silence. */
std::array<float, 6> identityBand();

} // namespace zu::equaliser
