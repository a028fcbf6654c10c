#pragma once

#include <sys/types.h>

namespace zu::testing
{

/** A virtual X display of the process's own (Xvfb), made the DISPLAY while
    it lives. Tests that move the pointer and type keys run on one, so that
    other test programs' windows on a shared display can neither take the
    keyboard focus from them nor move their pointer. Without Xvfb the
    process keeps the display it was given. Make it before the framework
    opens a display. */
class PrivateDisplay
{
public:
    PrivateDisplay();
    ~PrivateDisplay();

    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

private:
    pid_t server = -1;
};

} // namespace zu::testing
