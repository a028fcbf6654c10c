// Prints how long the SOFA renderer takes to load Debian's KEMAR set at the
// five rates and to move a source, beside what libmysofa alone takes to open
// the file at each rate. Not run by CTest. Usage: zu_monitor_sofa_benchmark
// [file.sofa], KEMAR by default.

#include "monitor/sofa/ConvexHull3D.h"
#include "monitor/sofa/SofaHrtfRenderer.h"

#include <mysofa.h>

#include <chrono>
#include <iomanip>
#include <iostream>
#include <random>

namespace
{

// Gives fractional milliseconds, so a source move far shorter than one millisecond does not round
// to zero. The steady clock keeps adjustments of the system time out of the figures.
double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const juce::String path = argc > 1 ? juce::String(argv[1]) : juce::String(ZU_KEMAR_SOFA);
    std::cout << std::fixed << std::setprecision(1) << path << "\n";

    for (const double rate : {44100.0, 48000.0, 88200.0, 96000.0, 192000.0})
    {
        auto start = std::chrono::steady_clock::now();
        int length = 0, error = 0;
        auto* easy = mysofa_open_no_norm(path.toRawUTF8(), float(rate), &length, &error);
        // Read before the close, so that only the open is counted.
        const auto libraryOnly = millisecondsSince(start);
        if (easy != nullptr)
            mysofa_close(easy);

        // A new renderer for each rate, so no load profits from an earlier one. Construction and
        // prepare() stay outside the measured time, as the clock restarts after them.
        zu::monitor::SofaHrtfRenderer renderer(rate);
        renderer.prepare({rate, 1024, 2});
        start = std::chrono::steady_clock::now();
        const auto result = renderer.loadSofa(path);
        const auto load = millisecondsSince(start);
        if (result != zu::monitor::SofaHrtfRenderer::LoadResult::loaded)
        {
            std::cout << rate << " Hz: not loaded: " << renderer.getLoadError() << "\n";
            // A failed load skips the moves and goes on to the next rate; the program still
            // returns 0.
            continue;
        }

        // Seeded anew at every rate, so that the rates are compared over the same random sequence.
        std::mt19937 random(1);
        std::uniform_real_distribution<float> azimuth(-180.0f, 180.0f), elevation(-90.0f, 90.0f);
        constexpr int moves = 710;
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < moves; ++i)
            renderer.setSourceDirection(azimuth(random), elevation(random), 0);
        // The quotient is a double: 71 ms over 710 moves prints as 0.100, which is why the
        // precision is raised to three digits for this figure and then put back.
        const auto perMove = millisecondsSince(start) / moves;

        std::cout << std::setw(8) << rate << " Hz: libmysofa's open alone " << std::setw(7) << libraryOnly
                  << " ms, renderer load " << std::setw(7) << load << " ms (" << renderer.getFilterLength()
                  << " taps, FFT " << renderer.getFftSize() << "), source move " << std::setprecision(3)
                  << perMove << " ms" << std::setprecision(1) << "\n";
    }

    // The hull alone, of the loaded directions.
    zu::monitor::SofaHrtfRenderer renderer(44100.0);
    if (renderer.loadSofa(path) == zu::monitor::SofaHrtfRenderer::LoadResult::loaded)
    {
        // A reference into the renderer's triangulation, so the renderer has to stay alive until
        // the hull is built.
        const auto& directions = renderer.getTriangulation().getDirections();
        const auto start = std::chrono::steady_clock::now();
        zu::monitor::ConvexHull3D hull;
        hull.build(directions.data(), directions.size(), 0.0);
        // Three indices make a triangle, so 4248 indices are 1416 triangles. Making the index
        // buffer falls within the printed time, since the clock is read only afterwards.
        const auto triangles = hull.makeIndexBuffer().size() / 3;
        std::cout << "hull of " << directions.size() << " directions: " << triangles << " triangles in "
                  << std::setprecision(2) << millisecondsSince(start) << " ms\n";
    }
    return 0;
}
