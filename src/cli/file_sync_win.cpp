/*
 * Commits a file's written data to the disk through the C runtime.
 */
#include "file_sync.h"

#include <io.h>

bool syncToDisk(QFile &file)
{
    return ::_commit(file.handle()) == 0;
}
