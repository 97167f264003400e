/*
 * Supplies a QtSerialComm as the local serial control, passing the parent on.
 */
#include "local_serial.h"

#include "qtserialcomm.h"

std::unique_ptr<SerialComm> makeLocalSerialComm(QObject *parent)
{
    return std::make_unique<QtSerialComm>(parent);
}
