/*
 * Names a reply by its function code and, for reads, by its number of data bytes. This works
 * because the four expected sizes differ: 4 for the position, 42 for the configuration, 6 for the
 * check and 2 for the version.
 */
#include "reply_kind.h"

#include "frame.h"
#include "register_map.h"
#include "reply.h"

ReplyKind classifyReply(const uint8_t *reply, int length)
{
    // Must come first, since the function code is read from the reply next.
    if (length < kMinReplyLength)
        return ReplyKind::Ignored;
    constexpr uint8_t kRead = static_cast<uint8_t>(ModbusFunction::ReadHoldingRegisters);
    constexpr uint8_t kWrite = static_cast<uint8_t>(ModbusFunction::WriteMultipleRegisters);
    switch (reply[1]) {
    case kRead: {
        const int bytes = readReplyDataBytes(reply, length);
        // A read of the two preset registers has this size too and would be named Position.
        if (bytes == 2 * Reg::PositionCount)
            return ReplyKind::Position;
        if (bytes == 2 * Reg::ConfigReadCount)
            return ReplyKind::Config;
        if (bytes == 2 * Reg::CheckCount)
            return ReplyKind::Check;
        if (bytes == 2 * Reg::VersionCount)
            return ReplyKind::Version;
        return ReplyKind::Ignored;
    }
    case kWrite:
        return ReplyKind::WriteAck;
    case kRead | kExceptionBit:
        return ReplyKind::Exception;
    default:
        return ReplyKind::Ignored;
    }
}
