/*
 * Recognises the text of a network serial line, takes it apart and writes host and port together
 * again for messages. parseNetworkAddress works through scheme, host and port in that order and
 * returns nothing at the first that fails, so a caller never gets a half-filled address. lineName
 * relies on that to tell network lines from other ports.
 */
#include "network_address.h"

#include <QLatin1StringView>

#include <algorithm>

namespace {
constexpr QLatin1StringView kRawScheme("tcp://");
constexpr QLatin1StringView kRfc2217Scheme("rfc2217://");

bool hostCharacterOk(QChar c)
{
    // Names, IPv4 and (bracketed) IPv6 addresses; never blanks, slashes or
    // control characters, which no host has.
    return c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') ||
           c == QLatin1Char('_') || c == QLatin1Char(':') || c == QLatin1Char('%');
}
} // namespace

QString NetworkAddress::hostAndPort() const
{
    // The host is stored without brackets, so a colon in it marks IPv6. Without them, ::1 and port
    // 4002 would read as ::1:4002.
    const QString h = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1:%2").arg(h).arg(port);
}

bool isNetworkAddress(const QString &text)
{
    return text.startsWith(kRawScheme, Qt::CaseInsensitive) ||
           text.startsWith(kRfc2217Scheme, Qt::CaseInsensitive);
}

std::optional<NetworkAddress> parseNetworkAddress(const QString &text)
{
    NetworkAddress a;
    QString rest;
    if (text.startsWith(kRawScheme, Qt::CaseInsensitive)) {
        a.kind = NetworkAddress::Kind::Raw;
        rest = text.mid(kRawScheme.size());
    } else if (text.startsWith(kRfc2217Scheme, Qt::CaseInsensitive)) {
        a.kind = NetworkAddress::Kind::Rfc2217;
        rest = text.mid(kRfc2217Scheme.size());
    } else {
        return std::nullopt;
    }
    QString portText;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        // mid past the end gives an empty string, so a text that stops at the bracket is refused
        // here too.
        if (close < 0 || rest.mid(close + 1, 1) != QLatin1String(":"))
            return std::nullopt;
        // In [::1]:4002 the bracket closes at 4: the host is the 3 characters from 1, the port
        // text starts at 6.
        a.host = rest.mid(1, close - 1);
        portText = rest.mid(close + 2);
    } else {
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            return std::nullopt;
        a.host = rest.left(colon);
        portText = rest.mid(colon + 1);
        // An IPv6 address needs its brackets, or its last group would be the port.
        if (a.host.contains(QLatin1Char(':')))
            return std::nullopt;
    }
    if (a.host.isEmpty() || !std::all_of(a.host.begin(), a.host.end(), hostCharacterOk))
        return std::nullopt;
    // toInt alone would also take a sign or blanks. Five digits cannot overflow an int; 99999 gets
    // this far and fails the range check.
    if (portText.isEmpty() || portText.size() > 5 ||
        !std::all_of(portText.begin(), portText.end(),
                     [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return std::nullopt;
    const int port = portText.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    a.port = quint16(port);
    return a;
}

QString lineName(const QString &port)
{
    // A network text that does not parse comes back unchanged, just as a device name does.
    const auto address = parseNetworkAddress(port);
    return address ? address->hostAndPort() : port;
}
