#include "socket_line.h"

#include <winsock2.h>

#include <mstcpip.h>

void keepLineAlive(qintptr socket)
{
    const SOCKET s = SOCKET(socket);
    BOOL on = TRUE;
    ::setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char *>(&on), sizeof on);
    // The system sends its own number of probes (10 since Windows Vista).
    tcp_keepalive values{};
    values.onoff = 1;
    values.keepalivetime = ULONG(kKeepAliveIdleS) * 1000;
    values.keepaliveinterval = ULONG(kKeepAliveIntervalS) * 1000;
    DWORD returned = 0;
    ::WSAIoctl(s, SIO_KEEPALIVE_VALS, &values, sizeof values, nullptr, 0, &returned, nullptr,
               nullptr);
}

int unacknowledgedBytes(qintptr)
{
    // Winsock does not tell; Qt's own queue is all that counts there.
    return 0;
}

// Windows sets its delayed ACK for the whole system only.
void acknowledgeAtOnce(qintptr) {}
