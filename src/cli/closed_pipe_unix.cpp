#include "closed_pipe.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

void ignoreClosedPipe()
{
    std::signal(SIGPIPE, SIG_IGN);
}

int holdClosedStandardStreams()
{
    int closed = 0;
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0)
            closed |= 1 << fd;
    // Opened in order, each takes the lowest free number: the closed ones.
    for (int fd = 0; fd <= 2; ++fd)
        if (closed & (1 << fd))
            (void)::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    return closed;
}
