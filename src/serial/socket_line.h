#pragma once

#include <QtGlobal>

// What a network line needs of its TCP socket beyond what Qt offers, per
// platform (socket_line_unix.cpp, socket_line_win.cpp).

// How soon a line that died without a word (no FIN, no reset: a device
// server switched off, a VPN gone) is given up: idle probes start after
// kKeepAliveIdleS, come every kKeepAliveIntervalS and kKeepAliveProbes may go
// unanswered; data left unacknowledged for kUnacknowledgedLimitMs ends the
// connection too.
constexpr int kKeepAliveIdleS = 10;
constexpr int kKeepAliveIntervalS = 5;
constexpr int kKeepAliveProbes = 3;
constexpr int kUnacknowledgedLimitMs = 25000;

// Turns those on for the connected socket; what the system refuses stays at
// its default.
void keepLineAlive(qintptr socket);

// Bytes written to the socket that the peer has not acknowledged yet, sent
// or not; 0 where the system cannot tell.
int unacknowledgedBytes(qintptr socket);

// Asks the system to acknowledge what arrives on `socket` at once rather
// than with a delayed ACK. A device server that sends the answer to the
// Telnet purges of a request, then the reply, holds the reply back (Nagle's
// algorithm) until that answer is acknowledged; delayed, that costs some
// 40 ms each request. Nothing where the system has no such switch.
void acknowledgeAtOnce(qintptr socket);
