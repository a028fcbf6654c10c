#pragma once

#include "monitor/sofa/SofaMeasurements.h"

#include <cstddef>
#include <string>
#include <variant>

namespace zu::monitor
{

/** Reads a SimpleFreeFieldHRIR SOFA (AES69) file held in memory with the
    netCDF library (netCDF-4/HDF5 in any layout: chunked or contiguous,
    compressed, variable-length strings, long attributes; classic netCDF
    too) and checks it: the attributes that name the convention, the
    dimensions and their order of every variable used, their types, units
    and coordinate types, the limits of SofaLimits.h before any array is
    read, and the values after (findProblem). Positions come out Cartesian
    in metres, listener entries one or one per measurement for all three of
    position, view and up.

    Runs in the reader program only: a damaged file may make the library
    misbehave, which the program's limits contain. */
std::variant<SofaMeasurements, std::string> readSofaFromMemory(const void* bytes, std::size_t size);

} // namespace zu::monitor
