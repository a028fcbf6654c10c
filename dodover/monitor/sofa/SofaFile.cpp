/*
 * Opens a SOFA file in two passes and hands out its positions and responses. The first pass loads
 * the raw data, checks it and notes the file's own rate and counts; the second opens the file at
 * the wanted rate and is compared with the first. An object leaves open() with its counts, filter
 * length and level factor filled in. The accessors then index straight into the arrays of the
 * second handle, without checks of their own, so they rely on the array sizes that findProblem()
 * has verified.
 */
#include "monitor/sofa/SofaFile.h"

#include <mysofa.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <system_error>

namespace zu::monitor
{

namespace
{

struct HrtfFree
{
    void operator()(MYSOFA_HRTF* hrtf) const { mysofa_free(hrtf); }
};

// Codes without a text of their own are taken as errno values when they lie between 1 and 9999,
// and the system's message is used for them. The number is added in each case, so that an unknown
// code can still be looked up.
juce::String describe(int error)
{
    const auto text = [error]() -> juce::String
    {
        switch (error)
        {
        case MYSOFA_INTERNAL_ERROR:
            return "internal error";
        case MYSOFA_INVALID_FORMAT:
            return "not a SOFA file";
        case MYSOFA_UNSUPPORTED_FORMAT:
            return "uses a SOFA or HDF5 feature libmysofa does not support";
        case MYSOFA_NO_MEMORY:
            return "not enough memory";
        case MYSOFA_READ_ERROR:
            return "read error";
        case MYSOFA_INVALID_ATTRIBUTES:
            return "not a SimpleFreeFieldHRIR file of impulse responses in free field";
        case MYSOFA_INVALID_DIMENSIONS:
            return "its dimensions are not those of left- and right-ear responses (or it holds no "
                   "measurements)";
        case MYSOFA_INVALID_DIMENSION_LIST:
            return "an array does not have the dimensions SOFA prescribes";
        case MYSOFA_INVALID_COORDINATE_TYPE:
            return "unknown coordinate type";
        case MYSOFA_ONLY_EMITTER_WITH_ECI_SUPPORTED:
        case MYSOFA_ONLY_DELAYS_WITH_IR_OR_MR_SUPPORTED:
        case MYSOFA_ONLY_THE_SAME_SAMPLING_RATE_SUPPORTED:
        case MYSOFA_RECEIVERS_WITH_RCI_SUPPORTED:
        case MYSOFA_RECEIVERS_WITH_CARTESIAN_SUPPORTED:
        case MYSOFA_ONLY_SOURCES_WITH_MC_SUPPORTED:
            return "a layout of sources, emitters, receivers, delays or rates libmysofa does not support";
        case MYSOFA_INVALID_RECEIVER_POSITIONS:
            return "the receivers are not a left and a right ear";
        default:
            return error > 0 && error < 10000 ? juce::String(std::generic_category().message(error))
                                              : juce::String("unknown error");
        }
    }();
    return text + " (libmysofa error " + juce::String(error) + ")";
}

// Reads `count` values without looking at the array's real size, so the caller compares that size
// first.
bool allFinite(const float* values, std::uint64_t count)
{
    for (std::uint64_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

// What makes the data unusable, beyond what libmysofa checks.
std::optional<juce::String> findProblem(const MYSOFA_HRTF& hrtf)
{
    // Widened to 64 bits so that the products below do not wrap at 32: 70000 measurements of 2
    // receivers and 40000 samples make 5.6e9 values, more than an unsigned int holds.
    const std::uint64_t m = hrtf.M, r = hrtf.R, n = hrtf.N, c = hrtf.C;
    if (m == 0)
        return juce::String("it holds no measurements");
    if (r < 2)
        return juce::String("it needs two receivers, the left and the right ear");
    if (n == 0)
        return juce::String("its impulse responses are empty");
    if (c != 3)
        return juce::String("its positions do not have three coordinates");
    // getResponse() computes its offsets from these three counts, so the array must hold exactly
    // their product.
    if (hrtf.DataIR.values == nullptr || hrtf.DataIR.elements != m * r * n)
        return juce::String(
            "its impulse responses do not match its numbers of measurements, receivers and samples");
    if (hrtf.SourcePosition.values == nullptr || hrtf.SourcePosition.elements != m * c)
        return juce::String("its source positions do not match its number of measurements");
    // One rate must hold for the whole file, as open() derives a single level factor from it and
    // divides by the opened rate.
    if (hrtf.DataSamplingRate.values == nullptr || hrtf.DataSamplingRate.elements != 1 ||
        !(std::isfinite(hrtf.DataSamplingRate.values[0]) && hrtf.DataSamplingRate.values[0] > 0.0f))
        return juce::String("it has no valid sampling rate");
    // The scans come last because they read as many values as the size checks above have
    // confirmed.
    if (!allFinite(hrtf.DataIR.values, m * r * n))
        return juce::String("its impulse responses hold values that are not finite numbers");
    if (!allFinite(hrtf.SourcePosition.values, m * c))
        return juce::String("its source positions hold values that are not finite numbers");
    return std::nullopt;
}

} // namespace

void SofaFile::Closer::operator()(MYSOFA_EASY* handle) const
{
    mysofa_close(handle);
}

SofaFile::~SofaFile() = default;

// Writes `reason` on failure only. The steps depend on their order: the first handle gives the
// file's rate and counts, the second is checked against them, and the members are set once nothing
// can fail any more.
std::unique_ptr<SofaFile> SofaFile::open(const juce::String& path, double sampleRate, juce::String& reason)
{
    const auto* name = path.toRawUTF8();
    int error = 0;

    // libmysofa replaces the file's rate when it resamples: read it (and
    // check the data before libmysofa builds its tables on it) first.
    float fileRate = 0.0f;
    unsigned measurements = 0, receivers = 0;
    {
        // The block ends this handle's life before the file is opened again, so the two copies of
        // the data are not in memory together.
        const std::unique_ptr<MYSOFA_HRTF, HrtfFree> hrtf(mysofa_load(name, &error));
        if (hrtf == nullptr)
        {
            reason = "The file cannot be read as SOFA: " + describe(error) + ".";
            return nullptr;
        }
        error = mysofa_check(hrtf.get());
        if (error != MYSOFA_OK)
        {
            reason = "The file is not a SOFA file of head-related impulse responses libmysofa accepts: " +
                     describe(error) + ".";
            return nullptr;
        }
        // Runs after mysofa_check() has accepted the file, and adds the tests the accessors depend
        // on.
        if (const auto problem = findProblem(*hrtf))
        {
            reason = "The SOFA file cannot be used: " + *problem + ".";
            return nullptr;
        }
        fileRate = hrtf->DataSamplingRate.values[0];
        measurements = hrtf->M;
        receivers = hrtf->R;
    }

    const auto rate = float(sampleRate);
    int length = 0;
    // The constructor is private, which rules out std::make_unique. From reset() on the object
    // owns the handle, so each early return below closes it.
    std::unique_ptr<SofaFile> file(new SofaFile());
    file->easy.reset(mysofa_open_no_norm(name, rate, &length, &error));
    if (file->easy == nullptr || file->easy->hrtf == nullptr)
    {
        reason = "libmysofa cannot open the file at " + juce::String(sampleRate, 0) +
                 " Hz: " + describe(error) + ".";
        return nullptr;
    }

    const auto& hrtf = *file->easy->hrtf;
    // The file is read twice from disk and may differ the second time. The length must also equal
    // N, because getResponse() uses it as the distance from one response to the next.
    if (hrtf.M != measurements || hrtf.R != receivers || length <= 0 || unsigned(length) != hrtf.N)
    {
        reason = "The SOFA file changed while it was being read.";
        return nullptr;
    }
    // Tested on the resampled length, so a file may pass at one rate and not at a higher one. The
    // limit is 262144 samples, about 5.5 seconds at 48000 Hz.
    if (length > maximumFilterLength)
    {
        reason = "The SOFA file's impulse responses are too long (" + juce::String(length) + " samples at " +
                 juce::String(sampleRate, 0) + " Hz).";
        return nullptr;
    }
    // Resampling has produced new response data, so the sizes and the values are tested again on
    // what the accessors will read.
    if (const auto problem = findProblem(hrtf))
    {
        reason = "The SOFA file cannot be used at " + juce::String(sampleRate, 0) + " Hz: " + *problem + ".";
        return nullptr;
    }

    file->measurements = int(measurements);
    file->receivers = int(receivers);
    file->filterLength = length;
    // A file at 44100 Hz opened at 88200 Hz has twice the samples at the same values, hence twice
    // the sum; the factor 0.5 undoes that.
    file->levelCorrection = rate == fileRate ? 1.0f : fileRate / rate;
    return file;
}

// Three floats per measurement, so measurement 2 starts at value 6. `m` must lie in 0 to
// getNumMeasurements() - 1.
std::array<float, 3> SofaFile::getSourcePosition(int m) const
{
    const auto* p = easy->hrtf->SourcePosition.values + 3 * std::size_t(m);
    return {p[0], p[1], p[2]};
}

// Values are ordered by measurement, then receiver, then sample. With 2 receivers and 256 samples,
// measurement 3's right ear starts at (3 * 2 + 1) * 256 = 1792. The file's real receiver count is
// the stride, as it may exceed two. The pointer stays valid as long as this object lives.
const float* SofaFile::getResponse(int m, int receiver) const
{
    return easy->hrtf->DataIR.values +
           (std::size_t(m) * std::size_t(receivers) + std::size_t(receiver)) * std::size_t(filterLength);
}

} // namespace zu::monitor
