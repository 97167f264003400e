#pragma once

// Bytes as tests write them down.

#include <QByteArray>

#include <initializer_list>

// The bytes listed, in order: wire({0xFF, 0xFB, 0x2C}).
inline QByteArray wire(std::initializer_list<int> list)
{
    QByteArray out;
    for (int b : list)
        out.append(char(b));
    return out;
}

// Every byte value once, 0x00 to 0xFF.
inline QByteArray allByteValues()
{
    QByteArray all;
    for (int v = 0; v < 256; ++v)
        all.append(char(v));
    return all;
}
