#pragma once

#include <cstdint>

// The kinds of reply the master tells apart: by function code and, for a
// read, by the byte count, which names the request it answers.
enum class ReplyKind {
    Position,  // 0x03, 4 data bytes: registers 0x15-0x16
    Config,    // 0x03, 42 data bytes: registers 0x00-0x14
    Check,     // 0x03, 6 data bytes: registers 0x17-0x19
    Version,   // 0x03, 2 data bytes: register 0x1B
    WriteAck,  // 0x10
    Exception, // 0x83, the exception reply to a read
    Ignored,   // anything else
};

// Classifies a CRC-checked reply of `length` bytes. A read reply counts only
// when its length is exactly address + function + count + data + CRC, so a
// short reply never gets decoded from bytes left over in the receive buffer.
ReplyKind classifyReply(const uint8_t *reply, int length);

// Offsets of the register data in a read reply.
constexpr int kReplyByteCount = 2;
constexpr int kReplyData = 3;
