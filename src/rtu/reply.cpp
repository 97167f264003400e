#include "reply.h"

#include "frame.h"

// Neither the address nor the last request is examined: the byte count names the read, late or not.
ReplyKind classifyReply(const uint8_t *reply, int length)
{
    if (length < kMinReplyLength)
        return ReplyKind::Ignored;
    constexpr uint8_t kRead = static_cast<uint8_t>(ModbusFunction::ReadHoldingRegisters);
    constexpr uint8_t kWrite = static_cast<uint8_t>(ModbusFunction::WriteMultipleRegisters);
    switch (reply[1]) {
    case kRead: {
        const int count = reply[kReplyByteCount];
        if (length != kReplyData + count + 2)
            return ReplyKind::Ignored;
        switch (count) {
        case 4:
            return ReplyKind::Position;
        case 42:
            return ReplyKind::Config;
        case 6:
            return ReplyKind::Check;
        case 2:
            return ReplyKind::Version;
        default:
            return ReplyKind::Ignored;
        }
    }
    case kWrite:
        return ReplyKind::WriteAck;
    case kRead | kExceptionBit:
        return ReplyKind::Exception;
    default:
        return ReplyKind::Ignored;
    }
}
