/*
 * Turns what an operator typed into a port number or a selection on the serial control. Both
 * public functions first clean the text through portTextOfTyped, so they read a port number alike.
 */
#include "port_naming.h"

#include "network_address.h"
#include "number_text.h"
#include "serialcomm.h"

namespace {
// Strips spaces only, not tabs; a text of nothing but spaces becomes empty.
QString withoutBlanksAround(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<int> numberOfPortText(const QString &text)
{
    if (text.size() <= 3)
        return std::nullopt;
    const auto n = textToWholeInt32(text.mid(3));
    if (!n || *n < 1 || *n > SerialComm::kMaxPortNumber)
        return std::nullopt;
    return *n;
}

QString portTextOfTyped(const QString &typed)
{
    return withoutDeviceNamespace(withoutBlanksAround(typed));
}
} // namespace

std::optional<int> portNumberOfText(const QString &typed)
{
    return numberOfPortText(portTextOfTyped(typed));
}

void selectPort(SerialComm &comm, const QString &typed)
{
    const QString text = portTextOfTyped(typed);
    // Thrown before the control is touched, which keeps the earlier selection; the exception
    // carries the text as typed, not the cleaned one.
    if (isNetworkAddress(text) && !parseNetworkAddress(text))
        throw SerialException(SerialError::BadAddress, typed);
    if (isNetworkAddress(text) || isDevicePath(text)) {
        comm.setDevicePath(text);
        return;
    }
    const auto n = numberOfPortText(text);
    if (!n)
        throw SerialException(SerialError::BadPortNumber, typed);
    comm.setCommPort(*n);
}
