#pragma once

// Port lists as this platform has them. On Windows a USB adapter is a COM
// port like any other: no device path names an adapter or a port there, so
// a list keeps its COM entries only. Elsewhere a list stays as it is.

#include <QStringList>

inline QStringList onThisPlatform(const QStringList &entries)
{
#ifdef Q_OS_WIN
    QStringList com;
    for (const QString &e : entries)
        if (e.startsWith(QLatin1String("COM")))
            com << e;
    return com;
#else
    return entries;
#endif
}

// The device a port text that is a device path selects: the path on Unix,
// nothing (the text is refused) on Windows.
inline QString devicePathOnThisPlatform(const QString &path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return {};
#else
    return path;
#endif
}

// The port number a text in Windows' device namespace ("\\.\COM12") names:
// the number on Windows; elsewhere none (0), as the text is refused there.
inline int windowsNamespacePort(int port)
{
#ifdef Q_OS_WIN
    return port;
#else
    Q_UNUSED(port);
    return 0;
#endif
}
