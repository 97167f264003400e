#pragma once

#include "serialcomm.h"

#include <QObject>

#include <memory>

// The serial control on this machine's own ports: QSerialPort on Unix, the
// Win32 communications API on Windows.
std::unique_ptr<SerialComm> makeLocalSerialComm(QObject *parent = nullptr);
