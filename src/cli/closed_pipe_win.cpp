#include "closed_pipe.h"

// Windows has no SIGPIPE: a write to a closed pipe fails as it is.
void ignoreClosedPipe() {}

// A closed standard handle is not taken by a port or file opened later.
int holdClosedStandardStreams()
{
    return 0;
}
