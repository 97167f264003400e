#pragma once

#include <cstdint>

// Offsets of the register data in a read reply (function 0x03): address,
// function, byte count, then the data.
constexpr int kReplyByteCount = 2;
constexpr int kReplyData = 3;

// The byte count of a whole read reply of `length` bytes: the reply carries
// function 0x03 and its length is exactly address + function + count + data +
// CRC. -1 for any other run, so that a short reply is never read from bytes
// left over behind it.
int readReplyDataBytes(const uint8_t *reply, int length);
