#include "rotator/engine/AmbiRotator.h"

#include "rotator/engine/BandKernels.h"
#include "zu/Acn.h"
#include "zu/BlockSlicer.h"

#include <cmath>
#include <type_traits>

#if defined(__SSE__)
#include <immintrin.h>
#endif

namespace zu
{

namespace
{
constexpr float pi = 3.1415927f;

// Matrix cells of a band: rows and columns l^2 .. l^2 + 2l.
constexpr int bandStart(int l)
{
    return channelsForOrder(l - 1);
}
constexpr int bandEnd(int l)
{
    return channelsForOrder(l);
}

// Offset of band l's cells in the recursion tables (bands from 2 up).
int recursionOffset(int l)
{
    int offset = 0;
    for (int b = 2; b < l; ++b)
        offset += (2 * b + 1) * (2 * b + 1);
    return offset;
}

// Bit c set where cell c of a band's row is not exactly zero (a NaN is not
// zero); the row padded to whole registers.
std::uint32_t nonZeroColumns(const float* row, int width) noexcept
{
    std::uint32_t mask = 0;
#if defined(__SSE__)
    for (int c = 0; c < width; c += 4)
        mask |= (std::uint32_t)_mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(row + c), _mm_setzero_ps())) << c;
#else
    for (int c = 0; c < width; ++c)
        mask |= (row[c] != 0.0f ? 1u : 0u) << c;
#endif
    return mask & ((1u << width) - 1u);
}

// The `width` floats of one band row, in registers where the row is wide
// enough (the last register overlapping the one before), else one by one.
inline void copyBandRow(const float* source, float* destination, int width) noexcept
{
    if (width < 4)
    {
        for (int c = 0; c < width; ++c)
            destination[c] = source[c];
        return;
    }
    for (int c = 0; c + 4 < width; c += 4)
        storeLanes(destination + c, loadLanes(source + c));
    storeLanes(destination + width - 4, loadLanes(source + width - 4));
}

// How a row of the band recursion combines two products.
enum RowForm
{
    sumForm,
    differenceForm,
    scaledForm,
    noForm
};

template <RowForm form>
using RowFormTag = std::integral_constant<RowForm, form>;

// Calls fn with the two forms as compile-time tags.
template <typename Fn>
void dispatchForms(RowForm v, RowForm w, Fn&& fn)
{
    const auto withW = [&](auto vTag)
    {
        switch (w)
        {
        case sumForm:
            fn(vTag, RowFormTag<sumForm>{});
            break;
        case differenceForm:
            fn(vTag, RowFormTag<differenceForm>{});
            break;
        default:
            fn(vTag, RowFormTag<noForm>{});
            break;
        }
    };
    switch (v)
    {
    case sumForm:
        withW(RowFormTag<sumForm>{});
        break;
    case differenceForm:
        withW(RowFormTag<differenceForm>{});
        break;
    default:
        withW(RowFormTag<scaledForm>{});
        break;
    }
}

// The columns of a band `count` wide that a mask names, in increasing
// order; their number.
int listColumns(std::uint32_t mask, int count, int* columns) noexcept
{
    int k = 0;
    if (mask == (1u << count) - 1u)
        for (; k < count; ++k)
            columns[k] = k;
    else
        for (; mask != 0; mask &= mask - 1)
            columns[k++] = __builtin_ctz(mask);
    return k;
}

} // namespace

template <typename T>
AmbiRotator<T>::AmbiRotator()
{
    setRx(0.0f);
    setRy(0.0f);
    setRz(0.0f);
    setOrder(1);
    computeMatrix(0.0f, 0.0f, 0.0f, 1);
}

template <typename T>
void AmbiRotator<T>::prepare(const juce::dsp::ProcessSpec& spec) noexcept
{
    capacity = effectiveBlockSize((int)spec.maximumBlockSize);
}

template <typename T>
void AmbiRotator<T>::setOrder(int maxOrder)
{
    matrixOrder = juce::jlimit(1, maximumOrder, maxOrder);
    const int channels = channelsForOrder(matrixOrder);
    const int bandWidth = 2 * matrixOrder + 1;

    currentMatrix.resizeKeeping(channels, channels);
    previousMatrix.resizeKeeping(channels, channels);

    if (bandInputs.getNumChannels() != bandWidth)
        bandInputs.setSize(bandWidth, tileLength);

    prepareRecursionCoefficients();

    // A group of outputs reads at most every input of its band.
    rampGains.resize((size_t)(bandWidth * bandWidth));
    rampSteps.resize((size_t)(bandWidth * bandWidth));

    // The cells kept by the resize, as the plans see them.
    for (int l = 0; l <= matrixOrder; ++l)
    {
        const int width = 2 * l + 1;
        currentPatterns[(size_t)l] = previousPatterns[(size_t)l] = {};
        for (int r = 0; r < width; ++r)
        {
            const int row = bandStart(l) + r;
            float current[bandStride] = {}, previous[bandStride] = {};
            std::copy(currentMatrix.row(row) + bandStart(l), currentMatrix.row(row) + bandEnd(l), current);
            std::copy(previousMatrix.row(row) + bandStart(l), previousMatrix.row(row) + bandEnd(l), previous);
            currentNonZero[(size_t)row] = nonZeroColumns(current, width);
            previousNonZero[(size_t)row] = nonZeroColumns(previous, width);
            currentPatterns[(size_t)l].add(r, width, currentNonZero[(size_t)row]);
            previousPatterns[(size_t)l].add(r, width, previousNonZero[(size_t)row]);
        }
    }
    planBands(0, matrixOrder);

    computeMatrix(targetYaw, targetPitch, targetRoll, order);
}

template <typename T>
void AmbiRotator<T>::prepareRecursionCoefficients()
{
    for (int l = 2; l <= matrixOrder + 1; ++l)
        recursionOffsets[(size_t)l] = recursionOffset(l);

    // Padded by a register: a band's last row is read in whole registers.
    const size_t cells = (size_t)recursionOffset(matrixOrder + 1) + 4;
    recursionU.assign(cells, 0.0f);
    recursionV.assign(cells, 0.0f);
    recursionW.assign(cells, 0.0f);

    for (int l = 2; l <= matrixOrder; ++l)
    {
        const int width = 2 * l + 1;
        for (int m = -l; m <= l; ++m)
        {
            const int absM = std::abs(m);
            const int delta = m == 0 ? 1 : 0;
            for (int n = -l; n <= l; ++n)
            {
                const float d =
                    std::abs(n) == l ? (float(l) + float(l)) * float(2 * l - 1) : float(l * l - n * n);
                const size_t cell = (size_t)(recursionOffset(l) + (m + l) * width + (n + l));

                recursionU[cell] = std::sqrt(float(l * l - m * m) / d);
                recursionV[cell] = std::sqrt(float((1 + delta) * (l + absM - 1) * (l + absM)) / d) *
                                   (m == 0 ? -1.0f : 1.0f) * 0.5f;
                recursionW[cell] =
                    std::sqrt(float((l - absM - 1) * (l - absM)) / d) * (m != 0 ? 1.0f : 0.0f) * (-0.5f);
            }
        }
    }
}

template <typename T>
void AmbiRotator<T>::buildEulerRotation(float yawRadians, float pitchRadians, float rollRadians) noexcept
{
    setRx(rollRadians);
    setRy(pitchRadians);
    setRz(yawRadians);
    multiply(rx, ry, rxy);
    multiply(rxy, rz, rotation);
}

template <typename T>
void AmbiRotator<T>::computeMatrix(float yaw, float pitch, float roll, int newOrder) noexcept
{
    const int bands = juce::jmin(newOrder, matrixOrder);

    // Cells outside the bands are 0 in both matrices, so copying the band
    // blocks copies the whole square.
    for (int l = 0; bandStart(l) < channelsForOrder(bands); ++l)
    {
        for (int r = bandStart(l); r < bandEnd(l); ++r)
        {
            copyBandRow(currentMatrix.row(r) + bandStart(l), previousMatrix.row(r) + bandStart(l), 2 * l + 1);
            previousNonZero[(size_t)r] = currentNonZero[(size_t)r];
        }
        previousPatterns[(size_t)l] = currentPatterns[(size_t)l];
    }

    buildEulerRotation((yaw / 180.0f) * pi, (pitch / 180.0f) * pi, (roll / 180.0f) * pi);

    // Band 1 in ACN order: Y, Z, X are the Cartesian y, z, x.
    constexpr int acnToCartesian[3] = {1, 2, 0};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            firstOrderMatrix[a][b] = rotation[acnToCartesian[a]][acnToCartesian[b]];

    currentMatrix(0, 0) = 1.0f;
    currentNonZero[0] = 1;
    currentPatterns[0] = {};
    currentPatterns[0].add(0, 1, 1);
    BandRows* below = &bandScratch[0];
    BandRows* band = &bandScratch[1];
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            (*below)[(size_t)a][(size_t)(bandLead + b)] = firstOrderMatrix[a][b];
    storeBand(1, *below);

    for (int l = 2; l <= bands; ++l)
    {
        buildBand(l, *below, *band);
        storeBand(l, *band);
        std::swap(below, band);
    }

    planBands(0, juce::jmax(1, bands));
}

// Band l's rows into currentMatrix, with the columns that are not zero.
template <typename T>
void AmbiRotator<T>::storeBand(int l, const BandRows& band) noexcept
{
    const int width = 2 * l + 1, first = bandStart(l);
    BandPattern pattern;
    for (int r = 0; r < width; ++r)
    {
        const float* row = band[(size_t)r].data() + bandLead;
        copyBandRow(row, currentMatrix.row(first + r) + first, width);
        const std::uint32_t mask = nonZeroColumns(row, width);
        currentNonZero[(size_t)(first + r)] = mask;
        pattern.add(r, width, mask);
    }
    currentPatterns[(size_t)l] = pattern;
}

template <typename T>
void AmbiRotator<T>::planBands(int firstBand, int lastBand) noexcept
{
    for (int l = firstBand; l <= lastBand; ++l)
    {
        const std::uint32_t* current = currentNonZero.data() + bandStart(l);
        const std::uint32_t* previous = previousNonZero.data() + bandStart(l);
        const BandPattern& pattern = currentPatterns[(size_t)l];
        planBand(l, current, current, pattern, 2, staticPlans[(size_t)l]);
        planBand(l, current, previous, pattern.joined(previousPatterns[(size_t)l]), laneCount<T>,
                 rampPlans[(size_t)l]);
    }
}

// Ivanic and Ruedenberg, "Rotation Matrices for Real Spherical Harmonics.
// Direct Determination by Recursion" (J. Phys. Chem. 1996, with the 1998
// correction), band l from band l-1 (`below`, rows and columns
// -(l-1)..l-1 at index value + l - 1) and the first-order block F.
//
// Cell (m, n) is (v + u) + w: u = U(m, n) P(0, m, n), v = V(m, n) times
// P(1, v1, n) s1 + s2 P(-1, v2, n), w = W(m, n) times P(1, w1, n) + t P(-1,
// w2, n), the rows and factors depending on m only. A term whose coefficient
// is zero for the whole row (u for |m| = l; w for m = 0 and |m| >= l - 1) is
// left at that coefficient: its P would lie outside the band below. Inside
// the band (|n| < l) P(i, a, n) is F(i, 0) Q(a, n), so a row is formed a
// register of columns at a time straight from the rows below; the two edge
// columns, whose P are sums of two products, follow cell by cell. Every
// product and sum is the one of the cell-by-cell recursion, in its order,
// so the cells come out the same.
template <typename T>
void AmbiRotator<T>::buildBand(int l, const BandRows& below, BandRows& band) noexcept
{
    using Row = Lanes<float>;
    constexpr int lanes = laneCount<float>;
    const int width = 2 * l + 1, inner = 2 * l - 1;
    const auto f = [this](int row, int column) { return firstOrderMatrix[row + 1][column + 1]; };

    // P(i, a, -l) and P(i, a, l) at [i + 1][a + l - 1][0 and 1].
    float edges[3][maximumBandWidth][2];
    for (int i = -1; i <= 1; ++i)
        for (int a = 0; a < inner; ++a)
        {
            const float last = below[(size_t)a][(size_t)(bandLead + inner - 1)];
            const float first = below[(size_t)a][(size_t)bandLead];
            edges[i + 1][a][0] = f(i, -1) * last + f(i, 1) * first;
            edges[i + 1][a][1] = f(i, 1) * last - f(i, -1) * first;
        }

    // Column k of band l reads column k - 1 of the band below.
    const auto shifted = [&below, l](int a) { return below[(size_t)(a + l - 1)].data() + bandLead - 1; };
    const Row f00 = Row{} + f(0, 0), f10 = Row{} + f(1, 0), fm10 = Row{} + f(-1, 0);

    const float sqrt2 = std::sqrt(2.0f); // sqrtf(1 + e) for e = 1
    const int offset = recursionOffsets[(size_t)l];
    for (int m = -l; m <= l; ++m)
    {
        const int row = m + l;
        const float* uRow = recursionU.data() + offset + row * width;
        const float* vRow = recursionV.data() + offset + row * width;
        const float* wRow = recursionW.data() + offset + row * width;

        // V: m = 0, P(1, 1) + P(-1, -1); m > 0, P(1, m-1) sqrtf(1+e) -
        // (1-e) P(-1, -m+1); m < 0, P(1, m+1) (1-e) + sqrtf(1+e) P(-1, -m-1);
        // e = 1 for |m| = 1 (a factor of 1 is exact).
        int v1 = 1, v2 = -1;
        float s1 = 1.0f, s2 = 1.0f;
        if (m > 0)
        {
            v1 = m - 1;
            v2 = -m + 1;
            s1 = m == 1 ? sqrt2 : 1.0f;
            s2 = m == 1 ? -0.0f : -1.0f;
        }
        else if (m < 0)
        {
            v1 = m + 1;
            v2 = -m - 1;
            s1 = m == -1 ? 0.0f : 1.0f;
            s2 = m == -1 ? sqrt2 : 1.0f;
        }
        // W: m > 0, P(1, m+1) + P(-1, -m-1); m < 0, P(1, m-1) - P(-1, -m+1).
        const bool uUsed = std::abs(m) < l, wUsed = m != 0 && std::abs(m) < l - 1;
        const int w1 = m > 0 ? m + 1 : m - 1, w2 = -w1;
        const float t = m > 0 ? 1.0f : -1.0f;

        const float *qu = shifted(uUsed ? m : 0), *qv1 = shifted(v1), *qv2 = shifted(v2);
        const float *qw1 = shifted(wUsed ? w1 : 0), *qw2 = shifted(wUsed ? w2 : 0);
        float* out = band[(size_t)row].data() + bandLead;

        // V and W each a sum or a difference of their two products (a factor
        // of 1 or -1 is exact), V scaled by s1 and s2 for |m| = 1; no W where
        // its coefficient is zero.
        const auto formRow = [&](auto vForm, auto wForm)
        {
            for (int c = 0; c < width; c += lanes)
            {
                Row u = loadLanes(uRow + c);
                if (uUsed)
                    u = u * (f00 * loadLanes(qu + c));
                const Row p1 = f10 * loadLanes(qv1 + c), p2 = fm10 * loadLanes(qv2 + c);
                Row bigV;
                if constexpr (vForm == sumForm)
                    bigV = p1 + p2;
                else if constexpr (vForm == differenceForm)
                    bigV = p1 - p2;
                else
                    bigV = p1 * s1 + s2 * p2;
                const Row v = loadLanes(vRow + c) * bigV;
                Row w = loadLanes(wRow + c);
                if constexpr (wForm != noForm)
                {
                    const Row q1 = f10 * loadLanes(qw1 + c), q2 = fm10 * loadLanes(qw2 + c);
                    w = w * (wForm == sumForm ? q1 + q2 : q1 - q2);
                }
                storeLanes(out + c, (v + u) + w);
            }
        };
        const auto vForm = std::abs(m) == 1 ? scaledForm : m > 0 ? differenceForm : sumForm;
        const auto wForm = !wUsed ? noForm : m > 0 ? sumForm : differenceForm;
        dispatchForms(vForm, wForm, formRow);

        for (int side = 0; side < 2; ++side)
        {
            const int c = side == 0 ? 0 : width - 1;
            const auto e = [&edges, l, side](int i, int a) { return edges[i + 1][a + l - 1][side]; };
            float u = uRow[c], w = wRow[c];
            if (uUsed)
                u = u * e(0, m);
            const float v = vRow[c] * (e(1, v1) * s1 + s2 * e(-1, v2));
            if (wUsed)
                w = w * (e(1, w1) + t * e(-1, w2));
            out[c] = (v + u) + w;
        }
    }
}

template <typename T>
void AmbiRotator<T>::process(juce::dsp::AudioBlock<T>& block) noexcept
{
    const int total = (int)block.getNumSamples();
    if (total <= capacity)
    {
        processPiece(block);
        return;
    }

    // Longer than prepared: the first piece carries any ramp, the rest see
    // unchanged targets and use the new matrix.
    for (int start = 0; start < total; start += capacity)
    {
        auto piece = block.getSubBlock((size_t)start, (size_t)juce::jmin(capacity, total - start));
        processPiece(piece);
    }
}

template <typename T>
void AmbiRotator<T>::processPiece(juce::dsp::AudioBlock<T>& block) noexcept
{
    if (order != lastOrder)
        computeMatrix(targetYaw, targetPitch, targetRoll, order);

    // Exact comparison: a NaN target always counts as a change.
    const bool changed = targetYaw != lastYaw || targetPitch != lastPitch || targetRoll != lastRoll;

    const int numSamples = (int)block.getNumSamples();
    const int numChannels = (int)block.getNumChannels();
    const int numInputs = channelsForOrder(juce::jmin(order, matrixOrder));

    if (changed)
        computeMatrix(targetYaw, targetPitch, targetRoll, order);

    // The rotated channels are overwritten whole; the rest end silent.
    const int numOutputs = juce::jmin(numInputs, numChannels);
    for (int ch = numOutputs; ch < numChannels; ++ch)
        juce::FloatVectorOperations::clear(block.getChannelPointer((size_t)ch), numSamples);

    // An empty block (every sub-block but the last of a short one) has no
    // product to form, only angles to take.
    if (numSamples > 0)
    {
        if (changed)
            applyRamp(block, numOutputs, numInputs);
        else
            applyStatic(block, numOutputs, numInputs);
    }

    lastYaw = targetYaw;
    lastPitch = targetPitch;
    lastRoll = targetRoll;
    lastOrder = order;
}

// A band's inputs over samples start .. start + length - 1 (at most a tile),
// copied so that its outputs can overwrite them; inputs past the block's
// channels are silent.
template <typename T>
const T* const* AmbiRotator<T>::gatherBandInputs(const juce::dsp::AudioBlock<T>& block, int first, int count,
                                                 int start, int length) noexcept
{
    const int numChannels = (int)block.getNumChannels();
    for (int k = 0; k < count; ++k)
    {
        T* row = bandInputs.getWritePointer(k);
        if (first + k < numChannels)
            juce::FloatVectorOperations::copy(row, block.getChannelPointer((size_t)(first + k)) + start,
                                              length);
        else
            juce::FloatVectorOperations::clear(row, length);
    }
    return bandInputs.getArrayOfReadPointers();
}

// Each band by its plan: general(l, plan, outputCount), pairs(l, plan); a
// band that reaches past the block's channels (inputs silent there, outputs
// not written) goes through the dense product.
template <typename T>
template <typename General, typename Pairs>
void AmbiRotator<T>::forEachBand(juce::dsp::AudioBlock<T>& block, int numOutputs, int numInputs,
                                 const BandPlans& plans, int groupSize, General&& general,
                                 Pairs&& pairs) noexcept
{
    const int numChannels = (int)block.getNumChannels();
    for (int l = 0; bandStart(l) < numInputs; ++l)
    {
        const int outputCount = juce::jmin(bandEnd(l), numOutputs) - bandStart(l);
        if (outputCount <= 0)
            continue;

        if (bandEnd(l) > numChannels)
        {
            BandPlan dense;
            planDenseBand(l, groupSize, dense);
            general(l, dense, outputCount);
            continue;
        }

        const BandPlan& plan = plans[(size_t)l];
        if (plan.path == BandPlan::Path::silent)
            for (int ch = bandStart(l); ch < bandEnd(l); ++ch)
                juce::FloatVectorOperations::clear(block.getChannelPointer((size_t)ch),
                                                   (int)block.getNumSamples());
        else if (plan.path == BandPlan::Path::pairs)
            pairs(l, plan);
        else
            general(l, plan, outputCount);
    }
}

template <typename T>
void AmbiRotator<T>::applyStatic(juce::dsp::AudioBlock<T>& block, int numOutputs, int numInputs) noexcept
{
    forEachBand(
        block, numOutputs, numInputs, staticPlans, 2,
        [&](int l, const BandPlan& plan, int outputCount) { staticGeneral(block, l, plan, outputCount); },
        [&](int l, const BandPlan& plan) { staticPairs(block, l, plan); });
}

// Every group of a general plan over every tile of the block, the band's
// inputs copied first: fn(g, reads, outputs, length) with the inputs the
// group reads (the band's own array when it reads them all, else those its
// columns name) and its outputs (rows from outputCount up go to the sink).
template <typename T>
template <typename Fn>
void AmbiRotator<T>::forEachGroupTile(juce::dsp::AudioBlock<T>& block, int l, const BandPlan& plan,
                                      const int (*columns)[maximumBandWidth], const int* columnCount,
                                      int outputCount, Fn&& fn) noexcept
{
    const int numSamples = (int)block.getNumSamples();
    const int first = bandStart(l), count = bandEnd(l) - first;
    for (int tile = 0; tile < numSamples; tile += tileLength)
    {
        const int length = juce::jmin(tileLength, numSamples - tile);
        const T* const* inputs = gatherBandInputs(block, first, count, tile, length);
        for (int g = 0; g < plan.numGroups; ++g)
        {
            T* outputs[maximumBandWidth];
            const int at = plan.groupStart(g);
            for (int o = 0; o < plan.groupEnd[g] - at; ++o)
                outputs[o] = plan.rows[at + o] < outputCount
                                 ? block.getChannelPointer((size_t)(first + plan.rows[at + o])) + tile
                                 : sink.data();

            const T* groupInputs[maximumBandWidth];
            for (int i = 0; i < columnCount[g] && columnCount[g] < count; ++i)
                groupInputs[i] = inputs[columns[g][i]];
            fn(g, columnCount[g] < count ? groupInputs : inputs, outputs, length);
        }
    }
}

// The plan's groups of one or two outputs, each summing the inputs its
// columns name with the sums kept in registers; rows from outputCount up
// are not written (they go to the sink).
template <typename T>
void AmbiRotator<T>::staticGeneral(juce::dsp::AudioBlock<T>& block, int l, const BandPlan& plan,
                                   int outputCount) noexcept
{
    const int first = bandStart(l), count = bandEnd(l) - first;

    // Each output's coefficients of the inputs its group reads: the matrix
    // row itself where it can be, else a copy.
    T copies[maximumBandWidth][maximumBandWidth];
    const T* coefficients[maximumBandWidth];
    int columns[maximumBandWidth][maximumBandWidth];
    int columnCount[maximumBandWidth];
    for (int g = 0; g < plan.numGroups; ++g)
    {
        const int k = columnCount[g] = plan.dense ? count : listColumns(plan.columns[g], count, columns[g]);
        for (int at = plan.groupStart(g); at < plan.groupEnd[g]; ++at)
        {
            const float* row = currentMatrix.row(first + plan.rows[at]) + first;
            if constexpr (std::is_same_v<T, float>)
                if (k == count)
                {
                    coefficients[at] = row;
                    continue;
                }
            for (int i = 0; i < k; ++i)
                copies[at][i] = (T)row[k == count ? i : columns[g][i]];
            coefficients[at] = copies[at];
        }
    }

    forEachGroupTile(
        block, l, plan, columns, columnCount, outputCount,
        [&](int g, const T* const* reads, T* const* outputs, int length)
        {
            const int at = plan.groupStart(g);
            if (plan.groupEnd[g] - at == 2)
                bandkernels::sumBandTile<T, 2>(outputs, reads, coefficients + at, columnCount[g], length);
            else
                bandkernels::sumBandTile<T, 1>(outputs, reads, coefficients + at, columnCount[g], length);
        });
}

// Rows m and -m together, in place, from their own inputs only.
template <typename T>
void AmbiRotator<T>::staticPairs(juce::dsp::AudioBlock<T>& block, int l, const BandPlan& plan) noexcept
{
    const int numSamples = (int)block.getNumSamples();
    const int centre = bandStart(l) + l;
    const auto cell = [this](int row, int column) { return (T)currentMatrix(row, column); };

    T* middle = block.getChannelPointer((size_t)centre);
    if ((plan.roles[0] & BandPlan::plusDiagonal) != 0)
        bandkernels::rotateCentre<T>(middle, cell(centre, centre), numSamples);
    else
        juce::FloatVectorOperations::clear(middle, numSamples);

    for (int m = 1; m <= l; ++m)
    {
        const int plus = centre + m, minus = centre - m;
        bandkernels::pairKernel<T>(plan.roles[m])(
            block.getChannelPointer((size_t)plus), block.getChannelPointer((size_t)minus), cell(plus, plus),
            cell(plus, minus), cell(minus, minus), cell(minus, plus), numSamples);
    }
}

template <typename T>
void AmbiRotator<T>::applyRamp(juce::dsp::AudioBlock<T>& block, int numOutputs, int numInputs) noexcept
{
    PairPosition sides[maximumPairPositions], centres[maximumOrder + 1];
    int sideCount = 0, centreCount = 0;
    forEachBand(
        block, numOutputs, numInputs, rampPlans, laneCount<T>,
        [&](int l, const BandPlan& plan, int outputCount) { rampGeneral(block, l, plan, outputCount); },
        [&](int l, const BandPlan&)
        {
            for (int m = 1; m <= l; ++m)
                sides[sideCount++] = {l, m};
            centres[centreCount++] = {l, 0};
        });

    // The bands are independent, so the positions of all pairs bands share
    // the lanes; the centres, one gain each, go together.
    rampPairs(block, sides, sideCount);
    rampPairs(block, centres, centreCount);
}

// Every coefficient moves by repeated addition of its step, sample after
// sample, from the old matrix's value. A register holds one input's gains
// for a group of the plan's outputs, so the recurrences of several outputs
// run side by side; the output sums of a few samples stay in registers while
// an input's gains advance over them, and each output still sums its inputs
// in increasing channel order from 0.
template <typename T>
void AmbiRotator<T>::rampGeneral(juce::dsp::AudioBlock<T>& block, int l, const BandPlan& plan,
                                 int outputCount) noexcept
{
    const int numSamples = (int)block.getNumSamples();
    const T samples = (T)numSamples;
    const int first = bandStart(l), count = bandEnd(l) - first;

    // Lanes past a group's outputs ramp nothing and are never written out.
    int columns[maximumBandWidth][maximumBandWidth];
    int columnCount[maximumBandWidth], gainOffset[maximumBandWidth];
    int next = 0;
    for (int g = 0; g < plan.numGroups; ++g)
    {
        const int k = columnCount[g] = listColumns(plan.columns[g], count, columns[g]);
        gainOffset[g] = next;
        const int at = plan.groupStart(g), size = plan.groupEnd[g] - at;
        for (int i = 0; i < k; ++i)
        {
            Lanes<T> start{}, end{};
            for (int lane = 0; lane < size; ++lane)
            {
                const int row = first + plan.rows[at + lane], column = first + columns[g][i];
                start[lane] = (T)previousMatrix(row, column);
                end[lane] = (T)currentMatrix(row, column);
            }
            rampGains[(size_t)(next + i)] = start;
            rampSteps[(size_t)(next + i)] = (end - start) / samples;
        }
        next += k;
    }

    forEachGroupTile(block, l, plan, columns, columnCount, outputCount,
                     [&](int g, const T* const* reads, T* const* outputs, int length)
                     {
                         const int size = plan.groupEnd[g] - plan.groupStart(g);
                         Lanes<T>* gains = rampGains.data() + gainOffset[g];
                         const Lanes<T>* steps = rampSteps.data() + gainOffset[g];
                         int s = 0;
                         for (; s + rampRunLength <= length; s += rampRunLength)
                             bandkernels::rampGroup<T, rampRunLength>(outputs, size, reads, columnCount[g],
                                                                      gains, steps, s);
                         for (; s < length; ++s)
                             bandkernels::rampGroup<T, 1>(outputs, size, reads, columnCount[g], gains, steps,
                                                          s);
                     });
}

// Positions (rows m and -m of a band of pairs) side by side, one per lane:
// each lane's four gains ramp as in rampGeneral, and each output reads only
// its own input and its partner's. A centre's second output and lanes past
// the positions go to the sink, reading silence.
template <typename T>
void AmbiRotator<T>::rampPairs(juce::dsp::AudioBlock<T>& block, const PairPosition* positions,
                               int count) noexcept
{
    constexpr int width = laneCount<T>;
    const int numSamples = (int)block.getNumSamples();
    const T samples = (T)numSamples;

    for (int firstLane = 0; firstLane < count; firstLane += width)
    {
        const int used = juce::jmin(width, count - firstLane);
        int roles = 0;
        Lanes<T> gains[4] = {}, ends[4] = {}, steps[4];
        for (int lane = 0; lane < used; ++lane)
        {
            const auto [l, m] = positions[firstLane + lane];
            const int centre = bandStart(l) + l, plus = centre + m, minus = centre - m;
            roles |= rampPlans[(size_t)l].roles[m];
            const int rows[4] = {plus, plus, minus, minus}, columns[4] = {plus, minus, minus, plus};
            for (int role = 0; role < (m == 0 ? 1 : 4); ++role)
            {
                gains[role][lane] = (T)previousMatrix(rows[role], columns[role]);
                ends[role][lane] = (T)currentMatrix(rows[role], columns[role]);
            }
        }
        for (int role = 0; role < 4; ++role)
            steps[role] = (ends[role] - gains[role]) / samples;

        const auto kernel = bandkernels::rampPairsKernel<T>(roles);
        for (int tile = 0; tile < numSamples; tile += tileLength)
        {
            bandkernels::PairLanes<T> lanes;
            for (int lane = 0; lane < width; ++lane)
            {
                if (lane >= used)
                {
                    lanes.plusIn[lane] = lanes.minusIn[lane] = silence.data();
                    lanes.plusOut[lane] = lanes.minusOut[lane] = sink.data();
                    continue;
                }
                const auto [l, m] = positions[firstLane + lane];
                const int centre = bandStart(l) + l;
                T* plus = block.getChannelPointer((size_t)(centre + m)) + tile;
                T* minus = block.getChannelPointer((size_t)(centre - m)) + tile;
                lanes.plusIn[lane] = lanes.plusOut[lane] = plus;
                lanes.minusIn[lane] = minus;
                lanes.minusOut[lane] = m == 0 ? sink.data() : minus;
            }
            kernel(lanes, gains, steps, juce::jmin(tileLength, numSamples - tile));
        }
    }
}

template <typename T>
typename AmbiRotator<T>::RelativeAngles AmbiRotator<T>::getRelativeAngles(float yaw, float pitch,
                                                                          float roll) noexcept
{
    buildEulerRotation(degreesToRadiansByProduct(yaw), degreesToRadiansByProduct(pitch),
                       degreesToRadiansByProduct(roll));
    multiply(referenceMatrix, rotation, relativeMatrix);
    const Matrix3& d = relativeMatrix;

    // The field must turn by the inverse of the head's turn, the transpose
    // of d: its Euler angles, read from Rx(roll) Ry(pitch) Rz(yaw) =
    // [[cp cy, -cp sy, sp], [., ., -sr cp], [., ., cr cp]] at transposed
    // cells. (Negating d's own angles inverts a turn about one axis only.)
    const auto toDegrees = [](float radians) { return (radians / pi) * 180.0f; };
    return {toDegrees(std::atan2(-d[2][1], d[2][2])),
            toDegrees(std::atan2(d[2][0], std::sqrt(d[2][1] * d[2][1] + d[2][2] * d[2][2]))),
            toDegrees(std::atan2(-d[1][0], d[0][0]))};
}

template class AmbiRotator<float>;
template class AmbiRotator<double>;

} // namespace zu
