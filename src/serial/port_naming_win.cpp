#include "port_naming.h"

#include <QLatin1StringView>
#include <QStringList>

#include <algorithm>
#include <iterator>

#include <windows.h>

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

// On Windows USB adapters get COM numbers of their own: the device map
// names every port there is now, plugged in since start-up or not, and
// reading it opens none.
QStringList usbSerialDevices()
{
    QStringList ports;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return ports;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = DWORD(std::size(name));
        wchar_t data[64];
        DWORD dataBytes = sizeof data;
        DWORD type = 0;
        const LONG r = RegEnumValueW(key, i, name, &nameLength, nullptr, &type,
                                     reinterpret_cast<BYTE *>(data), &dataBytes);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        if (r != ERROR_SUCCESS || type != REG_SZ)
            continue;
        const QString port =
            QString::fromWCharArray(data, int(dataBytes / sizeof(wchar_t))).section(QChar(), 0, 0);
        if (!port.isEmpty() && !ports.contains(port))
            ports << port;
    }
    RegCloseKey(key);
    std::sort(ports.begin(), ports.end(), [](const QString &a, const QString &b) {
        return a.mid(3).toInt() < b.mid(3).toInt();
    });
    return ports;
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
