/*
 * Syncs through the file's descriptor with fsync(), and turns errno into text on failure.
 */
#include "file_sync.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

bool syncToDisk(QFile &file, QString *error)
{
    if (::fsync(file.handle()) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}
