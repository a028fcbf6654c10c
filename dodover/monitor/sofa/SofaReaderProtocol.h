#pragma once

#include "monitor/sofa/SofaMeasurements.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zu::monitor::sofaProtocol
{

/** What the module and its SOFA reader program say to each other over the
    one socket the reader is given (its standard input and output): the
    module sends a RequestHeader and the file's bytes; the reader answers
    with an AnswerHeader, then either the reason of a refusal (reasonBytes
    of UTF-8) or the arrays of SofaMeasurements in their declared order
    (source positions, listener positions, views, ups, delays as doubles,
    then the responses as floats). Both ends are of one build, on one
    machine: values in the machine's own byte order. */

inline constexpr char requestMagic[8] = {'Z', 'U', 'S', 'O', 'F', 'A', 'Q', '1'};
inline constexpr char answerMagic[8] = {'Z', 'U', 'S', 'O', 'F', 'A', 'A', '1'};

struct RequestHeader
{
    char magic[8];
    std::uint64_t fileBytes;
};

enum class Status : std::uint32_t
{
    measurements = 1,
    refused = 2
};

struct AnswerHeader
{
    char magic[8];
    Status status;
    std::uint32_t reasonBytes;
    std::uint64_t measurements;
    std::uint64_t samples;
    double sampleRate;
    std::uint64_t listenerEntries; // 1 or measurements
    std::uint64_t delayEntries;    // 1 or measurements
};

/** Sends bytes; false when the other end is gone. */
using Send = std::function<bool(const void* data, std::size_t bytes)>;

/** The reader's two answers. */
bool sendMeasurements(const SofaMeasurements& measurements, const Send& send);
bool sendRefusal(const std::string& reason, const Send& send);

} // namespace zu::monitor::sofaProtocol
