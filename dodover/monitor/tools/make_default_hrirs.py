#!/usr/bin/python3
"""Writes the monitor's embedded default HRIR set into ../resources.

Input: the SADIE KU100 measurements in ./sadie-ku100 (Neumann KU100 dummy
head, University of York, redistributed under the Apache License 2.0 by the
Resonance Audio project; see sadie-ku100/README.md and LICENSE): 1555
diffuse-field compensated left/right HRIRs at 48 kHz, 256 samples each.

Output: 35 files order_<N>_<rate>.wav, N = 1 to 7, rate = 44100, 48000,
88200, 96000, 192000: 24-bit integer PCM, 44-byte header, (N+1)^2 channels
in ACN order holding the left-ear HRIRs in the spherical-harmonic domain
(SN3D), so that a plane wave encoded in SN3D and convolved channel by
channel sums to the left-ear HRIR of its direction. The right ear follows by
mirroring (channels of negative degree negated).

Method, per order N:
1. Directions from the file names (azimuth counter-clockwise from the front,
   elevation up); the six zenith measurements are averaged into one. Each
   direction is weighted by the area of its cell in the spherical Voronoi
   diagram of all directions (quadrature weights for an irregular grid).
2. Left-ear responses to the frequency domain (512-point FFT at 48 kHz).
3. Below the cutoff f_c = N c / (2 pi r) (c = 343 m/s, head radius
   r = 0.0875 m: about 624 Hz per order), a weighted least-squares fit of
   the real SN3D spherical harmonics up to order N to the complex responses.
4. Above f_c the fit weights the magnitude only (magnitude least squares,
   Schoerkhuber, Frank and Hoeldrich, 2018): at each frequency bin the target
   is the measured magnitude with the phase that the previous bin's fit
   renders for each direction, advanced by the set's bulk delay (the median
   onset of the measurements, the first sample within 20 dB of the peak), so
   the high frequencies arrive with the low ones. This keeps the
   high-frequency energy that a truncated complex fit loses, since the
   interaural phase no longer fits into N orders there.
5. Back to the time domain, 256 samples with a 16-sample half-Hann fade-out.
6. Resampled (polyphase, scipy.signal.resample_poly) to the other rates,
   scaled by 48000 / rate so that each filter keeps its frequency response,
   keeping the same duration: 256 frames at 44.1 and 48 kHz (44.1 kHz
   padded with zeros), 512 at 88.2 and 96 kHz, 1024 at 192 kHz.
No gain is applied; every sample stays inside the 24-bit range.

Run with Debian's Python (python3-numpy, python3-scipy):
    /usr/bin/python3 dodover/monitor/tools/make_default_hrirs.py
The output is deterministic; the committed files are its result.
"""

import pathlib
import re
import struct
import wave
from math import factorial

import numpy as np
from scipy import signal, spatial, special

HERE = pathlib.Path(__file__).resolve().parent
MEASUREMENTS = HERE / "sadie-ku100" / "WAV" / "Subject_002" / "DFC" / "48K_24bit"
OUT = HERE.parent / "resources"

SOURCE_RATE = 48000
FFT_SIZE = 512
LENGTH = 256
FADE = 16
SPEED_OF_SOUND = 343.0
HEAD_RADIUS = 0.0875
ORDERS = range(1, 8)
# rate: (up, down, frames)
RATES = {44100: (147, 160, 256), 48000: (1, 1, 256), 88200: (147, 80, 512), 96000: (2, 1, 512),
         192000: (4, 1, 1024)}


def read_pcm(path):
    with wave.open(str(path)) as w:
        frames, channels, width = w.getnframes(), w.getnchannels(), w.getsampwidth()
        raw = np.frombuffer(w.readframes(frames), dtype=np.uint8)
        rate = w.getframerate()
    if width == 3:
        b = raw.reshape(-1, 3).astype(np.int32)
        v = b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)
        v = np.where(v >= 1 << 23, v - (1 << 24), v) / float(1 << 23)
    elif width == 2:
        v = raw.view("<i2") / 32768.0
    else:
        raise ValueError(f"{path}: {width}-byte samples")
    return v.reshape(frames, channels).T, rate


def load_left_ear():
    directions, responses = [], []
    for path in sorted(MEASUREMENTS.glob("azi_*_ele_*_DFC.wav")):
        match = re.fullmatch(r"azi_([-\d.]+)_ele_([-\d.]+)_DFC\.wav", path.name)
        azimuth, elevation = np.radians(float(match.group(1))), np.radians(float(match.group(2)))
        samples, rate = read_pcm(path)
        assert rate == SOURCE_RATE and samples.shape == (2, LENGTH)
        directions.append([np.cos(elevation) * np.cos(azimuth), np.cos(elevation) * np.sin(azimuth),
                           np.sin(elevation)])
        responses.append(samples[0])
    directions, responses = np.array(directions), np.array(responses)

    # Repeated directions (the zenith under several azimuths) become one.
    unique, inverse = np.unique(np.round(directions, 6), axis=0, return_inverse=True)
    merged = np.array([responses[inverse == i].mean(axis=0) for i in range(len(unique))])
    unique /= np.linalg.norm(unique, axis=1)[:, None]
    weights = spatial.SphericalVoronoi(unique).calculate_areas()
    return unique, merged, weights


def real_sn3d(order, directions):
    """Real spherical harmonics, ACN order, SN3D, no Condon-Shortley phase."""
    azimuth = np.arctan2(directions[:, 1], directions[:, 0])
    sin_elevation = np.clip(directions[:, 2], -1.0, 1.0)
    columns = []
    for n in range(order + 1):
        for m in range(-n, n + 1):
            a = abs(m)
            norm = np.sqrt((2.0 - (m == 0)) * factorial(n - a) / factorial(n + a))
            legendre = special.lpmv(a, n, sin_elevation) * (-1.0) ** a
            columns.append(norm * legendre * (np.cos(m * azimuth) if m >= 0 else np.sin(a * azimuth)))
    return np.array(columns).T


def bulk_delay_of(responses):
    """The median onset of the measurements in samples: the first sample
    within 20 dB of each response's peak."""
    peaks = np.abs(responses).max(axis=1, keepdims=True)
    return float(np.median(np.argmax(np.abs(responses) >= 0.1 * peaks, axis=1)))


def fit_order(order, directions, responses, weights, bulk_delay):
    y = real_sn3d(order, directions)
    root_w = np.sqrt(weights)[:, None]
    solve = np.linalg.pinv(y * root_w)  # (channels, directions)
    spectra = np.fft.rfft(responses, FFT_SIZE, axis=1)
    frequencies = np.fft.rfftfreq(FFT_SIZE, 1.0 / SOURCE_RATE)
    cutoff = order * SPEED_OF_SOUND / (2.0 * np.pi * HEAD_RADIUS)

    # The magnitude fit continues each direction's phase from the bin below,
    # advanced by the set's bulk delay so that the high frequencies arrive
    # with the low ones instead of at time zero.
    advance = np.exp(-2j * np.pi * (frequencies[1] - frequencies[0]) * bulk_delay / SOURCE_RATE)
    fitted = np.zeros((y.shape[1], len(frequencies)), dtype=complex)
    for i, f in enumerate(frequencies):
        if f < cutoff or i == 0:
            target = spectra[:, i]
        else:
            rendered_phase = np.angle(y @ fitted[:, i - 1])
            target = np.abs(spectra[:, i]) * np.exp(1j * rendered_phase) * advance
        fitted[:, i] = solve @ (target * root_w[:, 0])

    impulse = np.fft.irfft(fitted, FFT_SIZE, axis=1)[:, :LENGTH]
    impulse[:, LENGTH - FADE:] *= np.hanning(2 * FADE)[FADE:]
    return impulse


def resample(impulse, rate):
    up, down, frames = RATES[rate]
    if up == down:
        out = impulse.copy()
    else:
        # The gain keeps the filters' frequency responses: a response at
        # twice the rate has twice the samples for the same waveform.
        out = signal.resample_poly(impulse, up, down, axis=1) * (down / up)
    padded = np.zeros((impulse.shape[0], frames))
    n = min(frames, out.shape[1])
    padded[:, :n] = out[:, :n]
    return padded


def pcm24_wav(channels, rate):
    """A plain 44-byte-header RIFF/WAVE: integer PCM, 24 bits, interleaved."""
    count, frames = channels.shape
    ints = np.ascontiguousarray(np.clip(np.round(channels.T * (1 << 23)), -(1 << 23), (1 << 23) - 1).astype("<i4"))
    data = ints.view(np.uint8).reshape(-1, 4)[:, :3].tobytes()
    fmt = struct.pack("<HHIIHH", 1, count, rate, rate * 3 * count, 3 * count, 24)
    body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def report(order, impulse, directions, responses, weights):
    """How far the rendered left-ear responses of all directions are from
    the measured ones: magnitude error energy over measured energy, in dB."""
    rendered = np.fft.rfft(real_sn3d(order, directions) @ impulse, FFT_SIZE, axis=1)
    measured = np.fft.rfft(responses, FFT_SIZE, axis=1)
    frequencies = np.fft.rfftfreq(FFT_SIZE, 1.0 / SOURCE_RATE)
    parts = []
    for low, high in ((100, 1000), (1000, 4000), (4000, 16000)):
        band = (frequencies >= low) & (frequencies < high)
        error = np.sum(weights[:, None] * (np.abs(rendered[:, band]) - np.abs(measured[:, band])) ** 2)
        energy = np.sum(weights[:, None] * np.abs(measured[:, band]) ** 2)
        parts.append(f"{low}-{high} Hz {10 * np.log10(error / energy):.1f} dB")
    print(f"order {order}: magnitude error " + ", ".join(parts))


def main():
    directions, responses, weights = load_left_ear()
    delay = bulk_delay_of(responses)
    OUT.mkdir(exist_ok=True)
    peak = 0.0
    for order in ORDERS:
        impulse = fit_order(order, directions, responses, weights, delay)
        report(order, impulse, directions, responses, weights)
        for rate in RATES:
            channels = resample(impulse, rate)
            peak = max(peak, float(np.abs(channels).max()))
            assert peak < 1.0, "a sample leaves the 24-bit range"
            (OUT / f"order_{order}_{rate}.wav").write_bytes(pcm24_wav(channels, rate))
    print(f"{len(directions)} directions, bulk delay {delay:g} samples, 35 files, peak {peak:.3f}")


if __name__ == "__main__":
    main()
