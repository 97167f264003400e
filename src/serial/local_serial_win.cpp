/*
 * Supplies a WinSerialComm as the local serial control, passing the parent on.
 */
#include "local_serial.h"

#include "winserialcomm.h"

std::unique_ptr<SerialComm> makeLocalSerialComm(QObject *parent)
{
    return std::make_unique<WinSerialComm>(parent);
}
