#pragma once

// Lets a write to a pipe whose reader has gone fail with EPIPE, to be
// reported as any failed write is, instead of ending the program silently
// by SIGPIPE (status 141).
void ignoreClosedPipe();

// Which of the standard streams (0, 1, 2) were closed when the program
// started (">&-"), as bits 1 << fd. Each is given /dev/null, so that no port
// or file the program opens takes its number and gets its output.
int holdClosedStandardStreams();
