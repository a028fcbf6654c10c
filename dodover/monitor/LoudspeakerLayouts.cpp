/*
 * Turns an embedded text table into a virtual loudspeaker layout and computes the gains that
 * decode to it. A line reader feeds a strict parser, which fills in crossover, weights and
 * directions. The directions then give a matrix of spherical harmonics, whose Gram matrix is
 * Cholesky-factored once and solved once per loudspeaker. Failure at any step gives an empty
 * result: a layout of order 0, or an empty decoder.
 */
#include "monitor/LoudspeakerLayouts.h"
#include "monitor/MonitorResources.h"
#include "zu/Acn.h"
#include "zu/RealSphericalHarmonics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <type_traits>

namespace zu::monitor
{
namespace
{

// The table's lines as written by tools/make_loudspeaker_layouts.py: "#"
// comments, then "order N", "crossover F", "weights w_0 .. w_N",
// "loudspeakers L" and L lines "azimuth elevation".
class TableReader
{
public:
    // Keeps views into the text and copies nothing, so the text must outlive the reader.
    explicit TableReader(std::string_view text) : rest(text) {}

    /** The next line that is neither empty nor a comment; false at the end. */
    bool nextLine()
    {
        while (!rest.empty())
        {
            const auto end = rest.find('\n');
            line = rest.substr(0, end);
            // A last line without a newline leaves nothing to read after it, which ends the loop
            // on the next call.
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            skipSpaces();
            if (!line.empty() && line.front() != '#')
                return true;
        }
        return false;
    }

    // Matches a prefix and consumes it; on a mismatch the line stays as it was. What follows the
    // word is left for number() or lineEnded() to judge.
    bool keyword(std::string_view word)
    {
        if (line.substr(0, word.size()) != word)
            return false;
        line.remove_prefix(word.size());
        return true;
    }

    // Stops at the first character that is not part of the number: "3x" gives 3 and leaves "x",
    // which a later lineEnded() refuses.
    template <typename Number>
    bool number(Number& value)
    {
        skipSpaces();
        const auto* end = line.data() + line.size();
        const auto result = std::from_chars(line.data(), end, value);
        if (result.ec != std::errc() || result.ptr == line.data())
            return false;
        line.remove_prefix((size_t)(result.ptr - line.data()));
        // from_chars also accepts "inf" and "nan" for floating-point types.
        if constexpr (std::is_floating_point_v<Number>)
            return std::isfinite(value);
        return true;
    }

    bool lineEnded()
    {
        skipSpaces();
        return line.empty();
    }

private:
    void skipSpaces()
    {
        // Counting '\r' as a space lets tables with CRLF line endings read the same.
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t' || line.front() == '\r'))
            line.remove_prefix(1);
    }

    std::string_view rest, line;
};

// Fills the layout as it goes, so after false it may be half written and the caller must discard
// it. The order and the decoder are left for the callers to set.
bool readTable(std::string_view text, int order, VirtualLoudspeakerLayout& layout)
{
    TableReader reader(text);
    int storedOrder = 0, count = 0;
    if (!(reader.nextLine() && reader.keyword("order") && reader.number(storedOrder) && reader.lineEnded() &&
          storedOrder == order))
        return false;
    if (!(reader.nextLine() && reader.keyword("crossover") && reader.number(layout.crossoverHz) &&
          reader.lineEnded() && layout.crossoverHz > 0.0f))
        return false;
    if (!(reader.nextLine() && reader.keyword("weights")))
        return false;
    // One weight per degree, 0 to order: order 3 takes four. A fifth would fail the lineEnded()
    // check below.
    layout.highBandWeights.resize((size_t)order + 1);
    for (auto& weight : layout.highBandWeights)
        if (!reader.number(weight))
            return false;
    if (!(reader.lineEnded() && reader.nextLine() && reader.keyword("loudspeakers") && reader.number(count) &&
          reader.lineEnded() && count > 0))
        return false;
    layout.directions.resize((size_t)count);
    for (auto& direction : layout.directions)
        if (!(reader.nextLine() && reader.number(direction.azimuth) && reader.number(direction.elevation) &&
              reader.lineEnded() && std::abs(direction.azimuth) <= 180.0f &&
              std::abs(direction.elevation) <= 90.0f))
            return false;
    // Anything but blank lines and comments after the last loudspeaker means the count was wrong.
    return !reader.nextLine();
}

// Solves G x = b in place for a symmetric positive definite G already
// factored as L L^T (lower triangle of `factor`, row-major, size n).
void solveFactored(const std::vector<double>& factor, int n, double* b)
{
    // Forward step, L z = b: z overwrites b from the top, so b[k] is already solved for k < i.
    // With L = [2 0; 1 2] and b = (8, 10), z = (4, 3).
    for (int i = 0; i < n; ++i)
    {
        double sum = b[i];
        for (int k = 0; k < i; ++k)
            sum -= factor[(size_t)(i * n + k)] * b[k];
        b[i] = sum / factor[(size_t)(i * n + i)];
    }
    // Backward step, L^T x = z: row i of L^T is column i of L, hence the swapped index. The
    // example gives x = (1.25, 1.5), which solves [4 2; 2 5] x = (8, 10).
    for (int i = n - 1; i >= 0; --i)
    {
        double sum = b[i];
        for (int k = i + 1; k < n; ++k)
            sum -= factor[(size_t)(k * n + i)] * b[k];
        b[i] = sum / factor[(size_t)(i * n + i)];
    }
}

// Cholesky factor of G in place (lower triangle); false when G is not
// positive definite to working precision.
bool factorise(std::vector<double>& g, int n)
{
    // The largest diagonal entry sets the scale for the pivot test, so the verdict does not depend
    // on the overall size of G.
    double largestPivot = 0.0;
    for (int i = 0; i < n; ++i)
        largestPivot = std::max(largestPivot, g[(size_t)(i * n + i)]);
    for (int j = 0; j < n; ++j)
    {
        double pivot = g[(size_t)(j * n + j)];
        for (int k = 0; k < j; ++k)
            pivot -= g[(size_t)(j * n + k)] * g[(size_t)(j * n + k)];
        // Written as a negated "greater than" so that a NaN pivot fails too, as does an all-zero
        // matrix. Rejecting here also keeps the square root and the divisions below away from
        // zero.
        if (!(pivot > 1e-12 * largestPivot))
            return false;
        const double root = std::sqrt(pivot);
        g[(size_t)(j * n + j)] = root;
        for (int i = j + 1; i < n; ++i)
        {
            double sum = g[(size_t)(i * n + j)];
            for (int k = 0; k < j; ++k)
                sum -= g[(size_t)(i * n + k)] * g[(size_t)(j * n + k)];
            g[(size_t)(i * n + j)] = sum / root;
        }
    }
    return true;
}

} // namespace

std::vector<double> leastSquaresDecoder(const std::vector<LoudspeakerDirection>& directions, int order)
{
    const int channels = channelsForOrder(order);
    const int count = (int)directions.size();
    // G is a sum of one rank-1 term per loudspeaker, so with fewer loudspeakers than channels it
    // cannot be inverted.
    if (channels == 0 || count < channels)
        return {};

    // Row p of `harmonics`: Y's column for loudspeaker p.
    std::vector<double> harmonics((size_t)(count * channels));
    for (int p = 0; p < count; ++p)
        evaluateRealHarmonics(directions[(size_t)p].azimuth, directions[(size_t)p].elevation, order,
                              harmonics.data() + (size_t)(p * channels));

    // G = Y Y^T, summed over loudspeakers. Just the lower triangle is filled, since factorise and
    // solveFactored read nothing above the diagonal.
    std::vector<double> gram((size_t)(channels * channels), 0.0);
    for (int p = 0; p < count; ++p)
    {
        const double* y = harmonics.data() + (size_t)(p * channels);
        for (int i = 0; i < channels; ++i)
            for (int j = 0; j <= i; ++j)
                gram[(size_t)(i * channels + j)] += y[i] * y[j];
    }
    if (!factorise(gram, channels))
        return {};

    // Row p of D is (G^-1 y_p)^T, G being symmetric.
    for (int p = 0; p < count; ++p)
        solveFactored(gram, channels, harmonics.data() + (size_t)(p * channels));
    // The solves ran in place, so each row of harmonics has become that loudspeaker's row of
    // gains.
    return harmonics;
}

VirtualLoudspeakerLayout readVirtualLoudspeakerTable(int order)
{
    VirtualLoudspeakerLayout layout;
    if (order < lowestLayoutOrder || order > highestLayoutOrder ||
        !readTable(loudspeakerTableText(order), order, layout))
        return {};
    // Set last, because a non-zero order is what makes isValid() true.
    layout.order = order;
    return layout;
}

VirtualLoudspeakerLayout loadVirtualLoudspeakerLayout(int order)
{
    auto layout = readVirtualLoudspeakerTable(order);
    if (!layout.isValid())
        return {};
    layout.decoder = leastSquaresDecoder(layout.directions, order);
    // Directions that cannot support the order void the whole layout, so a valid result from here
    // has a decoder for decoderRow() to index.
    if (layout.decoder.empty())
        return {};
    return layout;
}

} // namespace zu::monitor
