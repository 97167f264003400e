/*
 * Seals and checks frames with a CRC stored low byte first, while numbers are written most
 * significant byte first. A frame's fields must be in place before it is sealed, since the CRC
 * covers them.
 */
#include "frame.h"

#include "module1.h"

#include <limits>

// The buffer needs room for n + 2 bytes.
void sealFrame(uint8_t *frame, int n)
{
    const int32_t crc = Module1::Crc16(frame, static_cast<int16_t>(n));
    frame[n] = static_cast<uint8_t>(crc % 256);
    frame[n + 1] = static_cast<uint8_t>(crc / 256);
}

bool crcMatches(const uint8_t *frame, int length)
{
    if (length < 2)
        return false;
    const int32_t crc = Module1::Crc16(frame, static_cast<int16_t>(length - 2));
    return crc == frame[length - 1] * 256 + frame[length - 2];
}

bool readU31(const uint8_t *p, int32_t &value)
{
    // Checked arithmetic: a first byte of 0x80 or more overflows, it never wraps.
    int32_t v = p[0];
    for (int i = 1; i < 4; ++i) {
        // For 80 00 00 00, v is 8388608 before the last byte, above the limit of 8388607: the read
        // fails and value stays untouched.
        if (v > (std::numeric_limits<int32_t>::max() - p[i]) / 256)
            return false;
        v = v * 256 + p[i];
    }
    value = v;
    return true;
}

void writeU16(uint8_t *p, int value)
{
    p[0] = static_cast<uint8_t>((value >> 8) & 0xFF);
    p[1] = static_cast<uint8_t>(value & 0xFF);
}

void writeU32(uint8_t *p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value >> 24);
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
}
