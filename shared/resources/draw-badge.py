#!/usr/bin/env python3
"""Draws the maker's 40x40 order badge (RGBA PNG) that the editors show the
detected ambisonic order on.

The badge is a dark disc with a light-blue rim and a faint sphere drawn in
it (an equator and a meridian, for the sound field); the order number is
drawn over it in white by the plug-ins, so the middle stays dark.

Only the standard library is used, and the output is the same byte for byte
on every run:

    python3 shared/resources/draw-badge.py [output.png]
"""

import math
import struct
import sys
import zlib
from pathlib import Path

SIZE = 40
SUPERSAMPLING = 6  # samples per pixel along each axis

CENTRE = SIZE / 2.0
OUTER_RADIUS = 19.5
RIM_WIDTH = 2.25

ACCENT_BLUE = (0x56, 0xC2, 0xED)
DISC_CENTRE = (0x2A, 0x3C, 0x48)
DISC_EDGE = (0x12, 0x1A, 0x21)
SPHERE_LINE = (0x8E, 0xD6, 0xF3)
SPHERE_ALPHA = 0.35
SPHERE_LINE_WIDTH = 1.1


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def over(top, top_alpha, bottom, bottom_alpha):
    """Porter-Duff 'over' on straight (not premultiplied) colours."""
    alpha = top_alpha + bottom_alpha * (1.0 - top_alpha)
    if alpha <= 0.0:
        return (0.0, 0.0, 0.0), 0.0
    colour = tuple((t * top_alpha + b * bottom_alpha * (1.0 - top_alpha)) / alpha for t, b in zip(top, bottom))
    return colour, alpha


def near_ellipse(x, y, rx, ry, half_width):
    """True when (x, y) lies within half_width of the axis-aligned ellipse
    centred on the badge (distance estimated to first order)."""
    dx, dy = x - CENTRE, y - CENTRE
    f = (dx / rx) ** 2 + (dy / ry) ** 2 - 1.0
    gx, gy = 2.0 * dx / rx**2, 2.0 * dy / ry**2
    gradient = math.hypot(gx, gy)
    return gradient > 0.0 and abs(f) / gradient <= half_width


def sample(x, y):
    """Colour and alpha of the badge at one point."""
    r = math.hypot(x - CENTRE, y - CENTRE)
    if r > OUTER_RADIUS:
        return (0.0, 0.0, 0.0), 0.0

    inner = OUTER_RADIUS - RIM_WIDTH
    if r > inner:
        return ACCENT_BLUE, 1.0

    # Disc: lit from the upper left, darker towards the rim.
    lx, ly = CENTRE - 5.0, CENTRE - 6.0
    t = min(1.0, math.hypot(x - lx, y - ly) / (inner * 1.6))
    colour, alpha = mix(DISC_CENTRE, DISC_EDGE, t), 1.0

    sphere = inner - 3.0
    half = SPHERE_LINE_WIDTH / 2.0
    if near_ellipse(x, y, sphere, sphere * 0.34, half) or near_ellipse(x, y, sphere * 0.42, sphere, half):
        colour, alpha = over(SPHERE_LINE, SPHERE_ALPHA, colour, alpha)
    return colour, alpha


def render():
    rows = []
    n = SUPERSAMPLING
    for py in range(SIZE):
        row = bytearray()
        for px in range(SIZE):
            premultiplied = [0.0, 0.0, 0.0]
            coverage = 0.0
            for sy in range(n):
                for sx in range(n):
                    colour, alpha = sample(px + (sx + 0.5) / n, py + (sy + 0.5) / n)
                    coverage += alpha
                    for i in range(3):
                        premultiplied[i] += colour[i] * alpha
            alpha = coverage / (n * n)
            if coverage > 0.0:
                rgb = [round(c / coverage) for c in premultiplied]
            else:
                rgb = [0, 0, 0]
            row.extend(bytes(max(0, min(255, v)) for v in rgb))
            row.append(round(alpha * 255))
        rows.append(bytes(row))
    return rows


def png(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    default = Path(__file__).resolve().parent / "Morvane-Dodover-logo-40x40.png"
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else default
    out.write_bytes(png(render()))


if __name__ == "__main__":
    main()
