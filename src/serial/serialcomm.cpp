/*
 * Keeps what a serial control needs whatever carries its bytes: the chosen port, the line
 * settings, the last event and the reason of the last loss. Derived classes report through raise()
 * and lose(), which either emit onComm() or queue the event while a caller holds events. The port
 * choice can change only while portOpen(), supplied by the derived class, is false.
 */
#include "serialcomm.h"

#include "port_naming.h"

#include <algorithm>
#include <utility>

SerialComm::SerialComm(QObject *parent)
    : QObject(parent), m_settingsText(QStringLiteral("9600,n,8,1"))
{
}

void SerialComm::setCommPort(int n)
{
    requireClosed();
    if (n < 1 || n > kMaxPortNumber)
        throw SerialException(SerialError::BadPortNumber, QString::number(n));
    m_portNumber = n;
    // A stored path wins over the number in device(), so it has to go for the number to take
    // effect.
    m_devicePath.clear();
}

void SerialComm::setDevicePath(const QString &path)
{
    requireClosed();
    // The system cuts a path at its first NUL, so such a text would open
    // another device than the one it names; no device name has control
    // characters at all.
    const bool control = std::any_of(path.begin(), path.end(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7F;
    });
    // An empty path is refused because device() reads it as "use the port number".
    if (path.isEmpty() || control)
        throw SerialException(SerialError::BadPortNumber, path);
    m_devicePath = path;
}

QString SerialComm::device() const
{
    return m_devicePath.isEmpty() ? deviceForPort(m_portNumber) : m_devicePath;
}

void SerialComm::setSettings(const QString &text)
{
    // Parsed before anything is stored, so a bad text leaves the old settings and their text in
    // step.
    const auto parsed = parseLineSettings(text);
    if (!parsed)
        throw SerialException(SerialError::BadSettings, text);
    m_settings = *parsed;
    m_settingsText = text;
}

QStringList SerialComm::adapterDevices() const
{
    return usbSerialDevices();
}

QString SerialComm::deviceForPort(int n) const
{
    return portDeviceName(n);
}

void SerialComm::raise(CommEvent event)
{
    // A held event leaves commEvent() unchanged; the caller learns of it from holds() or
    // releaseEvents().
    if (m_holding) {
        m_held.append(event);
        return;
    }
    // Set before the signal, which has no argument: handlers read commEvent().
    m_commEvent = event;
    emit onComm();
}

void SerialComm::holdEvents()
{
    m_holding = true;
    m_held.clear();
}

QList<CommEvent> SerialComm::releaseEvents()
{
    m_holding = false;
    return std::exchange(m_held, {});
}

void SerialComm::lose(SerialError why, const QString &detail)
{
    // Stored first, so a handler of DeviceLost already finds the reason; while events are held,
    // lostError() changes ahead of the event.
    m_lostError = why;
    m_lostDetail = detail;
    raise(CommEvent::DeviceLost);
}

void SerialComm::requireClosed() const
{
    if (portOpen())
        throw SerialException(SerialError::AlreadyOpen);
}

void SerialComm::requireZero(int count)
{
    if (count != 0)
        throw SerialException(SerialError::Unknown, QStringLiteral("buffer count must be 0"));
}
