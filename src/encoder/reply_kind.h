#pragma once

#include <cstdint>

// The kinds of reply the window tells apart: by function code and, for a
// read, by the byte count, which names the request it answers.
enum class ReplyKind {
    Position,  // 0x03, the two position registers
    Config,    // 0x03, the configuration registers the window reads
    Check,     // 0x03, the three pass/fail registers
    Version,   // 0x03, the version register
    WriteAck,  // 0x10
    Exception, // 0x83, the exception reply to a read
    Ignored,   // anything else
};

// Classifies a CRC-checked reply of `length` bytes. A read reply counts only
// when it is whole (readReplyDataBytes), so a short reply never gets decoded
// from bytes left over in the receive buffer. Neither the address nor the
// last request is examined: the byte count names the read, late or not.
ReplyKind classifyReply(const uint8_t *reply, int length);
