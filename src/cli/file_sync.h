#pragma once

#include <QFile>

// Asks the system to put what `file` has written on the disk itself, so that
// it survives a power cut. `file` must be flushed first. False on failure.
bool syncToDisk(QFile &file);
