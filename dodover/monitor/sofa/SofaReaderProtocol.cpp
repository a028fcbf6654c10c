/*
 * Writes the reader's side of the exchange: a header that announces counts, then the arrays or the
 * reason as raw bytes. Sending stops at the first failed `send`, and false goes back to the
 * caller.
 */
#include "monitor/sofa/SofaReaderProtocol.h"
#include "monitor/sofa/SofaLimits.h"

#include <cstring>

namespace zu::monitor::sofaProtocol
{

namespace
{

// Fields not set afterwards stay zero, so a refusal announces no arrays.
AnswerHeader headerOf(Status status)
{
    AnswerHeader header{};
    std::memcpy(header.magic, answerMagic, sizeof header.magic);
    header.status = status;
    return header;
}

template <typename T>
bool sendArray(const std::vector<T>& values, const Send& send)
{
    // An empty array sends nothing and counts as sent.
    return values.empty() || send(values.data(), values.size() * sizeof(T));
}

} // namespace

bool sendMeasurements(const SofaMeasurements& s, const Send& send)
{
    auto header = headerOf(Status::measurements);
    header.measurements = s.measurements;
    header.samples = s.samples;
    header.sampleRate = s.sampleRate;
    // Stands for positions, views and ups together, so the three need equally many entries.
    header.listenerEntries = s.listenerPositions.size() / 3;
    header.delayEntries = s.delays.size() / 2;
    return send(&header, sizeof header) && sendArray(s.sourcePositions, send) &&
           sendArray(s.listenerPositions, send) && sendArray(s.listenerViews, send) &&
           sendArray(s.listenerUps, send) && sendArray(s.delays, send) && sendArray(s.responses, send);
}

bool sendRefusal(const std::string& reason, const Send& send)
{
    // A longer reason would be rejected whole by receiveAnswer.
    const auto text = reason.substr(0, sofaLimits::maximumReasonBytes);
    auto header = headerOf(Status::refused);
    header.reasonBytes = (std::uint32_t)text.size();
    return send(&header, sizeof header) && send(text.data(), text.size());
}

} // namespace zu::monitor::sofaProtocol
