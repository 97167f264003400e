#pragma once

#include "serialerror.h"

#include <QString>
#include <QStringList>

// How port numbers and device names map on this platform.

// The device of port n: "COMn" on Windows, /dev/ttyS<n-1> on Linux and other Unix.
QString portDeviceName(int n);

// True when an operator's text names a device directly (an absolute path on Unix).
bool isDevicePath(const QString &text);

// USB and ACM serial devices present now (/dev/ttyUSB*, /dev/ttyACM*), in natural order.
QStringList usbSerialDevices();

// Tells "no permission" from "held by another program" when the toolkit
// reports both as a permission error.
SerialError classifyPermissionError(const QString &device);
