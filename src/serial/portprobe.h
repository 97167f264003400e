#pragma once

#include <QStringList>

class SerialComm;

// The entries of the port list: "COMn" for the ports the start-up probe could
// open, then serial adapters (USB, ACM) by path.
class PortProbe {
public:
    // The start-up probe: selects and opens COM1 to COM20, then each adapter
    // present, and lists those that opened, closing each again at once. Every
    // failure is ignored and the probe goes on with the next port.
    void probe(SerialComm &comm);

    // Follows adapters plugged in or unplugged since the last look without
    // opening any port. `present` is every adapter there now: one that
    // vanished leaves the list, one that appeared joins it. The "COMn" entries
    // stay as the probe found them; an adapter that was there at the probe but
    // would not open stays off the list until it is plugged in again.
    void refresh(const QStringList &present);

    QStringList entries() const { return m_comPorts + m_adapters; }

private:
    QStringList m_comPorts;
    QStringList m_adapters; // listed, in the order of the last look
    QStringList m_seen;     // present at the last look, listed or not
};
