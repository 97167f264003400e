#include "reply.h"

#include "frame.h"

// Neither the address nor the last request is examined: the byte count names the read, late or not.
ReplyKind classifyReply(const uint8_t *reply, int length)
{
    if (length < kMinReplyLength)
        return ReplyKind::Ignored;
    switch (reply[1]) {
    case 0x03: {
        const int count = reply[kReplyByteCount];
        if (length != count + 5)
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
    case 0x10:
        return ReplyKind::WriteAck;
    case 0x83:
        return ReplyKind::Exception;
    default:
        return ReplyKind::Ignored;
    }
}
