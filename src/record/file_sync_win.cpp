/*
 * Syncs through the C runtime's _commit() on the file's descriptor; errno gives the reason.
 */
#include "file_sync.h"

#include <io.h>

#include <cerrno>
#include <cstring>

bool syncToDisk(QFile &file, QString *error)
{
    if (::_commit(file.handle()) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}
