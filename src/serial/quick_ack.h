#pragma once

#include <QtGlobal>

// Asks the system to acknowledge what arrives on the TCP socket `descriptor`
// at once rather than with a delayed ACK. A device server that sends the
// answer to the Telnet purge of a request, then the reply, holds the reply
// back (Nagle's algorithm) until that answer is acknowledged; delayed, that
// costs some 40 ms each request. Nothing where the system has no such switch.
void acknowledgeAtOnce(qintptr descriptor);
