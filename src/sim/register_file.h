#pragma once

#include "encodersim.h"

#include <QString>

// Reads a register file into regs: one "REGISTER VALUE" pair a line, each
// number decimal or 0x-hex, '#' starts a comment. Registers it does not name
// keep their value. False, with the line at fault in *error, on a bad line.
bool loadRegisterFile(const QString &path, EncoderSim::Registers &regs, QString *error);

// The same for text already read.
bool parseRegisterText(const QString &text, EncoderSim::Registers &regs, QString *error);

// A batch of units: one register file a line, read on top of `base`, then
// words that make that unit misbehave: "refuse-write" (the configuration
// write is answered with exception 0x04) and "leave-after=MS" (unplugged MS
// after its first answer, whether it was written to or not). Relative paths
// are taken from the directory of the batch file; '#' starts a comment.
// False, with the line at fault in *error, on a bad line or register file.
bool loadUnitsFile(const QString &path, const SimUnit &base, QList<SimUnit> &units,
                   QString *error);
