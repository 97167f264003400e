#pragma once

// A port the encoder-cli program about to run may not open, as an ordinary
// user meets it.

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

// Makes `device` one the program may not open and returns how to start it
// (the program and the arguments before its own), with the group whose
// members may open the device in `owners`; empty when that could not be done.
// As root: run as nobody, not in the dialout group that owns the device.
// Otherwise: nobody may open it, its owner included.
inline QStringList deniedProgram(const QString &device, const QString &program, QString *owners)
{
    const QByteArray path = QFile::encodeName(device);
    if (::geteuid() == 0) {
        const struct group *dialout = ::getgrnam("dialout");
        if (!dialout || ::chown(path.constData(), 0, dialout->gr_gid) != 0 ||
            ::chmod(path.constData(), 0660) != 0)
            return {};
        *owners = QStringLiteral("dialout");
        return {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"), program};
    }
    if (::chmod(path.constData(), 0) != 0)
        return {};
    *owners = QFileInfo(device).group();
    return {program};
}
