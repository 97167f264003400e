/*
 * Points a serial control at a port given by name, finds the ports that open, and words serial
 * errors for messages.
 */
#include "ports.h"

#include "number_text.h"
#include "port_naming.h"

void selectPort(SerialComm &comm, const QString &name)
{
    if (isDevicePath(name)) {
        comm.setDevicePath(name);
        return;
    }
    // "COM7" leaves "7"; a name of three characters or fewer leaves nothing and is rejected below.
    const QString number = name.mid(3);
    bool digitsOnly = !number.isEmpty();
    // Signs and blanks fail here, before the conversion, so "COM+7" is a bad port number too.
    for (QChar c : number)
        digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const auto n = digitsOnly ? textToInt32(number) : std::nullopt;
    if (!n)
        throw SerialException(SerialError::BadPortNumber, name);
    comm.setCommPort(*n);
}

QStringList probePorts(SerialComm &comm)
{
    QStringList found;
    // An exception counts as not open, so one port in use does not end the probe.
    const auto opens = [&comm] {
        try {
            comm.setPortOpen(true);
            const bool open = comm.portOpen();
            comm.setPortOpen(false);
            return open;
        } catch (const SerialException &) {
            return false;
        }
    };
    // The probe leaves comm pointing at the last port tried, so a caller must select its own port
    // afterwards.
    for (int n = 1; n <= 20; ++n) {
        comm.setCommPort(n);
        if (opens())
            found << QStringLiteral("COM%1").arg(n);
    }
    for (const QString &path : usbSerialDevices()) {
        comm.setDevicePath(path);
        if (opens())
            found << path;
    }
    return found;
}

QString serialProblem(const SerialException &e, const QString &port)
{
    const QString detail = e.detail();
    return QLatin1String(serialErrorName(e.code())) +
           (detail.isEmpty() || detail == port ? QString() : QStringLiteral(" (%1)").arg(detail));
}
