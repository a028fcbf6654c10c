/*
 * Sends the process's stdout and stderr into one temporary file at descriptor level, which also
 * catches output from C libraries, until finish() restores them and returns the text.
 */
#include "monitor/tests/SofaTestSupport.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace zu::monitor::testing
{

CapturedStandardStreams::CapturedStandardStreams()
{
    // Text buffered earlier would otherwise be written into the capture.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    file = std::tmpfile();
    for (int stream = 1; stream <= 2; ++stream)
    {
        saved[stream - 1] = dup(stream);
        dup2(fileno(file), stream);
    }
}

CapturedStandardStreams::~CapturedStandardStreams()
{
    finish();
}

std::string CapturedStandardStreams::finish()
{
    // Makes a second call harmless, such as the destructor's after an explicit finish().
    if (file == nullptr)
        return {};
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    for (int stream = 1; stream <= 2; ++stream)
    {
        dup2(saved[stream - 1], stream);
        close(saved[stream - 1]);
    }
    std::string text;
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text += char(c);
    std::fclose(file);
    file = nullptr;
    return text;
}

} // namespace zu::monitor::testing
