#pragma once

#include <QString>

#include <optional>

struct LineSettings {
    int baudRate = 9600;
    char parity = 'n'; // n, e, o, m or s
    int dataBits = 8;
    int stopBits = 1; // 1 or 2; "1.5" is stored as 3
    bool operator==(const LineSettings &o) const
    {
        return baudRate == o.baudRate && parity == o.parity && dataBits == o.dataBits &&
               stopBits == o.stopBits;
    }
};

// Parses a settings text of four comma-separated fields: baud rate, parity
// letter, data bits, stop bits ("115200,n,8,1"). Returns nothing when any
// field is missing or not one of the accepted values.
std::optional<LineSettings> parseLineSettings(const QString &text);
