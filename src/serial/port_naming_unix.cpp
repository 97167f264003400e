#include "port_naming.h"

#include <QFile>
#include <QRegularExpression>
#include <QSerialPortInfo>

#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <utility>

QString portDeviceName(int n)
{
    // COM1 is ttyS0, as the kernel and Windows-compatibility layers number them.
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

QString otherPortForm()
{
    return QStringLiteral("a device path");
}

bool isDevicePath(const QString &text)
{
    return text.startsWith(QLatin1Char('/'));
}

QString withoutDeviceNamespace(const QString &text)
{
    return text;
}

QStringList usbSerialDevices()
{
    QStringList locations;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        locations << info.systemLocation();
    return usbSerialPaths(locations);
}

QStringList usbSerialPaths(const QStringList &systemLocations)
{
    static const QRegularExpression adapter(QStringLiteral("^/dev/tty(USB|ACM)[^/]*$"));
    QStringList paths;
    for (const QString &location : systemLocations) {
        if (adapter.match(location).hasMatch() && !paths.contains(location))
            paths << location;
    }
    // Natural order by hand: QCollator ignores numeric mode in the C locale.
    const auto key = [](const QString &path) {
        qsizetype digits = path.size();
        while (digits > 0 && path.at(digits - 1) >= QLatin1Char('0') &&
               path.at(digits - 1) <= QLatin1Char('9'))
            --digits;
        return std::make_pair(path.left(digits), path.mid(digits).toULongLong());
    };
    std::stable_sort(paths.begin(), paths.end(),
                     [&](const QString &a, const QString &b) { return key(a) < key(b); });
    return paths;
}

SerialError classifyPermissionError(const QString &device)
{
    const QByteArray path = QFile::encodeName(device);
    if (::access(path.constData(), R_OK | W_OK) != 0)
        return errno == ENOENT ? SerialError::NotFound : SerialError::PermissionDenied;
    // We may open it, so something else holds it (a lock or an exclusive open).
    return SerialError::Busy;
}
