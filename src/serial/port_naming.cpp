#include "port_naming.h"

#include "network_address.h"
#include "number_text.h"
#include "serialcomm.h"

std::optional<int> portNumberOfText(const QString &text)
{
    if (text.size() <= 3)
        return std::nullopt;
    const auto n = textToWholeInt32(text.mid(3));
    if (!n || *n < 1 || *n > SerialComm::kMaxPortNumber)
        return std::nullopt;
    return *n;
}

void selectPort(SerialComm &comm, const QString &text)
{
    if (isNetworkAddress(text) && !parseNetworkAddress(text))
        throw SerialException(SerialError::BadAddress, text);
    if (isNetworkAddress(text) || isDevicePath(text)) {
        comm.setDevicePath(text);
        return;
    }
    const auto n = portNumberOfText(text);
    if (!n)
        throw SerialException(SerialError::BadPortNumber, text);
    comm.setCommPort(*n);
}
