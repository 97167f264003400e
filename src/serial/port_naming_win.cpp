#include "port_naming.h"

#include <QLatin1StringView>

QString portDeviceName(int n)
{
    return QStringLiteral("COM%1").arg(n);
}

QString otherPortForm()
{
    return QStringLiteral("\\\\.\\COMn");
}

bool isDevicePath(const QString &)
{
    return false;
}

QString withoutDeviceNamespace(const QString &text)
{
    // CreateFile reaches COM10 and above only as "\\.\COM10"; people copy
    // that form from other tools and scripts.
    static const QLatin1StringView win32Devices("\\\\.\\");
    return text.startsWith(win32Devices) ? text.mid(win32Devices.size()) : text;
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
