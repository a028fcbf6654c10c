#!/usr/bin/python3
"""Writes the virtual loudspeaker layouts of the SOFA conversion into
../resources (or into the folder given as the only argument).

Output: ten text files loudspeakers_<N>.txt, N = 1 to 10: the order, its
crossover frequency and high-band weights (copied from the table below, not
recomputed), then one line per loudspeaker with its azimuth (counter-
clockwise from the front, positive to the left) and elevation (up) in
degrees. The monitor embeds the files; its least-squares decoders
D = Y^T (Y Y^T)^-1 are computed from the stored directions when a
conversion loads a layout.

Orders 1 and 2 are the fixed layouts below. Orders 3 to 10 are designed
here, each to its count with left-right symmetry (every (a, e) with a not 0
or 180 has its mirror (-a, e)):

| order | loudspeakers | fixed directions | stored in |
|---|---|---|---|
| 3 | 26 | both poles | whole degrees |
| 4 | 32 | none | whole degrees |
| 5 | 42 | both poles | whole degrees |
| 6, 7 | 98 (one layout, designed for 7) | both poles | hundredths |
| 8 | 82 | horizon ring every 22.5 degrees, poles | hundredths |
| 9 | 128 | horizon ring every 18 degrees, poles | hundredths |
| 10 | 184 | horizon ring every 15 degrees, poles | hundredths |

Method, per designed layout:
1. Unknowns: the free mirror pairs (a, e) and (-a, e), and free points on
   the median plane (an angle along the median circle each), beside the
   fixed directions. The symmetry splits the harmonics into those even in
   azimuth and the odd ones, which vanish on the median plane, so only
   some numbers of median-plane points give Y full rank (order 8: 4 or 6
   free ones); the numbers nearest to an equal share per class are tried.
2. Y is the matrix of the real N3D spherical harmonics up to the order at
   the directions, G = Y Y^T / L. A quadrature (spherical 2N-design) would
   give G = I; the counts here are below the smallest such designs. From
   seeded uniform random starts, L-BFGS (analytic gradient) minimises first
   the frame potential |G - I|^2, which spreads the points, then a smooth
   bound of log cond(G) (the log of the p-norm of the eigenvalues times the
   p-norm of their inverses, p = 16, 64, 256, 1024): the conditioning of
   the decoder itself. All starts go through the first stages; the best
   few go on through the rest.
3. Rounding to the stored precision; for the whole-degree layouts and for
   order 8 (82 directions for 81 harmonics) a steepest-descent search on
   the stored grid then lowers the exact condition number of the rounded
   directions further. Of a layout and its images mirrored top to bottom
   and front to back the tool keeps the one whose sorted points come first.
4. The best layout of each order by cond(Y) N3D.

Printed per order, from the stored directions as the monitor reads them
(single-precision floats; harmonics and decoder in double precision):
cond(Y) for the SN3D matrix the decoder uses and for the N3D one (1 for a
perfect quadrature), max |Y D - I| with D computed in double and with D
rounded to single precision, and the spread of the decoder's energy
y^T (Y Y^T)^-1 y over all directions (0 dB for a perfect quadrature).
The tool also checks the table's high-band weights against the max-rE rule.

Run with Debian's Python (python3-numpy, python3-scipy); it takes about
15 s on six processes:
    /usr/bin/python3 dodover/monitor/tools/make_loudspeaker_layouts.py
Every run writes the same bytes (fixed seeds, deterministic optimisation,
results independent of the number of processes); a test of the build reruns
it and compares. The optimisation follows the last bits of the arithmetic,
so other versions of numpy, scipy or the C library may lead to other (as
good) layouts.
"""

import os
import warnings

# One thread per process, and none of numpy's AVX-512 loops, whose last bits
# differ from the other processors': the optimisation takes the same path on
# every machine. (The warning numpy gives where a processor lacks them is
# silenced.)
os.environ["OPENBLAS_NUM_THREADS"] = "1"
os.environ["OMP_NUM_THREADS"] = "1"
os.environ["NPY_DISABLE_CPU_FEATURES"] = "AVX512F AVX512CD AVX512_SKX AVX512_CLX AVX512_CNL AVX512_ICL"
warnings.filterwarnings("ignore", "During parsing environment variable", RuntimeWarning)

import functools
import multiprocessing
import pathlib
import sys
from math import factorial

import numpy as np
from numpy.polynomial import legendre
from scipy import optimize, special

from make_default_hrirs import real_sn3d  # its textbook harmonics check the recurrence here

HERE = pathlib.Path(__file__).resolve().parent
OUT = HERE.parent / "resources"

# Order: (crossover in Hz, high-band weights w_N[0] .. w_N[N]).
CROSSOVERS_AND_WEIGHTS = {
    1: ("690", "-1.414153 -0.816532"),
    2: ("1250", "-1.581129 -1.224742 -0.632464"),
    3: ("1831", "-1.668386 -1.436647 -1.021452 -0.508190"),
    4: ("2423", "-1.720750 -1.559344 -1.259241 -0.862311 -0.423065"),
    5: ("3022", "-1.755704 -1.637194 -1.412173 -1.103290 -0.741301 -0.361642"),
    6: ("3610", "-1.781253 -1.690587 -1.516178 -1.271283 -0.974372 -0.647571 -0.314808"),
    7: ("4203", "-1.799584 -1.728140 -1.589508 -1.391914 -1.147015 -0.869130 -0.574302 -0.279249"),
    8: ("4877", "-1.813166 -1.755507 -1.642940 -1.480819 -1.276821 -1.040538 -0.782971 -0.515960 -0.251561"),
    9: ("5481", "-1.826031 -1.778372 -1.684919 -1.549323 -1.376861 -1.174206 -0.949141 -0.710222 -0.466412 "
        "-0.226697"),
    10: ("6086", "-1.836391 -1.796358 -1.717601 -1.602689 -1.455363 -1.280394 -1.083413 -0.870710 -0.649004 "
         "-0.425208 -0.206179"),
}

CUBE = [(45, -35), (-45, -35), (135, -35), (-135, -35), (45, 35), (-45, 35), (135, 35), (-135, 35)]
ORDER_2 = [(62, -16), (-62, -16), (130, -46), (-130, -46), (118, 16), (-118, 16), (50, 46), (-50, 46), (0, -63),
           (0, 0), (180, 0), (180, 63)]


def wrap(degrees):
    """An angle in (-180, 180]."""
    a = np.fmod(degrees, 360.0)
    a = a - 360.0 if a > 180.0 else a
    return a + 360.0 if a <= -180.0 else a


class Design:
    """A layout to design: its count, the order it serves, the steps per
    degree it is stored in and its fixed directions (in steps); how many
    numbers of free median-plane points to try and how many starts for
    each; after how many optimisation stages the starts are compared, how
    many of the best go on through the remaining stages, and whether the
    rounded layout is searched further."""

    def __init__(self, count, order, units, poles=True, ring_spacing=None, counts=4, starts=6, screen=2,
                 refined=3, search=False):
        self.count, self.order, self.units = count, order, units
        self.fixed = []
        if ring_spacing:
            step = int(round(ring_spacing * units))
            self.fixed += [(int(round(wrap(k * step / units) * units)), 0) for k in range(360 * units // step)]
        if poles:
            self.fixed += [(0, 90 * units), (0, -90 * units)]
        self.counts, self.starts, self.screen, self.refined, self.search = counts, starts, screen, refined, search

    def on_median_plane(self, a):
        return a in (0, 180 * self.units)

    def median_counts(self):
        """The numbers of free median-plane points to try. A layout symmetric
        about the median plane splits the harmonics into those even in
        azimuth (m >= 0) and the odd ones (m < 0), which vanish on the
        median plane; Y has full rank only when the pairs are at least as
        many as the odd harmonics, and pairs and median-plane points
        together at least as many as the even ones. Of those counts, the
        nearest to the balance (the same number of points per harmonic in
        both classes: L / (N + 1) on the median plane) come first."""
        n, free = self.order, self.count - len(self.fixed)
        fixed_medians = sum(1 for a, _ in self.fixed if self.on_median_plane(a))
        fixed_pairs = (len(self.fixed) - fixed_medians) // 2
        counts = [m for m in range(free % 2, free + 1, 2)
                  if fixed_pairs + (free - m) // 2 >= n * (n + 1) // 2
                  and fixed_pairs + (free - m) // 2 + fixed_medians + m >= (n + 1) * (n + 2) // 2]
        balance = self.count / (n + 1) - fixed_medians
        return sorted(counts, key=lambda m: (abs(m - balance), m))[:self.counts]


DESIGNS = {
    3: Design(26, 3, 1, search=True),
    4: Design(32, 4, 1, poles=False, search=True),
    5: Design(42, 5, 1, search=True),
    7: Design(98, 7, 100, screen=1, refined=2),
    8: Design(82, 8, 100, ring_spacing=22.5, starts=24, search=True),
    9: Design(128, 9, 100, ring_spacing=18.0, screen=1, refined=2),
    10: Design(184, 10, 100, ring_spacing=15.0, counts=5, starts=5, screen=1, refined=2),
}
# Orders 6 and 7 share the 98-direction layout designed for order 7.
LAYOUT_OF_ORDER = {3: 3, 4: 4, 5: 5, 6: 7, 7: 7, 8: 8, 9: 9, 10: 10}


# Spherical harmonics ---------------------------------------------------------


@functools.lru_cache(maxsize=None)
def acn_tables(order, sn3d):
    """Per ACN row: its degree n, |m|, whether m >= 0, and its normalisation
    sqrt((2 - delta_m0) (n - |m|)! / (n + |m|)!), times sqrt(2n + 1) for N3D."""
    rows = [(n, m) for n in range(order + 1) for m in range(-n, n + 1)]
    degree = np.array([n for n, _ in rows])
    size = np.array([abs(m) for _, m in rows])
    norm = np.array([np.sqrt((1.0 if m == 0 else 2.0) * factorial(n - abs(m)) / factorial(n + abs(m))
                             * (1 if sn3d else 2 * n + 1)) for n, m in rows])
    return degree, size, np.array([m >= 0 for _, m in rows]), norm


def harmonics(order, azimuth, elevation, with_derivatives=False, sn3d=False):
    """Real spherical harmonics up to the order at directions given in
    radians: a ((order + 1)^2, L) matrix, ACN order, N3D (or SN3D), no
    Condon-Shortley phase. With derivatives, also d/d azimuth and
    d/d elevation. P_n^m(sin e) = cos^m(e) Q_n^m(sin e) with the polynomial
    Q_n^m = d^m P_n / dz^m, which has the associated Legendre recurrence and
    no trouble at the poles."""
    s, c = np.sin(elevation), np.cos(elevation)
    # q[n, m]: Q_n^m for every m at once, zero for m > n.
    q = np.zeros((order + 2, order + 2, len(s)))
    for n in range(order + 1):
        q[n, n] = float(np.prod(np.arange(1, 2 * n, 2)))
        if n >= 1:
            q[n, n - 1] = (2 * n - 1) * s * q[n - 1, n - 1]
        if n >= 2:
            m = np.arange(n - 1)[:, None]
            q[n, :n - 1] = ((2 * n - 1) * s * q[n - 1, :n - 1] - (n + m - 1) * q[n - 2, :n - 1]) / (n - m)
    degree, size, even, norm = acn_tables(order, sn3d)
    # Powers of cos e and the trigonometric factors per |m|, then per row.
    powers = np.cumprod(np.vstack([np.ones_like(c), np.broadcast_to(c, (order + 1, len(c)))]), axis=0)
    angle = np.arange(order + 1)[:, None] * azimuth
    cosines, sines = np.cos(angle), np.sin(angle)
    p = norm[:, None] * powers[size] * q[degree, size]
    trig = np.where(even[:, None], cosines[size], sines[size])
    y = p * trig
    if not with_derivatives:
        return y
    m = size[:, None]
    dy_az = p * np.where(even[:, None], -m * sines[size], m * cosines[size])
    # d/de cos^m(e) Q(sin e) = cos^(m+1) Q_n^(m+1) - m sin e cos^(m-1) Q_n^m.
    dp = powers[size + 1] * q[degree, size + 1] - m * s * powers[np.maximum(size - 1, 0)] * q[degree, size]
    return y, dy_az, norm[:, None] * dp * trig


def check_harmonics():
    """The recurrence against the textbook definition of the HRIR tool."""
    rng = np.random.default_rng(7)
    az, el = rng.uniform(-np.pi, np.pi, 50), np.arcsin(rng.uniform(-1, 1, 50))
    el[:2] = [np.pi / 2, -np.pi / 2]
    y, textbook = harmonics(10, az, el, sn3d=True), real_sn3d(10, unit_vectors(az, el)).T
    for acn in range(len(y)):
        assert np.allclose(y[acn], textbook[acn], atol=1e-12), acn
    _, dy_az, dy_el = harmonics(6, az, el, with_derivatives=True)
    h = 1e-6
    assert np.allclose((harmonics(6, az + h, el) - harmonics(6, az - h, el)) / (2 * h), dy_az, atol=1e-6)
    assert np.allclose((harmonics(6, az, el + h) - harmonics(6, az, el - h)) / (2 * h), dy_el, atol=1e-6)


@functools.lru_cache(maxsize=None)
def parity_rows(order):
    """ACN rows of the harmonics even in azimuth (m >= 0) and of the odd ones."""
    even = acn_tables(order, False)[2]
    return np.flatnonzero(even), np.flatnonzero(~even)


def gram_blocks(y, weight, rows):
    """The two blocks of Y Y^T for a layout symmetric about the median plane,
    from one point of each mirror pair (weight 2) and the median-plane points
    (weight 1): the mirror images cancel every product of an even and an odd
    harmonic."""
    return [(y[r] * weight) @ y[r].T for r in rows]


def condition_of_blocks(blocks):
    lam = np.concatenate([np.linalg.eigvalsh(g) for g in blocks])
    return float(np.sqrt(lam.max() / lam.min())) if lam.min() > 0.0 else np.inf


# Unknowns to directions ------------------------------------------------------


class Parametrisation:
    """The unknowns: for each free mirror pair the azimuth and elevation of
    its left point, for each free median-plane point its angle along the
    median circle (radians). Maps them to one point per mirror pair and the
    median-plane points (with their weights), fixed points first, and
    carries gradients with respect to those points back to the unknowns."""

    def __init__(self, design, medians):
        fixed = np.array(design.fixed, dtype=float).reshape(-1, 2)
        keep = [i for i, (a, _) in enumerate(design.fixed) if a >= 0 or design.on_median_plane(a)]
        self.fixed = np.radians(fixed[keep] / design.units)
        fixed_weight = [1.0 if design.on_median_plane(design.fixed[i][0]) else 2.0 for i in keep]
        self.medians = medians
        self.pairs = (design.count - len(design.fixed) - medians) // 2
        assert len(design.fixed) + medians + 2 * self.pairs == design.count
        self.weight = np.array(fixed_weight + [2.0] * self.pairs + [1.0] * medians)

    def directions(self, x):
        p = self.pairs
        t = np.angle(np.exp(1j * x[2 * p:]))
        front = np.abs(t) <= np.pi / 2
        self.median_sign = np.where(front, 1.0, -1.0)
        az = np.concatenate([self.fixed[:, 0], x[:p], np.where(front, 0.0, np.pi)])
        el = np.concatenate([self.fixed[:, 1], x[p:2 * p], np.where(front, t, np.sign(t) * np.pi - t)])
        return az, el

    def pull_back(self, grad_az, grad_el):
        f, p = len(self.fixed), self.pairs
        return np.concatenate([grad_az[f:f + p], grad_el[f:f + p], grad_el[f + p:] * self.median_sign])

    def start(self, rng):
        """Uniform on the sphere: pairs on the left half, median angles anywhere."""
        p = self.pairs
        return np.concatenate([rng.uniform(0.0, np.pi, p), np.arcsin(rng.uniform(-1.0, 1.0, p)),
                               rng.uniform(-np.pi, np.pi, self.medians)])


# Objectives ------------------------------------------------------------------
# Each takes the blocks of G = Y Y^T / L (N3D) and gives its value and its
# derivatives with respect to the blocks.


def frame_potential(blocks):
    """|G - I|^2: spreads the points."""
    errors = [g - np.eye(len(g)) for g in blocks]
    return float(sum(np.sum(e * e) for e in errors)), [2.0 * e for e in errors]


def smooth_log_condition(p):
    """log of (sum lambda^p)^(1/p) (sum lambda^-p)^(1/p) over the eigenvalues
    of G: above log cond(G), and tending to it as p grows."""

    def measure(blocks):
        pieces = [np.linalg.eigh(g) for g in blocks]
        lam = np.maximum(np.concatenate([lam for lam, _ in pieces]), 1e-300)
        u = p * np.log(lam)
        slope = (special.softmax(u) - special.softmax(-u)) / lam
        value = float((special.logsumexp(u) + special.logsumexp(-u)) / p)
        derivatives, start = [], 0
        for lam_b, v in pieces:
            derivatives.append((v * slope[start:start + len(lam_b)]) @ v.T)
            start += len(lam_b)
        return value, derivatives

    return measure


STAGES = [frame_potential] + [smooth_log_condition(p) for p in (16.0, 64.0, 256.0, 1024.0)]


def objective_with_gradient(param, order, measure):
    rows = parity_rows(order)
    count = param.weight.sum()

    def evaluate(x):
        az, el = param.directions(x)
        y, dy_az, dy_el = harmonics(order, az, el, with_derivatives=True)
        value, derivatives = measure([g / count for g in gram_blocks(y, param.weight, rows)])
        df_dy = np.empty_like(y)
        for r, d in zip(rows, derivatives):
            df_dy[r] = (d + d.T) @ y[r] * (param.weight / count)
        return value, param.pull_back(np.sum(df_dy * dy_az, axis=0), np.sum(df_dy * dy_el, axis=0))

    return evaluate


# The stored grid -------------------------------------------------------------


def radians_as_read(points, units):
    """Directions in steps as the monitor reads them: single-precision
    degrees, then radians in double precision."""
    degrees = (np.array(points, dtype=np.float64).reshape(-1, 2) / units).astype(np.float32).astype(np.float64)
    return np.radians(degrees[:, 0]), np.radians(degrees[:, 1])


def unit_vectors(az, el):
    return np.stack([np.cos(el) * np.cos(az), np.cos(el) * np.sin(az), np.sin(el)], axis=1)


def distinct(points, units):
    v = unit_vectors(*radians_as_read(points, units))
    return float((v @ v.T - 2.0 * np.eye(len(v))).max()) < 1.0 - 1e-9


def condition(order, points, units):
    return np.linalg.cond(harmonics(order, *radians_as_read(points, units)))


def median_point(t, units):
    """A median-plane point (in steps) from its angle along the median circle."""
    half, full = 90 * units, 180 * units
    t = (t + full) % (2 * full) - full
    return (0, t) if abs(t) <= half else (full, (full if t > 0 else -full) - t)


def median_angle(a, e, units):
    """The angle along the median circle of a median-plane point (in steps)."""
    full = 180 * units
    return e if a == 0 else (full - e if e >= 0 else -full - e)


class GridLayout:
    """A layout on the stored grid, in steps: the fixed points, the free
    pairs by their left point (a, e) with 0 < a < 180 degrees, the free
    median-plane points by their angle along the median circle."""

    def __init__(self, design, param, pairs, angles):
        self.design, self.param, self.pairs, self.angles = design, param, list(pairs), list(angles)

    @staticmethod
    def rounded(design, param, x):
        az, el = param.directions(x)
        v = unit_vectors(az, el)
        e = np.round(np.degrees(np.arcsin(np.clip(v[:, 2], -1.0, 1.0))) * design.units).astype(int)
        a = np.round(np.degrees(np.arctan2(v[:, 1], v[:, 0])) * design.units).astype(int)
        f, p, full = len(param.fixed), param.pairs, 180 * design.units
        pairs = [(abs(int(a[i])), int(e[i])) for i in range(f, f + p)]
        angles = [median_angle(0 if abs(a[i]) < full // 2 else full, int(e[i]), design.units)
                  for i in range(f + p, len(a))]
        return GridLayout(design, param, pairs, angles).canonical()

    def canonical(self):
        """Of the layout and its images mirrored top to bottom, front to back
        or both (which keep its symmetry, its fixed points and its condition
        number), the one whose sorted points come first, its unknowns sorted:
        equal layouts reached from different starts become the same."""
        units, full = self.design.units, 180 * self.design.units
        images = []
        for up in (1, -1):
            for back in (False, True):
                pairs = sorted((full - a if back else a, up * e) for a, e in self.pairs)
                medians = [median_point(t, units) for t in self.angles]
                angles = sorted(median_angle(full - a if back else a, up * e, units) for a, e in medians)
                image = GridLayout(self.design, self.param, pairs, angles)
                images.append((sorted(image.points()), len(images), image))
        return min(images)[2]

    def unique_points(self):
        """One point per mirror pair and the median-plane points, in the
        parametrisation's order."""
        fixed = [(a, e) for a, e in self.design.fixed if a >= 0 or self.design.on_median_plane(a)]
        return fixed + self.pairs + [median_point(t, self.design.units) for t in self.angles]

    def points(self):
        points = list(self.design.fixed)
        for a, e in self.pairs:
            points += [(a, e), (-a, e)]
        return points + [median_point(t, self.design.units) for t in self.angles]

    def moved(self, k, step):
        """The layout with unknown k moved by one step, and the index of the
        unique point that moves."""
        trial = GridLayout(self.design, self.param, self.pairs, self.angles)
        f, p = len(self.param.fixed), len(self.pairs)
        if k < 2 * p:
            a, e = trial.pairs[k // 2]
            trial.pairs[k // 2] = (a + step, e) if k % 2 == 0 else (a, e + step)
            return trial, f + k // 2
        trial.angles[k - 2 * p] += step
        return trial, f + p + k - 2 * p

    def valid(self):
        full = 180 * self.design.units
        return all(0 < a < full and abs(e) < full // 2 for a, e in self.pairs) and distinct(
            self.points(), self.design.units)


def search_grid(layout):
    """Steepest descent on the stored grid: of all moves of one pair
    coordinate or one median-plane angle by one step, take the one that
    lowers the exact condition number of the rounded (N3D) layout most,
    until none does."""
    design, weight = layout.design, layout.param.weight
    rows = parity_rows(design.order)
    while True:
        y = harmonics(design.order, *radians_as_read(layout.unique_points(), design.units))
        blocks = gram_blocks(y, weight, rows)
        best = condition_of_blocks(blocks)
        moves = [layout.moved(k, step) for k in range(2 * len(layout.pairs) + len(layout.angles)) for step in (1, -1)]
        columns = harmonics(design.order, *radians_as_read([t.unique_points()[i] for t, i in moves], design.units))
        values = []
        for j, (trial, i) in enumerate(moves):
            if not trial.valid():
                values.append(np.inf)
                continue
            new, old = columns[:, j], y[:, i]
            values.append(condition_of_blocks(
                [g + weight[i] * (np.outer(new[r], new[r]) - np.outer(old[r], old[r])) for g, r in zip(blocks, rows)]))
        j = int(np.argmin(values))
        if not values[j] < best * (1.0 - 1e-9):
            return layout
        layout = moves[j][0].canonical()


def optimise(param, order, x, stages):
    for measure in stages:
        x = optimize.minimize(objective_with_gradient(param, order, measure), x, jac=True, method="L-BFGS-B",
                              options={"maxiter": 5000, "gtol": 1e-12, "ftol": 1e-15}).x
    return x


def screen_start(task):
    """One start through the design's first stages: its condition number and
    where it ended."""
    key, medians, seed = task
    design = DESIGNS[key]
    param = Parametrisation(design, medians)
    x = param.start(np.random.default_rng(1000 * key + 10 * medians + seed))
    x = optimise(param, design.order, x, STAGES[:design.screen])
    y = harmonics(design.order, *param.directions(x))
    return condition_of_blocks(gram_blocks(y, param.weight, parity_rows(design.order))), x


def refine_start(task):
    """A screened start through the remaining stages, rounded and searched:
    the condition numbers of the rounded layout before and after the search,
    and its points."""
    key, medians, x = task
    design = DESIGNS[key]
    param = Parametrisation(design, medians)
    x = optimise(param, design.order, x, STAGES[design.screen:])
    layout = GridLayout.rounded(design, param, x)
    if not layout.valid():
        return np.inf, np.inf, None
    rounded = condition(design.order, layout.points(), design.units)
    if design.search:
        layout = search_grid(layout)
    return rounded, condition(design.order, layout.points(), design.units), layout.points()


def design_layouts(workers):
    """Each design's best layout in table order, with its condition numbers
    before and after the search. All starts of a design are screened, its
    best ones refined, and the best refined one kept (the first of equals).
    The costliest designs go first, and a design's refinement is queued as
    soon as its screening is done, so that the workers never wait."""
    keys = sorted(DESIGNS, key=lambda k: -DESIGNS[k].count * DESIGNS[k].starts * len(DESIGNS[k].median_counts()))
    tasks = {key: [(key, medians, seed) for medians in DESIGNS[key].median_counts()
                   for seed in range(DESIGNS[key].starts)] for key in keys}
    with multiprocessing.Pool(workers) as pool:
        screening = {}
        for key in keys[:2]:
            screening[key] = [pool.apply_async(screen_start, (task,)) for task in tasks[key]]
        refining = {}
        for position, key in enumerate(keys):
            screened = [result.get() for result in screening.pop(key)]
            ranked = sorted((value, i) for i, (value, _) in enumerate(screened))[:DESIGNS[key].refined]
            refining[key] = [pool.apply_async(refine_start, ((key, tasks[key][i][1], screened[i][1]),))
                             for _, i in ranked]
            if position + 2 < len(keys):
                later = keys[position + 2]
                screening[later] = [pool.apply_async(screen_start, (task,)) for task in tasks[later]]
        best = {}
        for key in DESIGNS:
            for rounded, value, points in (result.get() for result in refining[key]):
                if points is not None and (key not in best or value < best[key][1] * (1.0 - 1e-9)):
                    best[key] = (rounded, value, table_order(DESIGNS[key], points))
    return best


def table_order(design, points):
    """The fixed directions first, then the rest from the top down, each
    mirror pair together, left first."""
    fixed = len(design.fixed)
    return points[:fixed] + sorted(points[fixed:], key=lambda d: (-d[1], abs(d[0]), -d[0]))


# Figures and files -----------------------------------------------------------


def figures(order, points, units):
    """cond(Y) SN3D and N3D, max |Y D - I| with D in double and in single
    precision, and the spread of the decoder's energy over the sphere."""
    y = harmonics(order, *radians_as_read(points, units), sn3d=True)
    inverse_gram = np.linalg.inv(y @ y.T)
    d = y.T @ inverse_gram
    identity = np.eye(len(y))
    grid_az, grid_el = np.meshgrid(np.radians(np.arange(-180.0, 180.0, 2.0)), np.arcsin(np.linspace(-1, 1, 91)))
    probe = harmonics(order, grid_az.ravel(), grid_el.ravel(), sn3d=True)
    energy = np.sum(probe * (inverse_gram @ probe), axis=0)
    return (np.linalg.cond(y), condition(order, points, units), np.abs(y @ d - identity).max(),
            np.abs(y @ d.astype(np.float32).astype(np.float64) - identity).max(),
            10 * np.log10(energy.max() / energy.min()))


def check_weights():
    """The table's weights follow the max-rE rule: g_n = w_n / w_0 is the
    Legendre polynomial P_n at the largest root of P_(N+1), all are negative,
    and the weighting keeps the energy (sum of (2n+1) w_n^2 is (N+1)^2).
    Returns the largest distance of g_n from the rule."""
    worst = 0.0
    for order, (_, text) in CROSSOVERS_AND_WEIGHTS.items():
        w = np.array([float(v) for v in text.split()])
        root = legendre.legroots(np.eye(order + 2)[order + 1]).real.max()
        rule = np.array([legendre.legval(root, np.eye(order + 1)[n]) for n in range(order + 1)])
        energy = np.sum((2 * np.arange(order + 1) + 1) * w * w) / (order + 1) ** 2
        assert len(w) == order + 1 and np.all(w < 0) and abs(energy - 1.0) < 1e-5, order
        worst = max(worst, float(np.abs(w / w[0] - rule).max()))
    assert worst < 1e-3
    return worst


def text_of(value, units):
    if units == 1:
        return str(value)
    return f"{'-' if value < 0 else ''}{abs(value) // units}.{abs(value) % units:02d}"


def write_layout(folder, order, points, units):
    crossover, weights = CROSSOVERS_AND_WEIGHTS[order]
    lines = [f"# Virtual loudspeakers of order {order}, written by make_loudspeaker_layouts.py.",
             "# Azimuth counter-clockwise from the front, elevation up, in degrees.",
             f"order {order}", f"crossover {crossover}", f"weights {weights}", f"loudspeakers {len(points)}"]
    lines += [f"{text_of(a, units)} {text_of(e, units)}" for a, e in points]
    (folder / f"loudspeakers_{order}.txt").write_text("\n".join(lines) + "\n")


def main():
    folder = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else OUT
    folder.mkdir(parents=True, exist_ok=True)
    check_harmonics()
    print(f"high-band weights: w_n / w_0 within {check_weights():.6f} of the max-rE rule")
    designed = design_layouts(min(6, os.cpu_count() or 1))
    for key, (rounded, searched, _) in designed.items():
        if DESIGNS[key].search:
            print(f"order {key}: cond(Y) N3D {rounded:.4f} as rounded, {searched:.4f} after the grid search")
    layouts = {1: (CUBE, 1), 2: (ORDER_2, 1)}
    for order, key in LAYOUT_OF_ORDER.items():
        layouts[order] = (designed[key][2], DESIGNS[key].units)
    print("order    L   cond(Y) SN3D   cond(Y) N3D   max|YD-I|   (D as float)   energy spread")
    for order, (points, units) in sorted(layouts.items()):
        assert distinct(points, units)
        assert all((-a, e) in set(points) for a, e in points if a not in (0, 180 * units))
        c_sn3d, c_n3d, error, error_float, spread = figures(order, points, units)
        print(f"{order:5d} {len(points):4d} {c_sn3d:14.3f} {c_n3d:13.3f} {error:11.1e} {error_float:14.1e}"
              f" {spread:12.2f} dB")
        write_layout(folder, order, points, units)


if __name__ == "__main__":
    main()
