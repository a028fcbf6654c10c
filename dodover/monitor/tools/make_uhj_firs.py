#!/usr/bin/python3
"""Writes the FIR UHJ method's ten impulse responses into ../resources.

For each rate the monitor supports, a pure delay (1.0 at index 128 of 257)
and a 257-tap Hilbert transformer antisymmetric about index 128: the ideal
response 2/(pi k) at odd offsets k, zero at even offsets, under a Kaiser
window whose beta puts the magnitude at 48 kHz 1.05 dB down at 150 Hz.
It then stays within 0.7 dB of unity from 175 Hz to 23 kHz. The samples
are the same at every rate; only the header's rate differs.

Each file is a 1108-byte RIFF/WAVE: "fmt " (16 bytes, IEEE float, mono,
32 bits), "fact" (frame count), "PEAK" (peak value and its position) and
"data" (257 single-precision samples).

Run with Debian's Python (python3-numpy, python3-scipy):
    /usr/bin/python3 dodover/monitor/tools/make_uhj_firs.py
The output is deterministic; the committed files are its result.
"""

import pathlib
import struct

import numpy as np
from scipy import optimize, signal

LENGTH = 257
CENTRE = 128
RATES = (44100, 48000, 88200, 96000, 192000)
DESIGN_RATE = 48000.0
EDGE_HZ = 150.0
EDGE_DB = -1.05


def ideal_hilbert():
    k = np.arange(LENGTH) - CENTRE
    h = np.zeros(LENGTH)
    odd = k % 2 != 0
    h[odd] = 2.0 / (np.pi * k[odd])
    return h


def magnitude_db(h, frequency, rate=DESIGN_RATE):
    _, response = signal.freqz(h, worN=[frequency], fs=rate)
    return 20.0 * np.log10(np.abs(response[0]))


def hilbert_response():
    ideal = ideal_hilbert()

    def edge_error(beta):
        return magnitude_db(ideal * signal.windows.kaiser(LENGTH, beta), EDGE_HZ) - EDGE_DB

    beta = optimize.brentq(edge_error, 0.5, 6.0, xtol=1e-10)
    h = (ideal * signal.windows.kaiser(LENGTH, beta)).astype(np.float32)
    # Exact antisymmetry in single precision.
    h[CENTRE + 1:] = -h[:CENTRE][::-1]
    h[CENTRE] = 0.0
    return h, beta


def delay_response():
    h = np.zeros(LENGTH, dtype=np.float32)
    h[CENTRE] = 1.0
    return h


def float_wav(samples, rate):
    samples = np.asarray(samples, dtype="<f4")
    data = samples.tobytes()
    peak_index = int(np.argmax(np.abs(samples)))
    fmt = struct.pack("<HHIIHH", 3, 1, rate, rate * 4, 4, 32)
    fact = struct.pack("<I", len(samples))
    peak = struct.pack("<IIfI", 1, 0, float(abs(samples[peak_index])), peak_index)
    chunks = b"".join(tag + struct.pack("<I", len(body)) + body
                      for tag, body in ((b"fmt ", fmt), (b"fact", fact), (b"PEAK", peak), (b"data", data)))
    return b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks


def main():
    out = pathlib.Path(__file__).resolve().parent.parent / "resources"
    out.mkdir(exist_ok=True)
    hilbert, beta = hilbert_response()
    delay = delay_response()

    band = np.linspace(175.0, 23000.0, 2000)
    _, response = signal.freqz(hilbert, worN=band, fs=DESIGN_RATE)
    band_db = 20.0 * np.log10(np.abs(response))
    assert np.all(np.abs(band_db) <= 0.7), "Hilbert magnitude leaves 0.7 dB between 175 Hz and 23 kHz"

    for rate in RATES:
        for name, h in (("delayFIR", delay), ("hilbertFIR", hilbert)):
            blob = float_wav(h, rate)
            assert len(blob) == 1108
            (out / f"{name}_{rate}.wav").write_bytes(blob)

    print(f"Kaiser beta {beta:.6f}; 150 Hz {magnitude_db(hilbert, EDGE_HZ):.3f} dB; "
          f"175 Hz to 23 kHz within {band_db.min():.3f} .. {band_db.max():.3f} dB")


if __name__ == "__main__":
    main()
