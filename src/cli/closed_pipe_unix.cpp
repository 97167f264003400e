/*
 * Makes the whole process ignore SIGPIPE on Unix systems.
 */
#include "closed_pipe.h"

#include <csignal>

void ignoreClosedPipe()
{
    std::signal(SIGPIPE, SIG_IGN);
}
