#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

// Frame helpers shared by the master and the virtual encoder. In every RTU
// frame the CRC covers all bytes before it and goes low byte first.

// The two functions of the MODBUS application protocol the tool uses.
enum class ModbusFunction : uint8_t {
    ReadHoldingRegisters = 0x03,
    WriteMultipleRegisters = 0x10,
};

// A slave answers a request it cannot carry out with the function code plus this bit.
constexpr uint8_t kExceptionBit = 0x80;

// MODBUS CRC-16 of data[0..n-1]: initial value 0xFFFF, reflected polynomial
// 0xA001, no final XOR. Returns high byte * 256 + low byte (0..65535).
int32_t crc16(const uint8_t *data, int n);

// Writes the CRC of frame[0..n-1] into frame[n] (low) and frame[n+1] (high).
void sealFrame(uint8_t *frame, int n);

// True when the last two of the `length` bytes are the CRC of the ones before.
bool crcMatches(const uint8_t *frame, int length);

// A Write Multiple Registers request (function 0x10): address, function,
// first register (2 bytes), register count (2), byte count, then the data and
// the CRC.
constexpr int kWriteRequestData = 7;

// Length of a write request carrying `dataBytes` bytes, CRC included.
constexpr std::size_t writeRequestLength(std::size_t dataBytes)
{
    return kWriteRequestData + dataBytes + 2;
}

// Puts the encoded register data into a write request and seals it; the header
// bytes before the data stay as they are.
template <std::size_t N, std::size_t D>
void fillWriteRequest(std::array<uint8_t, N> &frame, const std::array<uint8_t, D> &data)
{
    static_assert(N == writeRequestLength(D), "the data fills the frame up to its CRC");
    std::copy(data.begin(), data.end(), frame.begin() + kWriteRequestData);
    sealFrame(frame.data(), static_cast<int>(kWriteRequestData + D));
}

// Smallest run that can be a reply: an exception reply is 5 bytes.
constexpr int kMinReplyLength = 5;

// Big-endian register values.
constexpr int readU16(const uint8_t *p)
{
    return p[0] * 256 + p[1];
}

// A 32-bit value in two registers, high register first. The tool handles
// 0..2147483647 only: returns false (a decoding failure) when the top bit is set.
bool readU31(const uint8_t *p, int32_t &value);

void writeU16(uint8_t *p, int value);
void writeU32(uint8_t *p, uint32_t value);
