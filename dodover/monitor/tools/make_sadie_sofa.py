#!/usr/bin/python3
"""Writes the SADIE KU100 measurements as one SOFA file, for the monitor's tests.

Run with Debian's Python and python3-numpy, python3-scipy, python3-netcdf4
(tools/debian-packages.txt):

    /usr/bin/python3 dodover/monitor/tools/make_sadie_sofa.py output.sofa [folder]

Input: the folder of the diffuse-field compensated SADIE KU100 responses,
by default sadie-ku100/WAV/Subject_002/DFC/48K_24bit (Neumann KU100 dummy
head, University of York, redistributed under the Apache License 2.0 by the
Resonance Audio project; see sadie-ku100/README.md and LICENSE): one file
azi_<a>_ele_<e>_DFC.wav per measurement, 2 channels (left, right ear),
48 kHz, 24 bit, 256 samples.

Output: a SimpleFreeFieldHRIR file (netCDF-4, as make_test_sofa_files.py
writes them): one measurement per file, in the order of the file names,
every one kept as it was measured. The grid repeats one direction: the
zenith is measured six times, under the azimuths 0, 90, 94, 180, 270 and
316 degrees; those stay six measurements at elevation 90 with their
azimuths. Positions are spherical (azimuth counter-clockwise from the front,
elevation up, as the file names give them) at 1 m: the files give no
distance, and all are measured at one. Responses are the 24-bit samples
over 2^23, as doubles, stored contiguously (6.4 MB). The output is
deterministic; it is made in the build tree, not committed.
"""

import pathlib
import re
import sys

import numpy as np

import make_default_hrirs
import make_test_sofa_files

DISTANCE = 1.0
NAME = re.compile(r"azi_([-\d.]+)_ele_([-\d.]+)_DFC\.wav")


def measurements(folder):
    """(azimuth, elevation, distance) rows and (M, 2, N) responses."""
    positions, responses = [], []
    for path in sorted(pathlib.Path(folder).glob("azi_*_ele_*_DFC.wav")):
        match = NAME.fullmatch(path.name)
        samples, rate = make_default_hrirs.read_pcm(path)
        if rate != make_default_hrirs.SOURCE_RATE or samples.shape[0] != 2:
            raise ValueError(f"{path}: {samples.shape[0]} channels at {rate} Hz")
        positions.append((float(match.group(1)), float(match.group(2)), DISTANCE))
        responses.append(samples)
    return positions, np.array(responses)


def main():
    output = sys.argv[1]
    folder = sys.argv[2] if len(sys.argv) > 2 else make_default_hrirs.MEASUREMENTS
    positions, responses = measurements(folder)
    zenith = sorted(a for a, e, _ in positions if e == 90.0)
    print(f"{len(positions)} measurements of {responses.shape[2]} samples; the zenith under the azimuths "
          f"{', '.join('%g' % a for a in zenith)}")
    make_test_sofa_files.write(
        output, positions, responses, rate=float(make_default_hrirs.SOURCE_RATE),
        extra_attributes=[
            ("APIName", "make_sadie_sofa.py"),
            ("Title", "SADIE KU100, subject 002, diffuse-field compensated"),
            ("DatabaseName", "SADIE"),
            ("ListenerShortName", "KU100"),
            ("Organization", "University of York"),
            ("License", "Apache License 2.0"),
            ("Comment", "Converted from the WAV files redistributed by the Resonance Audio project"),
        ])


if __name__ == "__main__":
    main()
