#pragma once

#include <QFile>
#include <QString>

// An advisory lock on an open file, held until the file is closed or the
// process ends (a crash included), so that a second writer can be refused.
enum class FileLock {
    Taken,
    HeldElsewhere, // another open of the file, in this process or another, holds it
    Failed,        // the system could not lock it; *error says why
};
FileLock lockExclusively(QFile &file, QString *error);
