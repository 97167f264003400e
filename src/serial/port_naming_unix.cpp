#include "port_naming.h"

#include <QCollator>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

QString portDeviceName(int n)
{
    // COM1 is ttyS0, as the kernel and Windows-compatibility layers number them.
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

bool isDevicePath(const QString &text)
{
    return text.startsWith(QLatin1Char('/'));
}

QStringList usbSerialDevices()
{
    QDir dev(QStringLiteral("/dev"));
    QStringList names = dev.entryList({QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")},
                                      QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    QCollator collator;
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(),
              [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    QStringList paths;
    for (const QString &name : names)
        paths << dev.filePath(name);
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
