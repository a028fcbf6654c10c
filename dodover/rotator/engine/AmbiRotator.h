#pragma once

#include "rotator/engine/BandPlan.h"
#include "rotator/engine/EulerRotation.h"
#include "rotator/engine/FloatMatrix.h"
#include "zu/Lanes.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>

namespace zu
{

/** Rotates an ambisonic block (ACN channel order; the matrices hold for any
    normalisation that input and output share, SN3D here) by yaw, pitch and
    roll in degrees, up to order 10.

    Axes: x front, y left, z up. The rotation is (Rx(roll) * Ry(pitch)) *
    Rz(yaw): yaw about z from x towards y, pitch about y, roll about x; a
    direction v goes to R v. Band 1 of the matrix is R itself in ACN order
    (Y, Z, X); each higher band follows from the band below by the
    Ivanic-Ruedenberg recursion. Only the band blocks on the diagonal are
    ever written; every other cell stays 0, and a band occupies the same
    rows and columns whatever order the matrix was sized for.

    When the targets differ from the angles of the previous block, every
    coefficient moves linearly from the old matrix to the new one over the
    block (sample 0 uses the old one; the new one applies exactly from the
    next block on). An order change takes effect at once, without a ramp.

    A rotation costs what its non-zero coefficients cost: each rebuild
    records which cells of every band are exactly zero and plans the band's
    product from that (a BandPlan for the static product and one for the
    ramp, whose cells must be zero at both ends), so a yaw alone reads two
    inputs per output and a diagonal one. The numbers are those of the dense
    band product for finite input.

    The matrices are single precision for both sample types; only the audio
    and the ramp use T. One thread at a time: every call shares the same
    scratch matrices. Nothing allocates after setOrder(). */
template <typename T>
class AmbiRotator
{
public:
    AmbiRotator();

    /** The highest order the engine rotates. */
    static constexpr int maximumOrder = 10;

    /** The channels of the widest band, 2 maximumOrder + 1. */
    static constexpr int maximumBandWidth = 2 * maximumOrder + 1;

    /** Takes the maximum block size (512 for none, and until the first
        call); longer blocks are rotated in pieces. The rate and the channel
        count are not used: the channels follow setOrder(). Message thread
        (prepareToPlay). */
    void prepare(const juce::dsp::ProcessSpec& spec) noexcept;

    /** Sizes the matrices for order maxOrder (1 to maximumOrder; cells that existed
        keep their values) and the work buffer for it (reallocated only when it
        changes), then rebuilds the matrix from the targets and `order`.
        Message thread (prepareToPlay). */
    void setOrder(int maxOrder);

    /** Rebuilds bands 0 to order from angles in degrees, after keeping the
        matrix in use as the start of a ramp. The targets, the last angles
        and `order` are left alone. Band 1 is written whatever the order. */
    void computeMatrix(float yaw, float pitch, float roll, int order) noexcept;

    /** Rotates the block in place with the targets and `order`; channels
        from (order + 1)^2 up end silent. Blocks longer than the prepared size
        are rotated in pieces, the ramp running over the first piece. */
    void process(juce::dsp::AudioBlock<T>& block) noexcept;

    struct RelativeAngles
    {
        float roll, pitch, yaw;
    };

    /** Tracker angles in degrees, measured from referenceMatrix: the angles
        that undo the head's turn from the reference, so R(result) is the
        transpose of referenceMatrix * R(yaw, pitch, roll). With the zero
        reference (no rezero yet) all three are 0. */
    RelativeAngles getRelativeAngles(float yaw, float pitch, float roll) noexcept;

    void setRx(float radians) noexcept { rx = rotationAboutX(radians); }
    void setRy(float radians) noexcept { ry = rotationAboutY(radians); }
    void setRz(float radians) noexcept { rz = rotationAboutZ(radians); }

    /** Written by the owner before process(). */
    float targetYaw = 0.0f, targetPitch = 0.0f, targetRoll = 0.0f;
    int order = 1;

    /** The orientation stored by the owner's rezero; zero until then. */
    Matrix3 referenceMatrix{};

    /** Row = output channel, column = input channel (ACN). */
    const FloatMatrix& getCurrentMatrix() const noexcept { return currentMatrix; }
    const FloatMatrix& getPreviousMatrix() const noexcept { return previousMatrix; }
    int getMatrixOrder() const noexcept { return matrixOrder; }
    int getMaximumBlockSize() const noexcept { return capacity; }
    float getLastYaw() const noexcept { return lastYaw; }
    float getLastPitch() const noexcept { return lastPitch; }
    float getLastRoll() const noexcept { return lastRoll; }
    int getLastOrder() const noexcept { return lastOrder; }

private:
    static constexpr int maximumChannels = (maximumOrder + 1) * (maximumOrder + 1);

    // A band's rows during the recursion: column c of a row at bandLead + c,
    // padded both sides so that whole registers of a row can be read one
    // column to the left (the lead stays 0) and written past its end.
    static constexpr int bandLead = 4, bandStride = 28;
    using BandRows = std::array<std::array<float, bandStride>, maximumBandWidth>;

    void prepareRecursionCoefficients();
    void buildEulerRotation(float yawRadians, float pitchRadians, float rollRadians) noexcept;
    void buildBand(int l, const BandRows& below, BandRows& band) noexcept;
    void storeBand(int l, const BandRows& band) noexcept;
    void planBands(int firstBand, int lastBand) noexcept;
    void processPiece(juce::dsp::AudioBlock<T>& block) noexcept;
    const T* const* gatherBandInputs(const juce::dsp::AudioBlock<T>& block, int first, int count, int start,
                                     int length) noexcept;
    using BandPlans = std::array<BandPlan, maximumOrder + 1>;
    template <typename General, typename Pairs>
    void forEachBand(juce::dsp::AudioBlock<T>& block, int numOutputs, int numInputs, const BandPlans& plans,
                     int groupSize, General&& general, Pairs&& pairs) noexcept;
    void applyStatic(juce::dsp::AudioBlock<T>& block, int numOutputs, int numInputs) noexcept;
    void applyRamp(juce::dsp::AudioBlock<T>& block, int numOutputs, int numInputs) noexcept;
    void staticGeneral(juce::dsp::AudioBlock<T>& block, int l, const BandPlan& plan,
                       int outputCount) noexcept;
    template <typename Fn>
    void forEachGroupTile(juce::dsp::AudioBlock<T>& block, int l, const BandPlan& plan,
                          const int (*columns)[maximumBandWidth], const int* columnCount, int outputCount,
                          Fn&& fn) noexcept;
    void staticPairs(juce::dsp::AudioBlock<T>& block, int l, const BandPlan& plan) noexcept;
    void rampGeneral(juce::dsp::AudioBlock<T>& block, int l, const BandPlan& plan, int outputCount) noexcept;
    struct PairPosition
    {
        int band, m;
    };
    static constexpr int maximumPairPositions = (maximumOrder + 1) * (maximumOrder + 2) / 2;
    void rampPairs(juce::dsp::AudioBlock<T>& block, const PairPosition* positions, int count) noexcept;
    static constexpr int rampRunLength = 8; // samples whose sums a ramp keeps in registers
    static constexpr int tileLength = 128;  // samples of one band's inputs copied at a time

    float lastYaw = 0.0f, lastPitch = 0.0f, lastRoll = 0.0f;
    int lastOrder = 1;
    int matrixOrder = 0;

    FloatMatrix currentMatrix, previousMatrix;
    int capacity = 512; // the prepared block size; longer blocks go in pieces

    // The band below and the band being built; they swap roles band by band.
    BandRows bandScratch[2]{};

    // Per matrix row, the band-local columns whose cells are not exactly
    // zero, and per band what its rows have in common, of currentMatrix and
    // of previousMatrix; and the plans made from them at each rebuild: the
    // static product from the current rows, the ramp from the rows of both.
    std::array<std::uint32_t, maximumChannels> currentNonZero{}, previousNonZero{};
    std::array<BandPattern, maximumOrder + 1> currentPatterns{}, previousPatterns{};
    BandPlans staticPlans{}, rampPlans{};

    // The block is rotated in place, band by band and tile by tile: the
    // inputs of one band over one tile are copied here first (rows past the
    // block's channels silent), so only a few kilobytes are copied at a time
    // and they stay in the first-level cache, however long the block.
    juce::AudioBuffer<T> bandInputs;

    // Lanes of a ramped pairs band that carry no position read silence and
    // write to the sink, as does the centre's second output.
    std::array<T, tileLength> silence{}, sink{};

    // The recursion's u, v, w coefficients depend on (l, m, n) only: built
    // once per setOrder, band after band from l = 2, rows m, columns n (a
    // register's worth of padding at the end).
    std::vector<float> recursionU, recursionV, recursionW;
    std::array<int, maximumOrder + 2> recursionOffsets{};

    // Ramp scratch: per group of a band's outputs, the gains and steps of
    // each input it reads, one lane per output.
    std::vector<Lanes<T>> rampGains, rampSteps;

    Matrix3 rx{}, ry{}, rz{}, rxy{}, rotation{}, firstOrderMatrix{}, relativeMatrix{};
};

extern template class AmbiRotator<float>;
extern template class AmbiRotator<double>;

} // namespace zu
