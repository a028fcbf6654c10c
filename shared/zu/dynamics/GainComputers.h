#pragma once

namespace zu::dynamics
{

/** Threshold, knee and ratio of a static curve, with the knee's edges
    precomputed. dB and n of n:1. */
template <typename Real>
struct SoftKnee
{
    SoftKnee(Real thresholdDb, Real kneeWidthDb, Real curveRatio) noexcept
        : threshold(thresholdDb), width(kneeWidthDb), ratio(curveRatio), halfWidth(kneeWidthDb / Real(2)),
          lowerEdge(thresholdDb - halfWidth), upperEdge(thresholdDb + halfWidth)
    {
    }

    Real threshold, width, ratio, halfWidth, lowerEdge, upperEdge;
};

/** The gate's static curve: the output level in dB for a detected level L in
    dBFS, a downward expander by the ratio below the threshold, unity above,
    joined by a quadratic knee centred on the threshold (the soft knee of
    Giannoulis, Massberg and Reiss, 2012, mirrored for expansion). The knee's
    square is formed in Real, the rest in double. A knee of 0 dB holds only
    L = threshold, where the curve takes the hard knee's value, L. Pure. */
template <typename Real>
class ExpanderGainComputer
{
public:
    ExpanderGainComputer(Real thresholdDb, Real kneeWidthDb, Real ratio) noexcept
        : knee(thresholdDb, kneeWidthDb, ratio)
    {
    }

    Real outputLevelDb(Real levelDb) const noexcept
    {
        if (knee.lowerEdge > levelDb)
            return (levelDb - knee.threshold) * knee.ratio + knee.threshold;
        if (levelDb <= knee.upperEdge)
        {
            if (!(knee.width > Real(0)))
                return levelDb;
            const Real distance = levelDb - knee.threshold - knee.halfWidth;
            const Real square = distance * distance;
            return Real((double)levelDb +
                        (1.0 - (double)knee.ratio) * (double)square / (2.0 * (double)knee.width));
        }
        return levelDb;
    }

private:
    SoftKnee<Real> knee;
};

/** The compressor's static curve: the output level in dB for a detected level
    L in dBFS, unity below the threshold, compression by the ratio above,
    joined by a quadratic knee centred on the threshold (Giannoulis, Massberg
    and Reiss, 2012). A knee of 0 dB holds only L = threshold, where the
    curve is L: the hard knee, threshold + (L - threshold) / ratio above it,
    as the de-esser uses it. Pure. */
template <typename Real>
class CompressorGainComputer
{
public:
    CompressorGainComputer(Real thresholdDb, Real kneeWidthDb, Real ratio) noexcept
        : knee(thresholdDb, kneeWidthDb, ratio)
    {
    }

    Real outputLevelDb(Real levelDb) const noexcept
    {
        if (knee.lowerEdge > levelDb)
            return levelDb;
        if (levelDb <= knee.upperEdge)
        {
            if (!(knee.width > Real(0)))
                return levelDb;
            const Real distance = levelDb - knee.threshold + knee.halfWidth;
            return levelDb + (Real(1) / knee.ratio - Real(1)) * distance * distance / (Real(2) * knee.width);
        }
        return (levelDb - knee.threshold) / knee.ratio + knee.threshold;
    }

private:
    SoftKnee<Real> knee;
};

} // namespace zu::dynamics
