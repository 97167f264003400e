/*
 * Checks a read reply's function code and exact length: a byte count of 4 needs 9 bytes.
 */
#include "reply.h"

#include "frame.h"

int readReplyDataBytes(const uint8_t *reply, int length)
{
    if (length < kMinReplyLength ||
        reply[1] != static_cast<uint8_t>(ModbusFunction::ReadHoldingRegisters))
        return -1;
    const int count = reply[kReplyByteCount];
    return length == kReplyData + count + 2 ? count : -1;
}
