#include "file_lock.h"

#include <QCoreApplication>

#include <io.h>
#include <windows.h>

FileLock lockExclusively(QFile &file, QString *error)
{
    const auto h = reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle()));
    // Windows' locks are mandatory: a range far past any log's end is
    // locked, so that others can still read the log.
    OVERLAPPED at{};
    at.OffsetHigh = 0x7FFFFFFF;
    if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        return FileLock::Taken;
    const DWORD code = ::GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
        return FileLock::HeldElsewhere;
    *error = QCoreApplication::translate("encoder-cli", "the system could not lock it (error %1)")
                 .arg(code);
    return FileLock::Failed;
}
