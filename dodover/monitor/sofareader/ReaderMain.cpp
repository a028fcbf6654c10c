// ZuSofaReader: reads one SOFA file for ZuMonitor, out of the host's
// process. The monitor starts it with one socket as standard input and
// output, limits its memory and time, sends the file and reads back the
// checked arrays or the reason of a refusal (SofaReaderProtocol.h). A file
// that makes the netCDF or HDF5 library crash or hang ends only this
// program.

#include "monitor/sofa/SofaLimits.h"
#include "monitor/sofa/SofaReaderProtocol.h"
#include "monitor/sofareader/SofaNetcdfReader.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>
#include <variant>

namespace
{

using namespace zu::monitor;

// Moves `bytes` with `step` (a blocking read or write that returns what it
// moved), going on after interruptions; false when the other side is gone.
template <typename Step>
bool transfer(std::size_t bytes, Step&& step)
{
    while (bytes > 0)
    {
        const auto moved = step(bytes);
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved <= 0)
            return false;
        bytes -= (std::size_t)moved;
    }
    return true;
}

bool receive(void* data, std::size_t bytes)
{
    auto* p = static_cast<char*>(data);
    return transfer(bytes,
                    [&](std::size_t left)
                    {
                        const auto got = ::read(STDIN_FILENO, p, left);
                        p += got > 0 ? got : 0;
                        return got;
                    });
}

bool send(const void* data, std::size_t bytes)
{
    const auto* p = static_cast<const char*>(data);
    return transfer(bytes,
                    [&](std::size_t left)
                    {
                        const auto sent = ::write(STDOUT_FILENO, p, left);
                        p += sent > 0 ? sent : 0;
                        return sent;
                    });
}

int answer(const std::variant<SofaMeasurements, std::string>& result)
{
    if (const auto* reason = std::get_if<std::string>(&result))
        return sofaProtocol::sendRefusal(*reason, send) ? 0 : 1;
    return sofaProtocol::sendMeasurements(std::get<SofaMeasurements>(result), send) ? 0 : 1;
}

} // namespace

int main()
{
    sofaProtocol::RequestHeader request{};
    if (!receive(&request, sizeof request) ||
        std::memcmp(request.magic, sofaProtocol::requestMagic, sizeof request.magic) != 0)
        return 2;
    if (request.fileBytes == 0 || request.fileBytes > sofaLimits::maximumFileBytes)
        return answer(std::string("The file is empty or too large to be a SOFA file of head-related impulse "
                                  "responses."));

    char* bytes = new (std::nothrow) char[request.fileBytes];
    if (bytes == nullptr)
        return answer(std::string("The file could not be read safely: it needs more memory than allowed."));
    if (!receive(bytes, request.fileBytes))
        return 2;
    const int status = answer(readSofaFromMemory(bytes, request.fileBytes));
    delete[] bytes;
    return status;
}
