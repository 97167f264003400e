#pragma once

#include <QFile>
#include <QString>

// Asks the system to put what `file` has written on the disk itself, so that
// it survives a power cut. `file` must be flushed first. False, with the
// system's reason, on failure.
bool syncToDisk(QFile &file, QString *error = nullptr);
