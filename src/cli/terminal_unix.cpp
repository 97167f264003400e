#include "terminal.h"

#include <poll.h>
#include <unistd.h>

bool standardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

bool standardInputIsTerminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

bool lineTypedAtTerminal()
{
    bool typed = false;
    pollfd in{STDIN_FILENO, POLLIN, 0};
    // The terminal hands on a whole line (it is in its line mode): take all that waits.
    while (::poll(&in, 1, 0) > 0 && (in.revents & POLLIN)) {
        char line[256];
        if (::read(STDIN_FILENO, line, sizeof line) <= 0)
            break;
        typed = true;
    }
    return typed;
}
