#pragma once

#include <QString>

#include <optional>

// A serial line on the network, at a device server: "tcp://HOST:PORT" for
// raw bytes, "rfc2217://HOST:PORT" for Telnet with COM port control.
struct NetworkAddress {
    enum class Kind { Raw, Rfc2217 };
    Kind kind = Kind::Raw;
    QString host; // a name or an address; an IPv6 address without its brackets
    quint16 port = 0;

    // "HOST:PORT", IPv6 addresses in brackets, for messages.
    QString hostAndPort() const;
};

// True when the text starts with "tcp://" or "rfc2217://" (in any case): it
// then names a network line, whether or not the rest is a valid address.
bool isNetworkAddress(const QString &text);

// The address a network line text names. Nothing unless the host is
// non-empty (IPv6 in brackets) and the port a number from 1 to 65535, with
// nothing after it.
std::optional<NetworkAddress> parseNetworkAddress(const QString &text);

// The line a port reaches, for a message that it was lost: the device
// ("/dev/ttyUSB0"), or the device server's host and port ("127.0.0.1:4002").
QString lineName(const QString &port);
