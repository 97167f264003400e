#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

// File names as the system takes them. On Unix a name is bytes, and Qt's
// own conversion turns every byte that is not UTF-8 into U+FFFD, so that a
// name such as "\xff.json" could be neither opened nor created. A word of
// the command line is therefore kept as text that holds each such byte as
// U+DC80 + byte (a lone surrogate, which no valid text holds), and turned
// back into the same bytes where a file is opened. On Windows names are
// UTF-16 already and pass as they are.

// A word of the command line as such text.
QString argumentText(const QByteArray &word);
// The words after the program's name (QCoreApplication exists).
QStringList commandLineWords(int argc, char **argv);
// The bytes of such text (UTF-8 for everything else).
QByteArray argumentBytes(const QString &text);

// Opens `file` by `name` given so; false, with the system's reason in
// `error`, when it cannot be. WriteOnly, ReadWrite and Append create a
// file that does not exist (WriteOnly without Append empties one that does).
bool openFileNamed(QFile &file, const QString &name, QIODevice::OpenMode mode, QString *error);

// Whether `name` names something that exists and is not a regular file (a
// directory, a device, a pipe).
bool existsButIsNoFile(const QString &name);
