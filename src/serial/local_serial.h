#pragma once

#include "serialcomm.h"

#include <QObject>

#include <memory>

// The serial control of this platform on a local port.
std::unique_ptr<SerialComm> makeLocalSerialComm(QObject *parent = nullptr);
