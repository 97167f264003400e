#include "port_naming.h"

QString portDeviceName(int n)
{
    return QStringLiteral("COM%1").arg(n);
}

bool isDevicePath(const QString &)
{
    return false;
}

// On Windows USB adapters get COM numbers of their own.
QStringList usbSerialDevices()
{
    return {};
}

QStringList usbSerialPaths(const QStringList &)
{
    return {};
}

SerialError classifyPermissionError(const QString &)
{
    // Windows reports a port held by another program as access denied.
    return SerialError::Busy;
}
