#include "quick_ack.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

void acknowledgeAtOnce(qintptr descriptor)
{
#ifdef TCP_QUICKACK
    // The kernel drops back to delayed ACKs on its own: set again after each read.
    const int on = 1;
    ::setsockopt(int(descriptor), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#else
    Q_UNUSED(descriptor);
#endif
}
