/*
 * Tunes a connected TCP socket through setsockopt() and reads its unacknowledged byte count from
 * the kernel. TCP-level options are compiled in only where the headers define their names.
 */
#include "socket_line.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#if defined(__linux__)
#include <linux/sockios.h>
#endif

namespace {
// The result is dropped on purpose: a refused option keeps its default and the next is still
// tried.
void set(int fd, int level, int name, int value)
{
    ::setsockopt(fd, level, name, &value, sizeof value);
}
} // namespace

void keepLineAlive(qintptr socket)
{
    // With every option taken, a silent idle line is given up after about 10 + 3 * 5 = 25 s, in
    // step with the 25000 ms limit.
    const int fd = int(socket);
    set(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
#if defined(TCP_KEEPIDLE)
    set(fd, IPPROTO_TCP, TCP_KEEPIDLE, kKeepAliveIdleS);
#elif defined(TCP_KEEPALIVE)
    set(fd, IPPROTO_TCP, TCP_KEEPALIVE, kKeepAliveIdleS);
#endif
#if defined(TCP_KEEPINTVL)
    set(fd, IPPROTO_TCP, TCP_KEEPINTVL, kKeepAliveIntervalS);
#endif
#if defined(TCP_KEEPCNT)
    set(fd, IPPROTO_TCP, TCP_KEEPCNT, kKeepAliveProbes);
#endif
#if defined(TCP_USER_TIMEOUT)
    set(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, kUnacknowledgedLimitMs);
#endif
}

void acknowledgeAtOnce(qintptr socket)
{
#if defined(TCP_QUICKACK)
    // The kernel drops back to delayed ACKs on its own: set again after each read.
    set(int(socket), IPPROTO_TCP, TCP_QUICKACK, 1);
#else
    (void)socket;
#endif
}

int unacknowledgedBytes(qintptr socket)
{
#if defined(SIOCOUTQ)
    int queued = 0;
    // A failed call ends as 0, which outBufferCount() can add without harm.
    if (::ioctl(int(socket), SIOCOUTQ, &queued) == 0 && queued > 0)
        return queued;
#else
    (void)socket;
#endif
    return 0;
}
