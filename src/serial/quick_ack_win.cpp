#include "quick_ack.h"

// Windows keeps its delayed ACK per connection, settable only system-wide.
void acknowledgeAtOnce(qintptr descriptor)
{
    Q_UNUSED(descriptor);
}
