#!/usr/bin/python3
"""Writes the small SOFA files the monitor's SOFA tests read.

Run with Debian's Python and python3-netcdf4 (tools/debian-packages.txt):

    /usr/bin/python3 dodover/monitor/tools/make_test_sofa_files.py [folder]

The folder defaults to dodover/monitor/tests/sofa. The output is
deterministic: running the script again writes the same bytes (a test
compares the committed files with a fresh run).

Every file follows the SimpleFreeFieldHRIR convention (SOFA 1.0) as libmysofa
reads it: netCDF-4, spherical source positions in degrees and metres, two
receivers (0 left, 1 right), 32-sample responses. "sphere.sofa" and
"quiet.sofa" are usable; each of the others carries one fault the renderer
must refuse:

- sphere.sofa: 26 directions around the head (the six axes, the eight cube
  corners, the twelve edge midpoints) at 48 kHz. Left response of
  measurement m: (1 + m / 100) at sample 3 and 0.25 at sample 7; right
  response: 0.5 at sample 5.
- quiet.sofa: sphere.sofa with every response a quarter as loud (sphere.sofa
  converted into a set would clip in 24 bits, this one would not).
- ring.sofa: 24 directions on the horizon only.
- hemisphere.sofa: rings at 0, 30 and 60 degrees and the zenith: nothing
  below the ears.
- duplicate.sofa: sphere.sofa plus a second measurement of one direction at
  another distance.
- at-listener.sofa: sphere.sofa with one source at distance 0.
- empty.sofa: no measurements.
- mismatched.sofa: 27 source positions for 26 responses.
- one-receiver.sofa: one receiver instead of two ears.
- non-finite-response.sofa, non-finite-position.sofa: a NaN in one response,
  an infinity in one position.
- plain-netcdf.sofa: a netCDF-4 file without the SOFA attributes.
"""

import os
import sys

import netCDF4
import numpy as np

LENGTH = 32
RATE = 48000.0
RADIUS = 1.2


def sphere_directions():
    """(azimuth, elevation) in degrees of the 26 directions."""
    vectors = []
    for x in (-1, 0, 1):
        for y in (-1, 0, 1):
            for z in (-1, 0, 1):
                if (x, y, z) != (0, 0, 0):
                    vectors.append((x, y, z))
    directions = []
    for x, y, z in vectors:
        azimuth = np.degrees(np.arctan2(y, x))
        elevation = np.degrees(np.arctan2(z, np.hypot(x, y)))
        directions.append((round(float(azimuth), 6), round(float(elevation), 6)))
    return directions


def sphere_responses(count):
    responses = np.zeros((count, 2, LENGTH))
    for m in range(count):
        responses[m, 0, 3] = 1.0 + m / 100.0
        responses[m, 0, 7] = 0.25
        responses[m, 1, 5] = 0.5
    return responses


def write(path, positions, responses, receivers=2, position_rows=None, attributes=True, rate=RATE,
          rate_units="hertz", ir_dimensions=("M", "R", "N"), position_type="spherical", delay=None,
          listener=((0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 0.0, 1.0)), extra_attributes=(), chunks=None,
          contiguous=False):
    """positions: (azimuth, elevation, distance) rows, or (x, y, z) with position_type "cartesian";
    responses: (M, R, N)."""
    measurements = len(responses)
    length = np.array(responses).shape[2] if measurements else LENGTH
    with netCDF4.Dataset(path, "w", format="NETCDF4") as sofa:
        if attributes:
            for name, value in [
                ("Conventions", "SOFA"),
                ("Version", "1.0"),
                ("SOFAConventions", "SimpleFreeFieldHRIR"),
                ("SOFAConventionsVersion", "1.0"),
                ("APIName", "make_test_sofa_files.py"),
                ("APIVersion", "1.0"),
                ("AuthorContact", ""),
                ("Organization", ""),
                ("License", "Public domain test data"),
                ("DataType", "FIR"),
                ("RoomType", "free field"),
                ("DateCreated", "2024-01-01 00:00:00"),
                ("DateModified", "2024-01-01 00:00:00"),
                ("Title", os.path.basename(path)),
            ]:
                sofa.setncattr(name, value)
            for name, value in extra_attributes:
                if isinstance(value, str) and not value.isascii():
                    sofa.setncattr_string(name, value)
                else:
                    sofa.setncattr(name, value)
        for name, size in [("I", 1), ("C", 3), ("R", receivers), ("E", 1), ("N", length), ("M", measurements)]:
            sofa.createDimension(name, size)

        def variable(name, dimensions, data, **properties):
            options = {}
            if name == "Data.IR" and chunks is not None:
                options = {"chunksizes": chunks, "zlib": True, "complevel": 4, "shuffle": True}
            if name == "Data.IR" and contiguous:
                options = {"contiguous": True}
            v = sofa.createVariable(name, "f8", dimensions, **options)
            for key, value in properties.items():
                v.setncattr(key, value)
            if data is not None:
                v[:] = data

        metre = {"Type": "cartesian", "Units": "metre"}
        variable("ListenerPosition", ("I", "C"), [list(listener[0])], **metre)
        ears = ([[[0.0], [0.09], [0.0]], [[0.0], [-0.09], [0.0]]] + [[[0.0], [0.0], [0.0]]] * 8)[:receivers]
        variable("ReceiverPosition", ("R", "C", "I"), ears, **metre)
        rows = np.array(positions, dtype=float).reshape(-1, 3)
        dimension = "M"
        if position_rows is not None:
            sofa.createDimension("M2", position_rows)
            dimension = "M2"
        units = "degree, degree, metre" if position_type == "spherical" else "metre"
        variable("SourcePosition", (dimension, "C"), rows, Type=position_type, Units=units)
        variable("EmitterPosition", ("E", "C", "I"), [[[0.0], [0.0], [0.0]]], **metre)
        variable("ListenerUp", ("I", "C"), [list(listener[2])])
        variable("ListenerView", ("I", "C"), [list(listener[1])], **metre)
        data = np.array(responses, dtype=float).reshape(measurements, receivers, length)
        order = {"M": 0, "R": 1, "N": 2}
        variable("Data.IR", ir_dimensions, np.transpose(data, [order[d] for d in ir_dimensions]))
        variable("Data.SamplingRate", ("I",), [rate], Units=rate_units)
        if delay is None:
            variable("Data.Delay", ("I", "R"), [[0.0] * receivers])
        else:
            delays = np.array(delay, dtype=float)
            variable("Data.Delay", ("I", "R") if delays.shape[0] == 1 else ("M", "R"), delays)


def plain_netcdf(path):
    with netCDF4.Dataset(path, "w", format="NETCDF4") as data:
        data.setncattr("Title", "temperatures")
        data.createDimension("T", 4)
        v = data.createVariable("Temperature", "f8", ("T",))
        v[:] = [12.0, 13.5, 11.0, 9.5]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "sofa")
    os.makedirs(folder, exist_ok=True)

    def at(name):
        return os.path.join(folder, name)

    sphere = [(a, e, RADIUS) for a, e in sphere_directions()]
    count = len(sphere)
    write(at("sphere.sofa"), sphere, sphere_responses(count))
    write(at("quiet.sofa"), sphere, 0.25 * sphere_responses(count))

    ring = [(15.0 * k, 0.0, RADIUS) for k in range(24)]
    write(at("ring.sofa"), ring, sphere_responses(len(ring)))

    hemisphere = [(30.0 * k, 0.0, RADIUS) for k in range(12)]
    hemisphere += [(30.0 * k, 30.0, RADIUS) for k in range(12)]
    hemisphere += [(60.0 * k, 60.0, RADIUS) for k in range(6)]
    hemisphere += [(0.0, 90.0, RADIUS)]
    write(at("hemisphere.sofa"), hemisphere, sphere_responses(len(hemisphere)))

    duplicate = sphere + [(sphere[3][0], sphere[3][1], 2.0)]
    write(at("duplicate.sofa"), duplicate, sphere_responses(len(duplicate)))

    at_listener = list(sphere)
    at_listener[5] = (at_listener[5][0], at_listener[5][1], 0.0)
    write(at("at-listener.sofa"), at_listener, sphere_responses(count))

    write(at("empty.sofa"), [], np.zeros((0, 2, LENGTH)))

    write(at("mismatched.sofa"), sphere + [(0.0, 0.0, RADIUS)], sphere_responses(count), position_rows=count + 1)

    write(at("one-receiver.sofa"), sphere, sphere_responses(count)[:, :1, :], receivers=1)

    responses = sphere_responses(count)
    responses[7, 1, 4] = np.nan
    write(at("non-finite-response.sofa"), sphere, responses)

    positions = list(sphere)
    positions[9] = (np.inf, positions[9][1], RADIUS)
    write(at("non-finite-position.sofa"), positions, sphere_responses(count))

    plain_netcdf(at("plain-netcdf.sofa"))

    write_classes(at, sphere, count)


def cartesian(rows):
    out = []
    for a, e, r in rows:
        a, e = np.radians(a), np.radians(e)
        out.append((r * np.cos(e) * np.cos(a), r * np.cos(e) * np.sin(a), r * np.sin(e)))
    return out


def write_classes(at, sphere, count):
    """Files of each class of fault a file from anyone may carry, with what the
    conversion must make of them, in cases.tsv: file, outcome (converts,
    refused, any), a text the reason or the report holds, the most seconds the
    reading may take, the most MiB the reader may hold."""
    cases = []

    def case(name, outcome, text, seconds=1.0, mebibytes=64):
        cases.append((name, outcome, text, seconds, mebibytes))

    responses = sphere_responses(count)
    # Rates and their units.
    for name, rate, units, text in [
        ("rate-tiny.sofa", 1.0935, "hertz", "sampling rate is 1.0935 Hz"),
        ("rate-seven.sofa", 7.0, "hertz", "sampling rate is 7 Hz"),
        ("rate-giga.sofa", 1.0e9, "hertz", "sampling rate is 1e+09 Hz"),
        ("rate-4.3-gigahertz.sofa", 4.3e9, "hertz", "8 kHz to 768 kHz"),
        ("rate-zero.sofa", 0.0, "hertz", "8 kHz to 768 kHz"),
        ("rate-kilohertz.sofa", 44.1, "kilohertz", "in \"kilohertz\""),
    ]:
        write(at(name), sphere, responses, rate=rate, rate_units=units)
        case(name, "refused", text)
    write(at("rate-hz.sofa"), sphere, responses, rate_units="Hz")
    case("rate-hz.sofa", "converts", "")

    # Dimensions and their order, lengths.
    write(at("ir-mnr.sofa"), sphere, responses, ir_dimensions=("M", "N", "R"))
    case("ir-mnr.sofa", "refused", "stored as (M, N, R)")
    write(at("ir-rmn.sofa"), sphere, responses, ir_dimensions=("R", "M", "N"))
    case("ir-rmn.sofa", "refused", "stored as (R, M, N)")
    for n in (1, 2, 7):
        write(at("short-%d.sofa" % n), sphere, responses[:, :, :n])
        case("short-%d.sofa" % n, "refused", "%d samples long; at least 8" % n)
    write(at("three-receivers.sofa"), sphere, np.concatenate([responses, responses[:, :1, :]], axis=1), receivers=3)
    case("three-receivers.sofa", "converts", "")
    huge(at("huge-dimensions.sofa"))
    case("huge-dimensions.sofa", "refused", "too many measurements or too long responses")
    # Within every limit, but its responses (256 MiB as floats) do not fit a
    # reader held to less; read by the reader's tests only.
    memory_hungry(at("memory-hungry.sofa"))

    # Distances.
    far = list(sphere)
    far[4] = (far[4][0], far[4][1], 1000.0)
    write(at("far-1000.sofa"), far, responses)
    case("far-1000.sofa", "converts", "")
    write(at("far-1e30.sofa"), [(a, e, 1.0e30) for a, e, _ in sphere], responses)
    case("far-1e30.sofa", "converts", "")
    negative = list(sphere)
    negative[2] = (negative[2][0], negative[2][1], -1.2)
    write(at("negative-radius.sofa"), negative, responses)
    case("negative-radius.sofa", "refused", "negative distance")
    write(at("two-distances.sofa"), sphere + [(a, e, 0.5) for a, e, _ in sphere],
          np.concatenate([responses, 2.0 * responses]))
    case("two-distances.sofa", "converts", "several distances (0.50 m to 1.20 m)")
    case("duplicate.sofa", "converts", "several distances (1.20 m to 2.00 m)")

    # Repeated directions: the zenith measured six times, as SADIE's grids do.
    zenith = [(a, 90.0, RADIUS) for a in (0.0, 90.0, 94.0, 180.0, 270.0, 316.0)]
    write(at("repeated-zenith.sofa"), sphere + zenith, sphere_responses(count + len(zenith)))
    case("repeated-zenith.sofa", "converts", "7 repeated measurements of 1 direction were averaged")

    # A cap below -40 degrees closed alike from spherical and Cartesian positions.
    cap = [(30.0 * k, e, RADIUS) for e in (-40.0, -20.0, 0.0, 20.0, 40.0, 60.0) for k in range(12)]
    cap += [(0.0, 90.0, RADIUS)]
    cap_responses = sphere_responses(len(cap))
    write(at("cap-spherical.sofa"), cap, cap_responses)
    case("cap-spherical.sofa", "converts", "")
    write(at("cap-cartesian.sofa"), cartesian(cap), cap_responses, position_type="cartesian")
    case("cap-cartesian.sofa", "converts", "")

    # Data.Delay, for all measurements and per measurement, and the same delays
    # written into the responses.
    write(at("delay-all.sofa"), sphere, responses, delay=[[3.0, 5.0]])
    case("delay-all.sofa", "converts", "")
    baked = np.zeros((count, 2, LENGTH + 5))
    baked[:, 0, 3:3 + LENGTH] = responses[:, 0, :]
    baked[:, 1, 5:5 + LENGTH] = responses[:, 1, :]
    write(at("delay-baked.sofa"), sphere, baked)
    case("delay-baked.sofa", "converts", "")
    write(at("delay-negative.sofa"), sphere, responses, delay=[[-1.0, 0.0]])
    case("delay-negative.sofa", "refused", "delays must be finite and not negative")

    # The listener's frame: moved, turned to the left, tilted; all give sphere.sofa's set.
    offset = (1.0, 2.0, 3.0)
    moved = [(x + offset[0], y + offset[1], z + offset[2]) for x, y, z in cartesian(sphere)]
    write(at("listener-moved.sofa"), moved, responses, position_type="cartesian",
          listener=(offset, (1.0, 0.0, 0.0), (0.0, 0.0, 1.0)))
    case("listener-moved.sofa", "converts", "")
    # Looking along +y, up +z: local (x, y, z) lies at global (-y, x, z).
    turned = [(-y, x, z) for x, y, z in cartesian(sphere)]
    write(at("listener-turned.sofa"), turned, responses, position_type="cartesian",
          listener=((0.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0)))
    case("listener-turned.sofa", "converts", "")
    # Looking along +x, up -y: local (x, y, z) lies at global (x, -z, y).
    tilted = [(x, -z, y) for x, y, z in cartesian(sphere)]
    write(at("listener-tilted.sofa"), tilted, responses, position_type="cartesian",
          listener=((0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, -1.0, 0.0)))
    case("listener-tilted.sofa", "converts", "")
    write(at("listener-parallel.sofa"), sphere, responses,
          listener=((0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (2.0, 0.0, 0.0)))
    case("listener-parallel.sofa", "refused", "do not give a frame")

    # Attributes and layouts libmysofa refused.
    write(at("long-attribute.sofa"), sphere, responses, extra_attributes=[("Comment", "x" * 5000)])
    case("long-attribute.sofa", "converts", "")
    write(at("non-ascii.sofa"), sphere, responses,
          extra_attributes=[("Organization", "Technische Universit\u00e4t Berlin")])
    case("non-ascii.sofa", "converts", "")
    write(at("chunked.sofa"), sphere, responses, chunks=(1, 1, LENGTH))
    case("chunked.sofa", "converts", "")
    write(at("contiguous.sofa"), sphere, responses, contiguous=True)
    case("contiguous.sofa", "converts", "")

    # Values.
    write(at("silent.sofa"), sphere, np.zeros((count, 2, LENGTH)))
    case("silent.sofa", "refused", "hold no sound")
    write(at("loud-1e30.sofa"), sphere, 1.0e30 * responses)
    case("loud-1e30.sofa", "converts", "scaled")
    write(at("loud-1e38.sofa"), sphere, 3.0e38 * responses)
    case("loud-1e38.sofa", "refused", "too large")

    # Truncations and seeded byte flips of a file laid out as Debian's KEMAR
    # (chunked, compressed): no outcome is promised but a prompt one.
    write(at("kemar-like.sofa"), cap, cap_responses, chunks=(8, 1, LENGTH))
    case("kemar-like.sofa", "converts", "")
    with open(at("kemar-like.sofa"), "rb") as f:
        original = f.read()
    for fraction in (0.1, 0.3, 0.5, 0.7, 0.9, 0.99):
        name = "truncated-%02d.sofa" % int(fraction * 100)
        with open(at(name), "wb") as f:
            f.write(original[: int(len(original) * fraction)])
        case(name, "refused", "")
    random = np.random.RandomState(33)
    for k in range(12):
        data = bytearray(original)
        for position in random.randint(0, len(data), size=3):
            data[position] ^= 1 << random.randint(0, 8)
        name = "flipped-%02d.sofa" % k
        with open(at(name), "wb") as f:
            f.write(bytes(data))
        case(name, "any", "")

    with open(at("cases.tsv"), "w") as f:
        f.write("# file\toutcome\ttext\tseconds\treader MiB\n")
        for row in cases:
            f.write("%s\t%s\t%s\t%g\t%d\n" % row)


def huge(path):
    """Dimensions of a million measurements of 65536 samples, no data written."""
    with netCDF4.Dataset(path, "w", format="NETCDF4") as sofa:
        for name, value in [("Conventions", "SOFA"), ("SOFAConventions", "SimpleFreeFieldHRIR"), ("DataType", "FIR")]:
            sofa.setncattr(name, value)
        for name, size in [("I", 1), ("C", 3), ("R", 2), ("N", 65536), ("M", 1 << 20)]:
            sofa.createDimension(name, size)
        sofa.createVariable("Data.IR", "f8", ("M", "R", "N"), chunksizes=(1, 1, 1024))
        v = sofa.createVariable("Data.SamplingRate", "f8", ("I",))
        v[:] = [RATE]
        sofa.createVariable("SourcePosition", "f8", ("M", "C"), chunksizes=(1024, 3))


def memory_hungry(path):
    """1024 measurements of 32768 samples at 192 kHz, the most response
    values the limits allow; the responses are not written (nothing reads
    them before they are refused)."""
    measurements, length = 1024, 32768
    with netCDF4.Dataset(path, "w", format="NETCDF4") as sofa:
        for name, value in [("Conventions", "SOFA"), ("SOFAConventions", "SimpleFreeFieldHRIR"), ("DataType", "FIR")]:
            sofa.setncattr(name, value)
        for name, size in [("I", 1), ("C", 3), ("R", 2), ("N", length), ("M", measurements)]:
            sofa.createDimension(name, size)
        sofa.createVariable("Data.IR", "f8", ("M", "R", "N"), chunksizes=(64, 1, length))
        v = sofa.createVariable("Data.SamplingRate", "f8", ("I",))
        v[:] = [192000.0]
        v = sofa.createVariable("SourcePosition", "f8", ("M", "C"))
        v.setncattr("Type", "spherical")
        v.setncattr("Units", "degree, degree, metre")
        v[:] = [[float(m % 64) * 5.625, float(m // 64) * 10.0 - 75.0, RADIUS] for m in range(measurements)]


if __name__ == "__main__":
    main()
