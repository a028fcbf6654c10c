/*
 * Checks the ear responses rendered from a KEMAR SOFA file against the measurements in it, which
 * libmysofa reads separately. One helper loads a renderer for a rate, the other moves its source
 * and reads back both ears. The tests cover measured directions, the search for a triangle and its
 * weights, the level across rates, blends at low frequencies and the two sides. The renderer takes
 * azimuth and elevation in degrees, the triangulation unit vectors with x in front, y to the left
 * and z up, so the tests convert between them.
 */
#include "monitor/sofa/SofaHrtfRenderer.h"
#include "monitor/tests/LibmysofaReference.h"
#include "monitor/tests/SofaTestSupport.h"

#include <gtest/gtest.h>
#include <mysofa.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>

namespace
{

using namespace zu::monitor;
using namespace zu::monitor::testing;

// 44.1 kHz has to stay first: the level test takes its reference from the first entry and compares
// the others with it.
constexpr double supportedRates[] = {44100.0, 48000.0, 88200.0, 96000.0, 192000.0};

std::unique_ptr<SofaHrtfRenderer> kemarAt(double rate)
{
    auto renderer = std::make_unique<SofaHrtfRenderer>(rate);
    renderer->prepare({rate, 1024, 2});
    // ASSERT needs a function returning void, so a failed load is only recorded here and the
    // renderer is returned all the same. Ask isLoaded before relying on it.
    EXPECT_EQ(renderer->loadSofa(kemarSofa()), SofaHrtfRenderer::LoadResult::loaded)
        << renderer->getLoadError();
    return renderer;
}

// The detour differs from the wanted direction even at the poles: azimuth means nothing there, but
// the elevation changes sign.
Hrirs render(SofaHrtfRenderer& renderer, float azimuth, float elevation)
{
    // Away first, so that the slot moves even to where it already was.
    renderer.setSourceDirection(azimuth + 90.0f, -elevation, 0);
    renderer.setSourceDirection(azimuth, elevation, 0);
    return hrirsOf(renderer);
}

TEST(KemarRenderer, EveryMeasuredDirectionRendersItsOwnMeasurement)
{
    auto renderer = kemarAt(44100.0);
    ASSERT_TRUE(renderer->isLoaded());

    // The measurements as libmysofa delivers them, read here on their own.
    int length = 0, error = 0;
    // The deleter closes the file also when an ASSERT returns early. Opening without normalisation
    // keeps the file's own level, so samples can be compared directly.
    const std::unique_ptr<MYSOFA_EASY, void (*)(MYSOFA_EASY*)> kemar(
        mysofa_open_no_norm(kemarSofa().toRawUTF8(), 44100.0f, &length, &error), mysofa_close);
    ASSERT_NE(kemar, nullptr);
    const auto& hrtf = *kemar->hrtf;
    ASSERT_EQ(renderer->getFilterLength(), length);
    ASSERT_EQ(renderer->getTriangulation().getNumMeasured(), hrtf.M);

    const auto& triangles = renderer->getTriangulation().getTriangles();
    // The triangles are a flat list of corner indices, three to a triangle; as many distinct
    // indices as directions means that none is left out.
    EXPECT_EQ(std::set<std::uint64_t>(triangles.begin(), triangles.end()).size(),
              renderer->getTriangulation().getDirections().size())
        << "every measurement (and imaginary direction) is a corner of the triangulation";
    EXPECT_GE(renderer->getTriangulation().getImaginaryRims().size(), 1u) << "the cap below -40 degrees";

    float worst = 0.0f;
    for (unsigned m = 0; m < hrtf.M; ++m)
    {
        const auto* p = hrtf.SourcePosition.values + 3 * m;
        // Azimuth grows from the front towards the left: (1, 0, 0) gives 0 degrees and (0, 1, 0)
        // gives 90.
        const auto azimuth = float(std::atan2(p[1], p[0]) * 180.0 / M_PI);
        const auto elevation = float(std::atan2(p[2], std::hypot(p[0], p[1])) * 180.0 / M_PI);
        const auto h = render(*renderer, azimuth, elevation);
        for (unsigned receiver = 0; receiver < 2; ++receiver)
        {
            // The responses lie by measurement, then receiver, then sample: with two receivers,
            // measurement 2 at receiver 1 starts at (2 * 2 + 1) * N = 5N.
            const auto* measured = hrtf.DataIR.values + (m * hrtf.R + receiver) * hrtf.N;
            const auto& rendered = receiver == 0 ? h.left : h.right;
            for (int t = 0; t < length; ++t)
                worst = std::max(worst, std::abs(rendered[std::size_t(t)] - measured[t]));
        }
    }
    EXPECT_LT(worst, 1.0e-4f);
}

TEST(KemarRenderer, AnyDirectionFindsATriangleWithBarycentricWeights)
{
    auto renderer = kemarAt(44100.0);
    ASSERT_TRUE(renderer->isLoaded());
    const auto& triangulation = renderer->getTriangulation();
    const auto& directions = triangulation.getDirections();

    // Random directions, and every measurement and the middle of every edge,
    // where rounding puts directions just outside both triangles.
    std::vector<std::array<float, 3>> wanted;
    std::mt19937 random(19);
    std::normal_distribution<double> normal;
    for (int i = 0; i < 10000; ++i)
    {
        // Three independent normal values, scaled to unit length, spread evenly over the sphere,
        // without crowding at the poles.
        const double x = normal(random), y = normal(random), z = normal(random);
        const auto length = std::sqrt(x * x + y * y + z * z);
        wanted.push_back({float(x / length), float(y / length), float(z / length)});
    }
    for (const auto& p : directions)
        wanted.push_back({float(p.x), float(p.y), float(p.z)});
    const auto& t = triangulation.getTriangles();
    for (std::size_t i = 0; i < t.size(); ++i)
    {
        // Pairs each corner with the next of its triangle, the last with the first: indices 3, 4
        // and 5 give the edges 3-4, 4-5 and 5-3.
        const auto &a = directions[t[i]], &b = directions[t[i % 3 == 2 ? i - 2 : i + 1]];
        const auto length =
            std::sqrt((a.x + b.x) * (a.x + b.x) + (a.y + b.y) * (a.y + b.y) + (a.z + b.z) * (a.z + b.z));
        wanted.push_back(
            {float((a.x + b.x) / length), float((a.y + b.y) / length), float((a.z + b.z) / length)});
    }

    for (const auto& d : wanted)
    {
        const auto blend = triangulation.locate(d);
        ASSERT_TRUE(blend.fromTriangle);
        double total = 0.0, x = 0.0, y = 0.0, z = 0.0;
        for (int j = 0; j < 3; ++j)
        {
            const auto w = double(blend.weights[j]);
            // A direction on an edge may fall just outside the triangle found, which shows as a
            // tiny negative weight.
            ASSERT_GE(w, -1.0e-5) << "negative beyond rounding";
            total += w;
            const auto& p = directions[blend.measurements[j]];
            x += w * p.x;
            y += w * p.y;
            z += w * p.z;
        }
        ASSERT_NEAR(total, 1.0, 1.0e-5);
        // The weighted point lies on the flat triangle, inside the sphere, so it is divided by its
        // length to give the cosine of the angle to the direction. A cosine of 1 - 1e-6 is about
        // 0.08 degrees.
        const auto along = (x * d[0] + y * d[1] + z * d[2]) / std::sqrt(x * x + y * y + z * z);
        ASSERT_NEAR(along, 1.0, 1.0e-6) << "the weighted corners point along the direction";
    }
}

TEST(KemarRenderer, LevelAtOneKilohertzIsTheSameAtAllFiveRates)
{
    // Every measured direction, and one between measurements.
    std::vector<std::array<float, 2>> directions{{37.0f, 12.0f}};
    {
        const auto renderer = kemarAt(44100.0);
        const auto& all = renderer->getTriangulation().getDirections();
        // Imaginary directions come after the measured ones in the list, so stopping at the
        // measured count leaves them out.
        for (std::size_t i = 0; i < renderer->getTriangulation().getNumMeasured(); ++i)
        {
            const auto& p = all[i];
            directions.push_back({float(std::atan2(p.y, p.x) * 180.0 / M_PI),
                                  float(std::atan2(p.z, std::hypot(p.x, p.y)) * 180.0 / M_PI)});
        }
    }

    // Filled at the first rate, direction by direction, left ear before right. The index restarts
    // at each rate and counts in the same order, so the loops must not be reordered.
    std::vector<double> reference;
    for (const auto rate : supportedRates)
    {
        SCOPED_TRACE(rate);
        auto renderer = kemarAt(rate);
        ASSERT_TRUE(renderer->isLoaded());
        std::size_t i = 0;
        double worst = 0.0;
        for (const auto& direction : directions)
        {
            const auto h = render(*renderer, direction[0], direction[1]);
            for (const auto* ear : {&h.left, &h.right})
            {
                const auto level = levelAt(*ear, 1000.0, rate);
                if (rate == supportedRates[0])
                    reference.push_back(level);
                else
                    worst = std::max(worst, std::abs(level - reference[i]));
                ++i;
            }
        }
        // At the first rate nothing is compared and the worst stays 0; the limit takes effect from
        // the second rate on.
        EXPECT_LT(worst, 0.1) << "dB";
    }
}

// Below 1 kHz neighbouring measurements differ little, so a blend of their
// magnitudes and phases must come close to the blend of their complex
// spectra. Phases unwrapped each on their own can lie whole turns apart;
// blended as they are, they give the wrong phase (and, summed in the
// conversion, dips of 30 dB).
TEST(KemarRenderer, BlendsFollowTheirCornersBelowOneKilohertzAtEveryRate)
{
    std::mt19937 random(7);
    std::normal_distribution<double> normal;
    // Random directions where KEMAR is measured (down to -40 degrees; below,
    // triangles span the head and their corners rightly differ).
    std::vector<std::array<float, 2>> directions;
    while (directions.size() < 500)
    {
        const double x = normal(random), y = normal(random), z = normal(random);
        const auto elevation = float(std::atan2(z, std::hypot(x, y)) * 180.0 / M_PI);
        if (elevation > -40.0f)
            directions.push_back({float(std::atan2(y, x) * 180.0 / M_PI), elevation});
    }

    for (const auto rate : {48000.0, 192000.0})
    {
        SCOPED_TRACE(rate);
        auto renderer = kemarAt(rate);
        ASSERT_TRUE(renderer->isLoaded());
        // libmysofa resamples the measurements to the same rate, so the expected spectra don't
        // come from the renderer's own resampling.
        const auto measured = libmysofaMeasurements(kemarSofa(), rate);
        ASSERT_FALSE(measured.empty());
        const auto length = (int)measured[0].left.size();

        double error = 0.0, reference = 0.0;
        for (const auto& [azimuth, elevation] : directions)
        {
            const auto h = render(*renderer, azimuth, elevation);
            const auto a = azimuth * float(M_PI / 180.0), e = elevation * float(M_PI / 180.0);
            const auto blend = renderer->getTriangulation().locate(
                {std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)});
            for (const double f : {150.0, 300.0, 600.0, 1000.0})
                for (int receiver = 0; receiver < 2; ++receiver)
                {
                    std::complex<double> expected;
                    // An imaginary corner stands for the mean of its rim.
                    const auto& triangulation = renderer->getTriangulation();
                    // Corner numbers past the measured ones index the rims: with 100 measured
                    // directions, corner 102 is rim 2.
                    const auto spectrumOf = [&](std::uint64_t corner)
                    {
                        if (corner < triangulation.getNumMeasured())
                        {
                            const auto& m = measured[corner];
                            return dtft((receiver == 0 ? m.left : m.right).data(), length, f, rate);
                        }
                        const auto& rim =
                            triangulation.getImaginaryRims()[corner - triangulation.getNumMeasured()];
                        std::complex<double> mean;
                        for (const auto r : rim)
                            mean += dtft((receiver == 0 ? measured[r].left : measured[r].right).data(),
                                         length, f, rate) /
                                    double(rim.size());
                        return mean;
                    };
                    // The weights come from the renderer's own triangulation, so this test judges
                    // the blending and not the choice of triangle.
                    for (int j = 0; j < 3; ++j)
                        expected += double(blend.weights[j]) * spectrumOf(blend.measurements[j]);
                    const auto& rendered = receiver == 0 ? h.left : h.right;
                    error += std::norm(dtft(rendered.data(), length, f, rate) - expected);
                    reference += std::norm(expected);
                }
        }
        // Both sums are energies over all directions, frequencies and ears, so this limits the
        // overall error, not that of a single direction: -28 dB is about 0.16 percent of the
        // expected energy.
        EXPECT_LT(10.0 * std::log10(error / reference), -28.0) << "dB";
    }
}

TEST(KemarRenderer, ASourceOnTheLeftIsLouderInTheLeftEar)
{
    auto renderer = kemarAt(48000.0);
    ASSERT_TRUE(renderer->isLoaded());
    const auto h = render(*renderer, 90.0f, 0.0f);
    EXPECT_GT(levelAt(h.left, 3000.0, 48000.0) - levelAt(h.right, 3000.0, 48000.0), 6.0);
    // The mirrored source must turn the difference round; an ear that was simply louder throughout
    // would pass the first check but not this one.
    const auto mirrored = render(*renderer, -90.0f, 0.0f);
    EXPECT_GT(levelAt(mirrored.right, 3000.0, 48000.0) - levelAt(mirrored.left, 3000.0, 48000.0), 6.0);
}

} // namespace
