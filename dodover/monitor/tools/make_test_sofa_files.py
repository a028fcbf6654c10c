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


def write(path, positions, responses, receivers=2, position_rows=None, attributes=True):
    """positions: (azimuth, elevation, distance) rows; responses: (M, R, N)."""
    measurements = len(responses)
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
        for name, size in [("I", 1), ("C", 3), ("R", receivers), ("E", 1), ("N", LENGTH), ("M", measurements)]:
            sofa.createDimension(name, size)

        def variable(name, dimensions, data, **properties):
            v = sofa.createVariable(name, "f8", dimensions)
            for key, value in properties.items():
                v.setncattr(key, value)
            v[:] = data

        metre = {"Type": "cartesian", "Units": "metre"}
        variable("ListenerPosition", ("I", "C"), [[0.0, 0.0, 0.0]], **metre)
        ears = [[[0.0], [0.09], [0.0]], [[0.0], [-0.09], [0.0]]][:receivers]
        variable("ReceiverPosition", ("R", "C", "I"), ears, **metre)
        rows = np.array(positions, dtype=float).reshape(-1, 3)
        dimension = "M"
        if position_rows is not None:
            sofa.createDimension("M2", position_rows)
            dimension = "M2"
        variable("SourcePosition", (dimension, "C"), rows, Type="spherical", Units="degree, degree, metre")
        variable("EmitterPosition", ("E", "C", "I"), [[[0.0], [0.0], [0.0]]], **metre)
        variable("ListenerUp", ("I", "C"), [[0.0, 0.0, 1.0]])
        variable("ListenerView", ("I", "C"), [[1.0, 0.0, 0.0]], **metre)
        variable("Data.IR", ("M", "R", "N"), np.array(responses, dtype=float).reshape(measurements, receivers, LENGTH))
        variable("Data.SamplingRate", ("I",), [RATE], Units="hertz")
        variable("Data.Delay", ("I", "R"), [[0.0] * receivers])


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


if __name__ == "__main__":
    main()
