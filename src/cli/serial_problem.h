#pragma once

#include "serialerror.h"

#include <QString>

// What went wrong, for a message: "device not found (No such file or directory)";
// the detail is left out where it only repeats the port's name.
QString serialProblem(const SerialException &e, const QString &port);
