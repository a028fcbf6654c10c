/*
 * Checks the beam that VirtualMicrophone forms from an Ambisonic signal. Most tests encode a plane
 * wave of constant amplitude 1, so that an output sample is directly the beam's gain towards the
 * source, and compare it with the in-phase pattern ((1 + cos angle) / 2)^order. reset sets a beam
 * at once, while process ramps to the requested one over a block; steadyResponse passes both the
 * same values to leave the ramp out.
 */
#include "deesser/VirtualMicrophone.h"

#include "zu/testing/AllocationGuard.h"
#include "zu/testing/Ambisonics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{

using zu::deesser::VirtualMicrophone;

// One value per ACN channel, (order + 1)^2 in all; planeWave takes its channel count from this
// size.
std::vector<double> referenceHarmonics(double azimuth, double elevation, int order)
{
    return zu::testing::encodeDirection(order, zu::testing::directionFromDegrees(azimuth, elevation));
}

// Cosine of the angle between two directions given in degrees.
double cosineBetween(double az1, double el1, double az2, double el2)
{
    const auto a = zu::testing::directionFromDegrees(az1, el1),
               b = zu::testing::directionFromDegrees(az2, el2);
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A ramp lasts one process call, so this is also the ramp length that the steering test divides
// by.
constexpr int blockSize = 32;

// A plane wave of constant amplitude 1 from a direction, encoded to an order.
juce::AudioBuffer<float> planeWave(double azimuth, double elevation, int order, int numSamples = blockSize)
{
    const auto harmonics = referenceHarmonics(azimuth, elevation, order);
    juce::AudioBuffer<float> buffer((int)harmonics.size(), numSamples);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample(ch, i, (float)harmonics[(size_t)ch]);
    return buffer;
}

juce::AudioBuffer<float> beamOutput(VirtualMicrophone& mic, const juce::AudioBuffer<float>& input,
                                    float azimuth, float elevation, float order)
{
    juce::AudioBuffer<float> sidechain(1, input.getNumSamples());
    // A juce::AudioBuffer made with a size is not zeroed, so clearing it makes sure that the
    // returned samples come from process alone.
    sidechain.clear();
    mic.process(input, azimuth, elevation, order, sidechain);
    return sidechain;
}

// The steady response of a beam to a plane wave from a direction.
float steadyResponse(int maxOrder, float order, float lookAz, float lookEl, double sourceAz, double sourceEl)
{
    VirtualMicrophone mic(maxOrder);
    // Starting at the requested beam leaves nothing to ramp. Note the argument order: reset takes
    // the order first, process takes it after the angles.
    mic.reset(order, lookAz, lookEl);
    const auto out = beamOutput(mic, planeWave(sourceAz, sourceEl, maxOrder), lookAz, lookEl, order);
    return out.getSample(0, blockSize - 1);
}

struct Look
{
    float azimuth, elevation;
};

// Front, side, rear and both hemispheres, with the zenith as the case where azimuth has no effect
// on the direction.
const Look looks[] = {{0, 0}, {90, 0}, {-150, 30}, {45, -60}, {10, 90}};

TEST(VirtualMicrophone, PassesASourceInItsLookDirectionWithUnityGainForEveryFocus)
{
    for (int maxOrder : {1, 3, 7, 10})
        for (float order : {0.0f, 0.3f, 0.5f, 1.0f, 1.7f, 2.0f, 3.0f, 5.5f, 7.0f, 10.0f})
        {
            // An order above the maximum cannot be formed; such requests have their own test
            // below.
            if (order > (float)maxOrder)
                continue;
            for (const auto look : looks)
                EXPECT_NEAR(steadyResponse(maxOrder, order, look.azimuth, look.elevation, look.azimuth,
                                           look.elevation),
                            1.0f, 2e-5)
                    << "max " << maxOrder << " F " << order << " look " << look.azimuth << "/"
                    << look.elevation;
        }
}

TEST(VirtualMicrophone, IntegerOrdersHaveTheInPhasePatternAroundAnySteeredDirection)
{
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> azimuths(-180.0, 180.0), sines(-1.0, 1.0);

    for (int maxOrder : {3, 7})
        for (int order = 1; order <= maxOrder; ++order)
            for (const auto look : looks)
            {
                for (int k = 0; k < 40; ++k)
                {
                    const double az = azimuths(rng);
                    // Drawing the sine of the elevation evenly, not the elevation itself, spreads
                    // the sources evenly over the sphere instead of crowding them at the poles.
                    const double el = std::asin(sines(rng)) * 180.0 / 3.14159265358979323846;
                    const double cosAngle = cosineBetween(look.azimuth, look.elevation, az, el);
                    // At 90 degrees off the look direction the cosine is 0, so order 3 gives 0.5^3
                    // = 0.125.
                    const double expected = std::pow((1.0 + cosAngle) / 2.0, order);
                    const float response =
                        steadyResponse(maxOrder, (float)order, look.azimuth, look.elevation, az, el);
                    EXPECT_NEAR(response, expected, 3e-5) << "order " << order << " of " << maxOrder;
                    EXPECT_GE(response, -1e-5f);
                }

                // Straight behind: nothing.
                const double behindAz = look.azimuth + 180.0;
                // Half a turn in azimuth with the elevation negated is the exact opposite
                // direction: the cosine is -1 and the pattern is 0.
                EXPECT_NEAR(steadyResponse(maxOrder, (float)order, look.azimuth, look.elevation, behindAz,
                                           -look.elevation),
                            0.0f, 2e-5);
            }
}

TEST(VirtualMicrophone, FractionalOrdersNarrowTheBeamWithoutNegativeLobes)
{
    // Sources in a vertical circle through the look direction (azimuth 30).
    for (float order : {0.25f, 0.5f, 1.5f, 2.75f, 6.5f})
    {
        // Starts above the largest gain, 1, so the first comparison holds.
        float previous = 2.0f;
        for (int angle = 0; angle <= 180; angle += 5)
        {
            const double el = 90.0 - angle; // from straight above the front...
            // The beam points at the zenith, so the elevation runs from 90 down to -90 as the
            // angle off the beam grows from 0 to 180.
            const float response = steadyResponse(7, order, 30.0f, 90.0f, 30.0, el);
            EXPECT_GE(response, -1e-5f) << "F " << order << " at " << angle;
            EXPECT_LE(response, previous + 1e-5f) << "the response falls away from the look direction";
            previous = response;
        }

        // Sharper than the integer order below, wider than the one above.
        const float lower = steadyResponse(7, std::floor(order), 0, 0, 90.0, 0.0);
        const float middle = steadyResponse(7, order, 0, 0, 90.0, 0.0);
        const float upper = steadyResponse(7, std::ceil(order), 0, 0, 90.0, 0.0);
        // At 90 degrees off, an integer order N responds with 0.5^N. For F = 2.75 the gain must
        // therefore lie strictly between 0.125 (order 3) and 0.25 (order 2).
        EXPECT_LT(middle, lower);
        EXPECT_GT(middle, upper);
    }
}

TEST(VirtualMicrophone, FocusZeroIsTheWChannelAlone)
{
    VirtualMicrophone mic(7);
    juce::AudioBuffer<float> input(64, blockSize);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (int ch = 0; ch < 64; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample(ch, i, noise(rng));

    // The look direction is arbitrary, and the other 63 channels carry noise: exact equality below
    // shows that neither reaches the output.
    mic.reset(0.0f, 70.0f, 20.0f);
    const auto out = beamOutput(mic, input, 70.0f, 20.0f, 0.0f);
    for (int i = 0; i < blockSize; ++i)
        EXPECT_EQ(out.getSample(0, i), input.getSample(0, i));
}

TEST(VirtualMicrophone, FirstOrderBeamGains)
{
    // F = 1 pointed to the side of channel 1: W / 2 + Y_1 / 2, nothing of X.
    VirtualMicrophone mic(7);
    juce::AudioBuffer<float> input(4, blockSize);
    input.clear();
    for (int i = 0; i < blockSize; ++i)
    {
        input.setSample(0, i, 1.0f);
        input.setSample(1, i, 10.0f);
        input.setSample(3, i, 100.0f);
    }
    // The input has only the 4 channels of first order although the microphone is built for order
    // 7. Channel 3 is the loudest, so even a small leak of X would exceed the tolerance.
    mic.reset(1.0f, 90.0f, 0.0f);
    const auto out = beamOutput(mic, input, 90.0f, 0.0f, 1.0f);
    EXPECT_NEAR(out.getSample(0, 5), 0.5f + 5.0f, 1e-4f);
}

TEST(VirtualMicrophone, SteeringRampsOverOneBlockThenHolds)
{
    struct Move
    {
        float order0, azimuth0, order1, azimuth1;
    };
    for (const auto move : {Move{3, 0, 3, 90}, Move{1, 0, 2, 120}, Move{1.5f, -40, 4, 60}})
    {
        // The source sits where the beam ends up.
        const auto input = planeWave(move.azimuth1, 0.0, 7);
        // The gain of the old beam towards the new direction. For the first move the source is 90
        // degrees off an order 3 beam, so this is 0.125.
        const float before = steadyResponse(7, move.order0, move.azimuth0, 0, move.azimuth1, 0);

        VirtualMicrophone mic(7);
        mic.reset(move.order0, move.azimuth0, 0.0f);
        const auto ramp = beamOutput(mic, input, move.azimuth1, 0.0f, move.order1);
        // Sample 0 still has the old gain and the last one is 31/32 of the way. In the first move
        // sample 16 is at 0.125 + 0.875 / 2 = 0.5625. The straight line needs channel gains that
        // are interpolated; sweeping the angle would bend it.
        for (int i = 0; i < blockSize; ++i)
            EXPECT_NEAR(ramp.getSample(0, i), before + (1.0f - before) * (float)i / blockSize, 3e-5f) << i;

        const auto held = beamOutput(mic, input, move.azimuth1, 0.0f, move.order1);
        for (int i = 0; i < blockSize; ++i)
            EXPECT_NEAR(held.getSample(0, i), 1.0f, 2e-5f);
    }
}

TEST(VirtualMicrophone, OutOfRangeRequestsStayWithinTheInputAndNeverAllocate)
{
    VirtualMicrophone mic(7);
    const auto firstOrder = planeWave(0.0, 0.0, 1);
    juce::AudioBuffer<float> sidechain(1, blockSize);

    // The guard comes after the microphone and both buffers, whose construction allocates, so it
    // counts what happens during processing.
    zu::testing::AllocationGuard guard;
    // The input has 4 channels, so 3 and 7 ask for more than it holds, while 12 also exceeds the
    // microphone's maximum. Only finite output is required, not a particular gain.
    for (float order : {-1.0f, 3.0f, 7.0f, 12.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        sidechain.clear();
        mic.process(firstOrder, 0.0f, 0.0f, order, sidechain);
        for (int i = 0; i < blockSize; ++i)
            EXPECT_TRUE(std::isfinite(sidechain.getSample(0, i)));
    }
    EXPECT_EQ(guard.allocations(), 0u);
}

} // namespace
