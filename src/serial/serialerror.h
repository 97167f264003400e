#pragma once

#include "phrase.h"

#include <QString>

#include <stdexcept>

// Why a serial operation failed, mapped once from the system's codes.
enum class SerialError {
    None,
    BadPortNumber,    // the port number is not one the control accepts
    BadSettings,      // the settings text does not parse
    NotFound,         // no such device
    PermissionDenied, // the user may not open the device
    Busy,             // another program holds the device
    NotOpen,          // an operation that needs an open port
    AlreadyOpen,      // the port cannot be changed while open
    Io,               // a read or write failed
    DeviceLost,       // the device went away while open
    // A serial line over the network (a device server):
    BadAddress,        // the text is not tcp://HOST:PORT or rfc2217://HOST:PORT
    HostNotFound,      // the host name does not resolve
    ConnectionRefused, // nothing listens at that port
    Unreachable,       // no route to the host, or no answer within the connect timeout
    ConnectionLost,    // the device server ended the connection
    Unknown,
};

// The one wording of each code, for every front end.
// A short English description (the CLI's messages, traces, test output).
const char *serialErrorName(SerialError e);
// The same, translated where the program speaks another language.
Phrase serialErrorPhrase(SerialError e);
// What the window tells the operator to do about it, in one sentence;
// `where` is the host and port of a network line.
QString serialErrorHint(SerialError e, const QString &where = QString());

// A run-time failure of the serial control; thrown where it happens and
// caught by the handlers that report failures.
class SerialException : public std::runtime_error {
public:
    explicit SerialException(SerialError code, const QString &detail = QString());
    SerialError code() const { return m_code; }
    QString detail() const { return m_detail; }

private:
    SerialError m_code;
    QString m_detail;
};

// What went wrong, for a message: "device not found (No such file or directory)";
// the detail is left out where it only repeats the port's name.
Phrase serialProblem(const SerialException &e, const QString &port);
