#pragma once

#include "serialerror.h"

#include <QString>
#include <QStringList>

#include <optional>

class SerialComm;

// How port numbers and device names map on this platform.

// The device of port n: "COMn" on Windows, /dev/ttyS<n-1> on Linux and other Unix.
QString portDeviceName(int n);

// How a port is written on this platform besides COMn, for help and
// messages: "a device path" on Unix, "\\.\COMn" on Windows.
QString otherPortForm();

// True when an operator's text names a device directly (an absolute path on Unix).
bool isDevicePath(const QString &text);

// The text without the device namespace ports may be written in on this
// platform ("\\.\" on Windows, as in "\\.\COM12"; none elsewhere);
// otherwise the text itself.
QString withoutDeviceNamespace(const QString &text);

// The port number in a port text such as "COM3". Blanks around the text and
// the device namespace are dropped; of the rest, everything after the first
// three characters, which are not looked at, is read by the rule for typed
// numbers, so " COM3", "COM 3" and "COM3 " are 3. Nothing unless that is a
// whole number the serial control accepts (1 to 255).
std::optional<int> portNumberOfText(const QString &text);

// Selects on the control the port an operator's text names: a network line
// (tcp://, rfc2217://) or a device path as it stands but for the blanks
// around it, otherwise the port number of the text. Throws SerialException
// (BadAddress for a network line text that is no valid address,
// BadPortNumber for a text that names nothing); the selection then stays.
void selectPort(SerialComm &comm, const QString &text);

// USB and ACM serial devices present now (/dev/ttyUSB*, /dev/ttyACM*), in
// natural order; on Windows, where an adapter gets a COM number of its own,
// every COM port the system's device map holds now. Enumerates without
// opening any device.
QStringList usbSerialDevices();

// Of the system's serial device paths, the USB and ACM ones, in natural
// order (ttyUSB2 before ttyUSB10).
QStringList usbSerialPaths(const QStringList &systemLocations);

// Tells "no permission" from "held by another program" when the toolkit
// reports both as a permission error.
SerialError classifyPermissionError(const QString &device);
