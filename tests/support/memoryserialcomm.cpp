/*
 * Keeps the port's state in memory: opening checks the device name against the sets, output is
 * recorded as sent, and arriving bytes wait in one buffer until read.
 */
#include "memoryserialcomm.h"

#include "port_naming.h"

MemorySerialComm::MemorySerialComm(QObject *parent) : SerialComm(parent) {}

QString MemorySerialComm::deviceForPort(int n) const
{
    return QStringLiteral("COM%1").arg(n);
}

QStringList MemorySerialComm::adapterDevices() const
{
    return usbSerialPaths(m_devices.values());
}

void MemorySerialComm::addDevice(const QString &name)
{
    m_devices.insert(name);
}

void MemorySerialComm::setBusy(const QString &name, bool busy)
{
    if (busy)
        m_busy.insert(name);
    else
        m_busy.remove(name);
}

void MemorySerialComm::setDenied(const QString &name, bool denied)
{
    if (denied)
        m_denied.insert(name);
    else
        m_denied.remove(name);
}

void MemorySerialComm::setPortOpen(bool open)
{
    // Setting the state it already has counts no opening and keeps unread input.
    if (open == m_open)
        return;
    if (open) {
        // The order decides the error: a device both denied and busy reports PermissionDenied. A
        // throw leaves the port closed and the opening uncounted.
        if (!m_devices.contains(device()))
            throw SerialException(SerialError::NotFound, device());
        if (m_denied.contains(device()))
            throw SerialException(SerialError::PermissionDenied, device());
        if (m_busy.contains(device()))
            throw SerialException(SerialError::Busy, device());
        ++m_openCount;
    }
    m_open = open;
    // Clears on opening too, since receive() also stores bytes while closed.
    m_input.clear();
}

void MemorySerialComm::setInBufferCount(int count)
{
    requireZero(count);
    ++m_inFlushes;
    m_input.clear();
}

void MemorySerialComm::setOutBufferCount(int count)
{
    requireZero(count);
    ++m_outFlushes;
}

void MemorySerialComm::output(const QByteArray &bytes)
{
    if (!m_open)
        throw SerialException(SerialError::NotOpen);
    if (m_failOutput) {
        // Disarmed before the throw, so one write fails and the next is recorded.
        m_failOutput = false;
        throw SerialException(SerialError::Io, QStringLiteral("write failed"));
    }
    m_sent.append(bytes);
}

QByteArray MemorySerialComm::input()
{
    QByteArray bytes;
    bytes.swap(m_input);
    return bytes;
}

void MemorySerialComm::receive(const QByteArray &bytes)
{
    m_input.append(bytes);
    // Raised after the append, so a handler finds the bytes.
    raise(CommEvent::Receive);
}

void MemorySerialComm::loseDevice()
{
    // The name stays in m_devices, so the port can be reopened unless removeDevice() is called.
    m_open = false;
    m_input.clear();
    raise(CommEvent::DeviceLost);
}
