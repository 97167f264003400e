#pragma once

// CRC-16/MODBUS written out plainly, independent of the project's routine,
// for tests that check bytes the project's own code produced.

#include <QByteArray>

#include <cstdint>

inline uint16_t referenceCrc16(const QByteArray &bytes, qsizetype n)
{
    uint16_t crc = 0xFFFF;
    for (qsizetype i = 0; i < n; ++i) {
        crc ^= uint8_t(bytes[i]);
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

// True when the last two bytes of `frame` are the CRC of the ones before,
// low byte first.
inline bool referenceCrcValid(const QByteArray &frame)
{
    if (frame.size() < 2)
        return false;
    const uint16_t crc = referenceCrc16(frame, frame.size() - 2);
    return uint8_t(frame[frame.size() - 2]) == (crc & 0xFF) &&
           uint8_t(frame[frame.size() - 1]) == (crc >> 8);
}
