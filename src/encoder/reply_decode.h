#pragma once

#include "reply_kind.h"

#include <QString>

#include <cstdint>
#include <optional>

// Decoding of the three small read replies. Each takes a whole reply that
// classifyReply has named, address byte first.

// The current position (registers 0x15-0x16), or nothing when its top bit is
// set: the tool handles 0..2147483647 only.
std::optional<int32_t> decodePosition(const uint8_t *reply);

// The pass/fail registers (0x17-0x19): pass when any of their six bytes is set.
bool decodeCheck(const uint8_t *reply);
QString checkText(bool pass);

// The version register (0x1B), 0..65535.
int decodeVersion(const uint8_t *reply);
// "Ver" and the version with at least four digits: 22 gives "Ver0022".
QString versionText(int version);

// Shown when the encoder refuses a read: nothing is decoded then.
QString checkUnknownText();
QString versionRefusedText();

// A validated reply as the window's reply transition takes it: its kind and
// what was decoded from it.
struct DecodedReply {
    ReplyKind kind = ReplyKind::Ignored;
    // A value could not be decoded (a 32-bit value with its top bit set, a list
    // index past its list), or the reply could not be followed up.
    bool failed = false;
    QString text; // what a position, check or version reply shows
};

// A CRC-checked reply of `length` bytes, classified and decoded for
// replyTransition. A configuration reply is shown control by control by its
// caller, which marks it failed when a step fails.
DecodedReply decodeReply(const uint8_t *reply, int length);
