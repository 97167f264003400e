#include "portprobe.h"

#include "serialcomm.h"

#include <exception>

namespace {
constexpr int kProbedPorts = 20;

// True when the selected port opened; it is closed again at once.
bool opens(SerialComm &comm)
{
    comm.setPortOpen(true);
    if (!comm.portOpen())
        return false;
    comm.setPortOpen(false);
    return true;
}
} // namespace

void PortProbe::probe(SerialComm &comm)
{
    m_comPorts.clear();
    m_adapters.clear();
    for (int n = 1; n <= kProbedPorts; ++n) {
        try {
            comm.setCommPort(n);
            if (opens(comm))
                m_comPorts << QStringLiteral("COM%1").arg(n);
        } catch (const std::exception &) {
        }
    }
    // USB adapters rarely have a COM number on Unix: they are listed by path.
    m_seen = comm.adapterDevices();
    for (const QString &path : m_seen) {
        // On Windows an adapter is a COM port, perhaps listed by number already.
        if (m_comPorts.contains(path))
            continue;
        try {
            comm.setDevicePath(path);
            if (opens(comm))
                m_adapters << path;
        } catch (const std::exception &) {
        }
    }
}

void PortProbe::refresh(const QStringList &present)
{
    QStringList adapters;
    for (const QString &path : present) {
        if (m_comPorts.contains(path))
            continue;
        if (m_adapters.contains(path) || !m_seen.contains(path))
            adapters << path;
    }
    m_adapters = adapters;
    m_seen = present;
}
