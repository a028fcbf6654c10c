// Stands in for ZuSofaReader in the tests, misbehaving as its name says:
// crash, spin, sleep, hog (memory until it runs out), garbage (an answer of
// noise), huge (a well-formed header declaring arrays beyond every limit),
// mute (closes the socket and sleeps).

#include "monitor/sofa/SofaReaderProtocol.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

int main(int, char** argv)
{
    std::string name = argv[0];
    name = name.substr(name.find_last_of('/') + 1);
    const auto is = [&](const char* word) { return name.find(word) != std::string::npos; };

    // Takes the request first, as the real reader does.
    char buffer[65536];
    zu::monitor::sofaProtocol::RequestHeader request{};
    if (::read(0, &request, sizeof request) != (ssize_t)sizeof request)
        return 2;
    for (std::uint64_t left = request.fileBytes; left > 0;)
    {
        const auto got = ::read(0, buffer, std::min<std::uint64_t>(left, sizeof buffer));
        if (got <= 0)
            return 2;
        left -= (std::uint64_t)got;
    }

    if (is("crash"))
    {
        volatile int* nowhere = nullptr;
        return *nowhere;
    }
    if (is("spin"))
        for (volatile std::uint64_t i = 0;; ++i)
        {
        }
    if (is("sleep"))
        for (;;)
            ::pause();
    if (is("hog"))
    {
        std::vector<std::vector<char>> kept;
        for (;;)
            kept.emplace_back(std::size_t(16) << 20, 'x');
    }
    if (is("garbage"))
    {
        for (int i = 0; i < 1000; ++i)
            buffer[i] = (char)(i * 37);
        return ::write(1, buffer, 1000) == 1000 ? 0 : 1;
    }
    if (is("huge"))
    {
        zu::monitor::sofaProtocol::AnswerHeader header{};
        std::memcpy(header.magic, zu::monitor::sofaProtocol::answerMagic, sizeof header.magic);
        header.status = zu::monitor::sofaProtocol::Status::measurements;
        header.measurements = std::uint64_t(1) << 40;
        header.samples = std::uint64_t(1) << 40;
        header.sampleRate = 48000.0;
        header.listenerEntries = 1;
        header.delayEntries = 1;
        (void)!::write(1, &header, sizeof header);
        for (;;)
            ::pause();
    }
    if (is("mute"))
    {
        ::close(0);
        ::close(1);
        for (;;)
            ::pause();
    }
    return 3;
}
