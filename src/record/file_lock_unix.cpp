#include "file_lock.h"

#include <sys/file.h>

#include <cerrno>
#include <cstring>

FileLock lockExclusively(QFile &file, QString *error)
{
    // flock, not fcntl: its lock belongs to this open of the file, so a
    // second open in the same process is refused as another's would be.
    if (::flock(file.handle(), LOCK_EX | LOCK_NB) == 0)
        return FileLock::Taken;
    if (errno == EWOULDBLOCK)
        return FileLock::HeldElsewhere;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return FileLock::Failed;
}
