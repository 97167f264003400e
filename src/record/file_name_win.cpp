/*
 * Opens and tests files by their QString names and turns text into UTF-8 bytes and back, without
 * going through the local 8-bit code page.
 */
#include "file_name.h"

#include <QCoreApplication>
#include <QFileInfo>

// Windows gives the command line as UTF-16, and its file names are UTF-16.

QString argumentText(const QByteArray &word)
{
    return QString::fromUtf8(word);
}

QByteArray argumentBytes(const QString &text)
{
    return text.toUtf8();
}

bool openFileNamed(QFile &file, const QString &name, QIODevice::OpenMode mode, QString *error)
{
    file.setFileName(name);
    if (file.open(mode))
        return true;
    *error = file.errorString();
    return false;
}

bool existsButIsNoFile(const QString &name)
{
    const QFileInfo info(name);
    return info.exists() && !info.isFile();
}

QStringList commandLineWords(int, char **)
{
    // The argv handed in is ignored; Qt's own list needs a live QCoreApplication.
    return QCoreApplication::arguments().mid(1);
}
