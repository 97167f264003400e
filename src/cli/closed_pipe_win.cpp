#include "closed_pipe.h"

// Windows has no SIGPIPE: a write to a closed pipe fails as it is.
void ignoreClosedPipe() {}
