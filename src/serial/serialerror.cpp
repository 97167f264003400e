#include "serialerror.h"

const char *serialErrorName(SerialError e)
{
    switch (e) {
    case SerialError::None:
        return "no error";
    case SerialError::BadPortNumber:
        return "bad port number";
    case SerialError::BadSettings:
        return "bad settings";
    case SerialError::NotFound:
        return "device not found";
    case SerialError::PermissionDenied:
        return "permission denied";
    case SerialError::Busy:
        return "device busy";
    case SerialError::NotOpen:
        return "port not open";
    case SerialError::AlreadyOpen:
        return "port already open";
    case SerialError::Io:
        return "i/o error";
    case SerialError::DeviceLost:
        return "device lost";
    case SerialError::BadAddress:
        return "bad network address";
    case SerialError::HostNotFound:
        return "host not found";
    case SerialError::ConnectionRefused:
        return "connection refused";
    case SerialError::Unreachable:
        return "host unreachable";
    case SerialError::ConnectionLost:
        return "connection closed by the device server";
    case SerialError::Unknown:
        break;
    }
    return "unknown error";
}

SerialException::SerialException(SerialError code, const QString &detail)
    : std::runtime_error(serialErrorName(code)), m_code(code), m_detail(detail)
{
}
