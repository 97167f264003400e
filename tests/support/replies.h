#pragma once

// Builders for the bytes an encoder sends back, sealed with a valid CRC.

#include "frame.h"

#include <QByteArray>

#include <initializer_list>

namespace replies {

inline QByteArray seal(QByteArray body)
{
    body.resize(body.size() + 2);
    sealFrame(reinterpret_cast<uint8_t *>(body.data()), static_cast<int>(body.size() - 2));
    return body;
}

// A function 0x03 reply carrying `data` (its byte count is data.size()).
inline QByteArray read(const QByteArray &data, uint8_t address = 0)
{
    QByteArray body;
    body.append(char(address)).append(char(0x03)).append(char(data.size())).append(data);
    return seal(body);
}

inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

inline QByteArray position(uint32_t value)
{
    return read(bytes({int(value >> 24), int((value >> 16) & 0xFF), int((value >> 8) & 0xFF),
                       int(value & 0xFF)}));
}

inline QByteArray check(std::initializer_list<int> six)
{
    return read(bytes(six));
}

inline QByteArray version(int value)
{
    return read(bytes({value >> 8, value & 0xFF}));
}

// 42 data bytes, registers 0x00-0x14 high byte first.
inline QByteArray config(const QByteArray &registers42)
{
    return read(registers42);
}

// 21 configuration registers that every control can show: address 1,
// "115200", the first protocol entry, 3600 per turn, a cycle value of 4096.
inline QByteArray configRegisters()
{
    QByteArray regs(42, '\0');
    const auto put = [&regs](int reg, int value) {
        regs[2 * reg] = char(value >> 8);
        regs[2 * reg + 1] = char(value & 0xFF);
    };
    put(0x00, 1);    // address
    put(0x01, 5);    // baud-rate entry
    put(0x03, 3);    // protocol code shown as the first entry
    put(0x07, 3600); // resolution per turn
    put(0x0C, 4096); // low word of the cycle value
    return regs;
}

inline QByteArray writeAck(int start, int count)
{
    return seal(bytes({0x00, 0x10, start >> 8, start & 0xFF, count >> 8, count & 0xFF}));
}

inline QByteArray exception(int function = 0x83, int code = 0x02)
{
    return seal(bytes({0x00, function, code}));
}

} // namespace replies
