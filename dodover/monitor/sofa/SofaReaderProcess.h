#pragma once

#include "monitor/sofa/SofaMeasurements.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace zu::monitor
{

/** How the reader program is run: where it is and its limits. */
struct SofaReaderSettings
{
    /** The program; by default ZuSofaReader beside the module (or the test
        program) that holds this code. */
    juce::File program = defaultProgram();

    /** Wall-clock limit for the whole exchange, in seconds; 0 picks one from
        the file's size (defaultSecondsFor). */
    double seconds = 0.0;

    /** Address-space limit of the reader. */
    std::uint64_t addressSpaceBytes = std::uint64_t(2) << 30;

    static juce::File defaultProgram();

    /** Three quarters of a second plus a second per 32 MiB of file (four
        times as long in sanitised builds): a small file is refused within a
        second whatever it does to the reader, a large valid one is read. */
    static double defaultSecondsFor(std::uint64_t fileBytes);
};

/** What reading a SOFA file gave: the checked arrays, or why not. */
struct SofaReadOutcome
{
    std::optional<SofaMeasurements> measurements;
    /** Why the file was refused, in a user's words; empty when read. */
    juce::String reason;
    /** The stop request ended the reading (no reason then). */
    bool stopped = false;

    // What the reading cost, for reports and tests.
    double seconds = 0.0;
    std::uint64_t fileBytes = 0;
    std::uint64_t readerPeakBytes = 0; // the reader's largest resident size
};

/** Reads the SOFA file at `path` in the reader program, out of this
    process. The path is opened once (O_NONBLOCK, checked with fstat to be a
    regular file within the size limit) and read from that descriptor; the
    program is started with posix_spawn, gets one socket as its standard
    input and output and nothing else (standard error goes to /dev/null, no
    other descriptor, an empty environment, the root folder as working
    folder), with address-space, CPU-time, core and file-size limits; the
    exchange has a wall-clock limit. A crash, a time-out or a broken answer
    of the program is a refusal ("The file could not be read safely: ...");
    the arrays it sends are checked again here (findProblem) before they
    are handed out. `shouldStop` is asked at least every 5 ms: once it says
    true the program is killed at once and the outcome is `stopped`.

    Blocks the calling thread (a worker's) for the reading; any thread. */
SofaReadOutcome readSofaFile(const juce::String& path, const std::function<bool()>& shouldStop = {},
                             const SofaReaderSettings& settings = {});

} // namespace zu::monitor
