#pragma once

#include "encodersim.h"

#include <QString>

// Reads a register file into regs: one "REGISTER VALUE" pair a line, each
// number decimal or 0x-hex, '#' starts a comment. Registers it does not name
// keep their value. False, with the line at fault in *error, on a bad line.
bool loadRegisterFile(const QString &path, EncoderSim::Registers &regs, QString *error);

// The same for text already read.
bool parseRegisterText(const QString &text, EncoderSim::Registers &regs, QString *error);
