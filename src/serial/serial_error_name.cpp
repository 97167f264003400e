/*
 * Turns a failure code into message text in steps: a fixed English literal, a Phrase built on it,
 * and a Phrase with the exception's detail added in brackets. No state is kept, and
 * serialProblem() reaches the literal through serialErrorPhrase(), so a code's wording changes in
 * the switch alone. SerialException hands the same literal to its base class, so it is the what()
 * text too.
 */
#include "serialerror.h"

// The short names are the CLI's words (and its Chinese translates them); the
// window says what to do instead (serialErrorHint).
const char *serialErrorName(SerialError e)
{
    // Without a default label, a compiler that checks enum switches can point out an enumerator
    // added without a text.
    switch (e) {
    case SerialError::None:
        return QT_TRANSLATE_NOOP("encoder-cli", "no error");
    case SerialError::BadPortNumber:
        return QT_TRANSLATE_NOOP("encoder-cli", "bad port number");
    case SerialError::BadSettings:
        return QT_TRANSLATE_NOOP("encoder-cli", "bad settings");
    case SerialError::NotFound:
        return QT_TRANSLATE_NOOP("encoder-cli", "device not found");
    case SerialError::PermissionDenied:
        return QT_TRANSLATE_NOOP("encoder-cli", "permission denied");
    case SerialError::Busy:
        return QT_TRANSLATE_NOOP("encoder-cli", "device busy");
    case SerialError::NotOpen:
        return QT_TRANSLATE_NOOP("encoder-cli", "port not open");
    case SerialError::AlreadyOpen:
        return QT_TRANSLATE_NOOP("encoder-cli", "port already open");
    case SerialError::Io:
        return QT_TRANSLATE_NOOP("encoder-cli", "i/o error");
    case SerialError::DeviceLost:
        return QT_TRANSLATE_NOOP("encoder-cli", "device lost");
    case SerialError::BadAddress:
        return QT_TRANSLATE_NOOP("encoder-cli", "bad network address");
    case SerialError::HostNotFound:
        return QT_TRANSLATE_NOOP("encoder-cli", "host not found");
    case SerialError::ConnectionRefused:
        return QT_TRANSLATE_NOOP("encoder-cli", "connection refused");
    case SerialError::Unreachable:
        return QT_TRANSLATE_NOOP("encoder-cli", "host unreachable");
    case SerialError::ConnectionLost:
        return QT_TRANSLATE_NOOP("encoder-cli", "connection closed by the device server");
    case SerialError::Unknown:
        return QT_TRANSLATE_NOOP("encoder-cli", "unknown error");
    }
    // Reached only by a value outside the enumerators, such as a cast integer, so the result is
    // never null.
    return "unknown error";
}

Phrase serialErrorPhrase(SerialError e)
{
    return Phrase(serialErrorName(e));
}

Phrase serialProblem(const SerialException &e, const QString &port)
{
    // The match is exact: for port "COM3" a detail of "COM3" is dropped, while "COM3:" would be
    // shown as " (COM3:)".
    const QString detail = e.detail();
    return serialErrorPhrase(e.code()) + Phrase::plain(detail.isEmpty() || detail == port
                                                           ? QString()
                                                           : QStringLiteral(" (%1)").arg(detail));
}
