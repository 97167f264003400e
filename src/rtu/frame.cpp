#include "frame.h"

#include <limits>

int32_t crc16(const uint8_t *data, int n)
{
    // Kept as two bytes, as the register is described: shifting hi:lo right by
    // one moves the low bit of hi into the top of lo.
    unsigned hi = 0xFF;
    unsigned lo = 0xFF;
    for (int i = 0; i < n; ++i) {
        lo ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            const unsigned carryHi = hi & 1u;
            hi >>= 1;
            const unsigned carryLo = lo & 1u;
            lo >>= 1;
            if (carryHi)
                lo += 0x80;
            if (carryLo) {
                hi ^= 0xA0;
                lo ^= 0x01;
            }
        }
    }
    return static_cast<int32_t>(hi * 256 + lo);
}

void sealFrame(uint8_t *frame, int n)
{
    const int32_t crc = crc16(frame, n);
    frame[n] = static_cast<uint8_t>(crc % 256);
    frame[n + 1] = static_cast<uint8_t>(crc / 256);
}

bool crcMatches(const uint8_t *frame, int length)
{
    if (length < 2)
        return false;
    const int32_t crc = crc16(frame, length - 2);
    return crc == frame[length - 1] * 256 + frame[length - 2];
}

bool readU31(const uint8_t *p, int32_t &value)
{
    // Checked arithmetic: a first byte of 0x80 or more overflows, it never wraps.
    int32_t v = p[0];
    for (int i = 1; i < 4; ++i) {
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
