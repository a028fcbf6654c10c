#include "rotator/engine/AmbiRotator.h"

#include "zu/Acn.h"
#include "zu/BlockSlicer.h"

#include <cmath>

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

// Outputs of the static product over four registers of samples from `at`:
// each the band's inputs summed in increasing channel order from 0, as a
// multiply-add onto a cleared channel would, with the sums of several
// outputs side by side in registers so that each input is loaded once for
// all of them.
template <typename T, int outputs>
void sumBand(T* const* out, const T* const* inputs, const T (*coefficients)[AmbiRotator<T>::maximumBandWidth],
             int count, int at) noexcept
{
    constexpr int width = laneCount<T>;
    Lanes<T> sum[outputs][4] = {};
    for (int i = 0; i < count; ++i)
    {
        const T* in = inputs[i] + at;
        const Lanes<T> x[4] = {loadLanes(in), loadLanes(in + width), loadLanes(in + 2 * width),
                               loadLanes(in + 3 * width)};
        for (int o = 0; o < outputs; ++o)
        {
            const T c = coefficients[o][i];
            for (int r = 0; r < 4; ++r)
                sum[o][r] += c * x[r];
        }
    }
    for (int o = 0; o < outputs; ++o)
        for (int r = 0; r < 4; ++r)
            storeLanes(out[o] + at + r * width, sum[o][r]);
}

// The same sums for `outputs` channels over a whole tile: register-wide runs,
// then sample by sample for the rest.
template <typename T, int outputs>
void sumBandTile(T* const* out, const T* const* inputs,
                 const T (*coefficients)[AmbiRotator<T>::maximumBandWidth], int count, int length) noexcept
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
// `at`: per input, its gains advance by their steps sample after sample while
// the sums of the run stay in registers; the sums are then written to the
// group's outputs (up to `outputs` of the register's lanes).
template <typename T, int run>
void rampGroup(T* const* out, int outputs, const T* const* inputs, int count, Lanes<T>* gains,
               const Lanes<T>* steps, int stride, int at) noexcept
{
    Lanes<T> sums[run] = {};
    for (int i = 0; i < count; ++i)
    {
        Lanes<T> gain = gains[i * stride];
        const Lanes<T> step = steps[i * stride];
        const T* in = inputs[i] + at;
        for (int k = 0; k < run; ++k)
        {
            sums[k] += gain * in[k];
            gain += step;
        }
        gains[i * stride] = gain;
    }
    for (int lane = 0; lane < outputs; ++lane)
        for (int k = 0; k < run; ++k)
            out[lane][at + k] = sums[k][lane];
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
    bandMatrix.resizeKeeping(bandWidth, bandWidth);
    previousBand.resizeKeeping(bandWidth, bandWidth);

    if (bandInputs.getNumChannels() != bandWidth)
        bandInputs.setSize(bandWidth, tileLength);

    prepareRecursionCoefficients();

    const int groups = (bandWidth + laneCount<T> - 1) / laneCount<T>;
    rampGains.resize((size_t)(bandWidth * groups));
    rampSteps.resize((size_t)(bandWidth * groups));

    computeMatrix(targetYaw, targetPitch, targetRoll, order);
}

template <typename T>
void AmbiRotator<T>::prepareRecursionCoefficients()
{
    const size_t cells = (size_t)recursionOffset(matrixOrder + 1);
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
        for (int r = bandStart(l); r < bandEnd(l); ++r)
            std::copy(currentMatrix.row(r) + bandStart(l), currentMatrix.row(r) + bandEnd(l),
                      previousMatrix.row(r) + bandStart(l));

    buildEulerRotation((yaw / 180.0f) * pi, (pitch / 180.0f) * pi, (roll / 180.0f) * pi);

    // Band 1 in ACN order: Y, Z, X are the Cartesian y, z, x.
    constexpr int acnToCartesian[3] = {1, 2, 0};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            firstOrderMatrix[a][b] = rotation[acnToCartesian[a]][acnToCartesian[b]];

    currentMatrix(0, 0) = 1.0f;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
        {
            currentMatrix(1 + a, 1 + b) = firstOrderMatrix[a][b];
            previousBand(a, b) = firstOrderMatrix[a][b];
        }

    for (int l = 2; l <= bands; ++l)
    {
        buildBand(l);
        const int width = 2 * l + 1;
        for (int r = 0; r < width; ++r)
            for (int c = 0; c < width; ++c)
            {
                currentMatrix(bandStart(l) + r, bandStart(l) + c) = bandMatrix(r, c);
                previousBand(r, c) = bandMatrix(r, c);
            }
    }
}

// P of the recursion: band l-1 (in previousBand, indices -(l-1)..l-1)
// combined with row i of the first-order block (indices -1..1).
template <typename T>
float AmbiRotator<T>::p(int i, int l, int a, int b) const noexcept
{
    const auto f = [this](int row, int column) { return firstOrderMatrix[row + 1][column + 1]; };
    const auto q = [this, l](int row, int column) { return previousBand(row + l - 1, column + l - 1); };

    if (b == l)
        return f(i, 1) * q(a, l - 1) - f(i, -1) * q(a, -(l - 1));
    if (b == -l)
        return f(i, -1) * q(a, l - 1) + f(i, 1) * q(a, -(l - 1));
    return f(i, 0) * q(a, b);
}

// Ivanic and Ruedenberg, "Rotation Matrices for Real Spherical Harmonics.
// Direct Determination by Recursion" (J. Phys. Chem. 1996, with the 1998
// correction). Terms with a zero coefficient are skipped: their P would
// index outside the band below.
template <typename T>
void AmbiRotator<T>::buildBand(int l) noexcept
{
    const int width = 2 * l + 1;
    const float* uTable = recursionU.data() + recursionOffset(l);
    const float* vTable = recursionV.data() + recursionOffset(l);
    const float* wTable = recursionW.data() + recursionOffset(l);
    const float sqrt2 = std::sqrt(2.0f); // sqrtf(1 + e) for e = 1

    for (int m = -l; m <= l; ++m)
        for (int n = -l; n <= l; ++n)
        {
            const int cell = (m + l) * width + (n + l);
            float u = uTable[cell], v = vTable[cell], w = wTable[cell];

            if (u != 0.0f)
                u = u * p(0, l, m, n);

            if (v != 0.0f)
            {
                float bigV;
                if (m == 0)
                    bigV = p(1, l, 1, n) + p(-1, l, -1, n);
                else if (m > 0)
                {
                    const int e = m == 1 ? 1 : 0;
                    bigV = p(1, l, m - 1, n) * (e == 1 ? sqrt2 : 1.0f) - float(1 - e) * p(-1, l, -m + 1, n);
                }
                else
                {
                    const int e = m == -1 ? 1 : 0;
                    bigV = p(1, l, m + 1, n) * float(1 - e) + (e == 1 ? sqrt2 : 1.0f) * p(-1, l, -m - 1, n);
                }
                v = v * bigV;
            }

            if (w != 0.0f)
            {
                float bigW = 0.0f;
                if (m > 0)
                    bigW = p(1, l, m + 1, n) + p(-1, l, -m - 1, n);
                else if (m < 0)
                    bigW = p(1, l, m - 1, n) - p(-1, l, -m + 1, n);
                w = w * bigW;
            }

            bandMatrix(m + l, n + l) = (v + u) + w;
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

    if (changed && numSamples > 0)
        applyRamp(block, numOutputs, numInputs);
    else
        applyStatic(block, numOutputs, numInputs);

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

// Each output is the sum over its band's inputs, in increasing channel order,
// of coefficient times input: the numbers a multiply-add per coefficient
// onto the cleared channel gives, with the sums kept in registers.
template <typename T>
void AmbiRotator<T>::applyStatic(juce::dsp::AudioBlock<T>& block, int numOutputs, int numInputs) noexcept
{
    const int numSamples = (int)block.getNumSamples();
    T coefficients[maximumBandWidth][maximumBandWidth];
    T* outputs[maximumBandWidth];

    for (int l = 0; bandStart(l) < numInputs; ++l)
    {
        const int first = bandStart(l), count = bandEnd(l) - bandStart(l);
        const int outputCount = juce::jmin(bandEnd(l), numOutputs) - first;
        if (outputCount <= 0)
            continue;
        for (int o = 0; o < outputCount; ++o)
            for (int k = 0; k < count; ++k)
                coefficients[o][k] = (T)currentMatrix(first + o, first + k);

        for (int tile = 0; tile < numSamples; tile += tileLength)
        {
            const int length = juce::jmin(tileLength, numSamples - tile);
            const T* const* inputs = gatherBandInputs(block, first, count, tile, length);
            for (int o = 0; o < outputCount; ++o)
                outputs[o] = block.getChannelPointer((size_t)(first + o)) + tile;

            int o = 0;
            for (; o + 2 <= outputCount; o += 2)
                sumBandTile<T, 2>(outputs + o, inputs, coefficients + o, count, length);
            if (o < outputCount)
                sumBandTile<T, 1>(outputs + o, inputs, coefficients + o, count, length);
        }
    }
}

// Every coefficient moves by repeated addition of its step, sample after
// sample, from the old matrix's value. A register holds one input's gains
// for a group of a band's outputs, so the recurrences of several outputs run
// side by side; the output sums of a few samples stay in registers while an
// input's gains advance over them, and each output still sums its inputs in
// increasing channel order from 0.
template <typename T>
void AmbiRotator<T>::applyRamp(juce::dsp::AudioBlock<T>& block, int numOutputs, int numInputs) noexcept
{
    constexpr int width = laneCount<T>;
    const int numSamples = (int)block.getNumSamples();
    const T samples = (T)numSamples;

    for (int l = 0; bandStart(l) < numInputs; ++l)
    {
        const int first = bandStart(l), count = bandEnd(l) - bandStart(l);
        const int groups = (count + width - 1) / width;
        const int outputEnd = juce::jmin(bandEnd(l), numOutputs);
        if (outputEnd <= first)
            continue;

        // Lanes past the band's outputs ramp nothing and are never written out.
        for (int i = 0; i < count; ++i)
            for (int g = 0; g < groups; ++g)
            {
                Lanes<T> start{}, end{};
                for (int lane = 0; lane < width && g * width + lane < count; ++lane)
                {
                    start[lane] = (T)previousMatrix(first + g * width + lane, first + i);
                    end[lane] = (T)currentMatrix(first + g * width + lane, first + i);
                }
                rampGains[(size_t)(i * groups + g)] = start;
                rampSteps[(size_t)(i * groups + g)] = (end - start) / samples;
            }

        for (int tile = 0; tile < numSamples; tile += tileLength)
        {
            const int length = juce::jmin(tileLength, numSamples - tile);
            const T* const* inputs = gatherBandInputs(block, first, count, tile, length);
            for (int g = 0; g < groups; ++g)
            {
                T* outputs[width];
                const int outputCount = juce::jlimit(0, width, outputEnd - first - g * width);
                for (int lane = 0; lane < outputCount; ++lane)
                    outputs[lane] = block.getChannelPointer((size_t)(first + g * width + lane)) + tile;
                Lanes<T>* gains = rampGains.data() + g;
                const Lanes<T>* steps = rampSteps.data() + g;

                int s = 0;
                for (; s + rampRunLength <= length; s += rampRunLength)
                    rampGroup<T, rampRunLength>(outputs, outputCount, inputs, count, gains, steps, groups, s);
                for (; s < length; ++s)
                    rampGroup<T, 1>(outputs, outputCount, inputs, count, gains, steps, groups, s);
            }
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
