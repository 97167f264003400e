#pragma once

// The byte script both fuzz targets read, shared with the seed
// generator so the seeds stay in step with the fuzzers.
//
// byte 0: initial PollState (bit 7 set: the byte itself, so values the
//         scheduler does not know occur too; else the byte mod 10)
// byte 1: bit 0 LoadOnConnect, bit 1 open COM1 first, bit 2 message boxes
//         stay up: each reads n, then runs n mod 8 ops before it goes
// then ops, each one byte (mod kOpCount) with its arguments after it.

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>

enum FuzzOp : uint8_t {
    OpReceive = 0,       // n, then n raw bytes as one receive event
    OpTimer1 = 1,        // end of a run
    OpTimer2 = 2,        // scheduler tick
    OpCommand2 = 3,      // read parameters
    OpCommand3 = 4,      // save
    OpCommand4 = 5,      // preset
    OpCommand1 = 6,      // open / close
    OpReceiveSealed = 7, // n, then n bytes received with their CRC appended
    OpTimer3 = 8,        // connect-load timeout
    OpLoseDevice = 9,    // the adapter goes away
    OpEditText = 10,     // field (mod 9: Text1..Text9), n, then n bytes of UTF-8
    kOpCount = 11,
};

// Reads a script byte by byte; past its end every byte reads as 0 and every
// take() is empty.
class Script {
public:
    Script(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool atEnd() const { return m_pos >= m_size; }
    uint8_t next() { return atEnd() ? 0 : m_data[m_pos++]; }
    QByteArray take(size_t n)
    {
        n = std::min(n, m_size - std::min(m_pos, m_size));
        QByteArray out(reinterpret_cast<const char *>(m_data + m_pos), static_cast<qsizetype>(n));
        m_pos += n;
        return out;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};
