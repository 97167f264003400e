/*
 * Puts a file's written data on the disk with POSIX fsync.
 */
#include "file_sync.h"

#include <unistd.h>

bool syncToDisk(QFile &file)
{
    return ::fsync(file.handle()) == 0;
}
