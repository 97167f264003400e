#pragma once

// Lets a write to a pipe whose reader has gone fail with EPIPE, to be
// reported as any failed write is, instead of ending the program silently
// by SIGPIPE (status 141).
void ignoreClosedPipe();
