#include "zu/testing/PrivateDisplay.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace zu::testing
{

PrivateDisplay::PrivateDisplay()
{
    int fds[2];
    if (pipe(fds) != 0)
        return;

    server = fork();
    if (server == 0)
    {
        close(fds[0]);
        // Xvfb writes the number of the display it chose to this descriptor
        // once it accepts clients, so no two servers race for a number.
        const auto fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
               (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);

    std::string number;
    char c = 0;
    while (server > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);

    if (number.empty())
    {
        if (server > 0)
            waitpid(server, nullptr, 0);
        server = -1;
        return;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
}

PrivateDisplay::~PrivateDisplay()
{
    if (server <= 0)
        return;
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
}

} // namespace zu::testing
