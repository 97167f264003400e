#pragma once

#include "serialcomm.h"

#include <QString>
#include <QStringList>

// Selects the port named as the window's port field takes it: "COMn" or a
// device path. Throws SerialException (BadPortNumber) for any other text.
void selectPort(SerialComm &comm, const QString &name);

// The ports the window lists at start-up: COM1 to COM20 and the USB serial
// devices, those that open now. The port is left closed.
QStringList probePorts(SerialComm &comm);

// What went wrong, for a message: "device not found (No such file or directory)".
QString serialProblem(const SerialException &e, const QString &port);
