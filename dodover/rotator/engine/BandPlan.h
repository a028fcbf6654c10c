#pragma once

#include <cstdint>

namespace zu
{

/** Which cells of one band of a rotation matrix take part in its product,
    worked out once per matrix from the band's rows of non-zero cells (bit c
    of a row's mask: band-local column c is not exactly zero). A cell that is
    zero in every matrix a product reads contributes only signed zeros to
    sums that start at +0, so leaving it out changes no result.

    silent: every cell is zero. pairs: a row m reads at most its own column
    and column -m (diagonal plus anti-diagonal, as a yaw alone, a diagonal or
    a band turned by multiples of 90 degrees about z gives); `roles` holds,
    per position m = 0..l, which of the four cells of rows m and -m are used.
    general: the rows in groups of at most a given size, each group's rows
    reading the same columns, `columns` holding them. */
struct BandPlan
{
    static constexpr int maximumOrder = 10;
    static constexpr int maximumWidth = 2 * maximumOrder + 1;

    enum class Path : std::uint8_t
    {
        silent,
        pairs,
        general
    };

    /** Bits of `roles`: row +m from column +m and from column -m, row -m from
        column -m and from column +m. Position 0 uses plusDiagonal only. */
    enum Role : std::uint8_t
    {
        plusDiagonal = 1,
        plusAnti = 2,
        minusDiagonal = 4,
        minusAnti = 8
    };

    Path path = Path::general;
    bool dense = false; // general, every row reading every column, rows in order
    int numGroups = 0;
    std::uint8_t rows[maximumWidth]{};     // band-local rows, group after group
    std::uint8_t groupEnd[maximumWidth]{}; // one past each group's last row in `rows`
    std::uint32_t columns[maximumWidth]{}; // the band-local columns each group reads
    std::uint8_t roles[maximumOrder + 1]{};

    int groupStart(int g) const noexcept { return g == 0 ? 0 : groupEnd[g - 1]; }
};

/** Every row reads every column, rows in order, in groups of `groupSize`:
    the dense product. */
inline void planDenseBand(int l, int groupSize, BandPlan& plan) noexcept
{
    const int width = 2 * l + 1;
    plan.path = BandPlan::Path::general;
    plan.dense = true;
    plan.numGroups = 0;
    for (int r = 0; r < width; ++r)
    {
        plan.rows[r] = (std::uint8_t)r;
        if (r % groupSize == groupSize - 1 || r == width - 1)
        {
            plan.groupEnd[plan.numGroups] = (std::uint8_t)(r + 1);
            plan.columns[plan.numGroups++] = (1u << width) - 1u;
        }
    }
}

/** What the rows of one band have in common, gathered row by row as the
    band is stored: their masks of non-zero columns ANDed and ORed, and
    whether every row stays on the diagonal and the anti-diagonal. */
struct BandPattern
{
    std::uint32_t every = ~0u, any = 0;
    bool pairs = true;

    void add(int row, int width, std::uint32_t mask) noexcept
    {
        every &= mask;
        any |= mask;
        pairs = pairs && (mask & ~((1u << row) | (1u << (width - 1 - row)))) == 0;
    }

    /** The pattern of rows that are the union of two bands' rows, as far
        as it can be told without the rows: exact but for `every`, which
        may come out smaller. */
    BandPattern joined(const BandPattern& other) const noexcept
    {
        return {every | other.every, any | other.any, pairs && other.pairs};
    }
};

/** Plans band l, whose row r has the non-zero columns a[r] | b[r] (b = a
    for one matrix) and the pattern given; general groups hold at most
    `groupSize` rows, each group rows of one mask in increasing order. Every
    plan of a band must be made with the same group size. */
inline void planBand(int l, const std::uint32_t* a, const std::uint32_t* b, const BandPattern& pattern,
                     int groupSize, BandPlan& plan) noexcept
{
    const int width = 2 * l + 1;
    const std::uint32_t full = (1u << width) - 1u;
    const auto mask = [a, b](int row) { return a[row] | b[row]; };

    // A general rotation; as a rule the plan already is the dense one.
    if ((pattern.every & full) == full && width > 1)
    {
        if (!plan.dense)
            planDenseBand(l, groupSize, plan);
        return;
    }

    plan.dense = false;
    if (pattern.any == 0)
    {
        plan.path = BandPlan::Path::silent;
        return;
    }

    if (pattern.pairs)
    {
        plan.path = BandPlan::Path::pairs;
        const auto has = [&mask](int row, int column) { return (mask(row) >> column) & 1u; };
        plan.roles[0] = has(l, l) ? BandPlan::plusDiagonal : 0;
        for (int m = 1; m <= l; ++m)
            plan.roles[m] = (std::uint8_t)((has(l + m, l + m) ? BandPlan::plusDiagonal : 0) |
                                           (has(l + m, l - m) ? BandPlan::plusAnti : 0) |
                                           (has(l - m, l - m) ? BandPlan::minusDiagonal : 0) |
                                           (has(l - m, l + m) ? BandPlan::minusAnti : 0));
        return;
    }

    plan.path = BandPlan::Path::general;
    plan.numGroups = 0;
    std::uint32_t placed = 0;
    int count = 0;
    for (int r = 0; r < width; ++r)
    {
        if ((placed >> r) & 1u)
            continue;
        int inGroup = 0;
        for (int s = r; s < width && inGroup < groupSize; ++s)
            if (((placed >> s) & 1u) == 0 && mask(s) == mask(r))
            {
                placed |= 1u << s;
                plan.rows[count++] = (std::uint8_t)s;
                ++inGroup;
            }
        plan.groupEnd[plan.numGroups] = (std::uint8_t)count;
        plan.columns[plan.numGroups++] = mask(r);
    }
}

} // namespace zu
