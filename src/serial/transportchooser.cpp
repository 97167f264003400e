/*
 * Fronts two serial controls, a local one and a network one, and forwards calls to the one that
 * setPortOpen() picked by the device path. m_open points at that choice without owning it; while
 * it is null, the buffer counts are zero, input is empty and output() throws NotOpen.
 */
#include "transportchooser.h"

#include "local_serial.h"
#include "network_address.h"
#include "tcpcomm.h"

TransportChooser::TransportChooser(std::unique_ptr<SerialComm> local, QObject *parent)
    : SerialComm(parent), m_local(local ? std::move(local) : makeLocalSerialComm()),
      m_network(std::make_unique<TcpComm>())
{
    for (SerialComm *c : {m_local.get(), static_cast<SerialComm *>(m_network.get())})
        connect(c, &SerialComm::onComm, this, [this, c] {
            if (c == m_open)
                pass(*c);
        });
}

TransportChooser::~TransportChooser()
{
    // The two controls are destroyed after this body but before the QObject base drops its
    // connections, so an event raised as they close would otherwise reach a half-destroyed object.
    for (SerialComm *c : {m_local.get(), static_cast<SerialComm *>(m_network.get())})
        c->disconnect(this);
}

void TransportChooser::pass(SerialComm &from)
{
    if (from.commEvent() == CommEvent::DeviceLost)
        lose(from.lostError(), from.lostDetail());
    else
        raise(from.commEvent());
}

QStringList TransportChooser::adapterDevices() const
{
    return m_local->adapterDevices();
}

QString TransportChooser::deviceForPort(int n) const
{
    return m_local->deviceForPort(n);
}

bool TransportChooser::portOpen() const
{
    return m_open && m_open->portOpen();
}

void TransportChooser::setPortOpen(bool open)
{
    if (!open) {
        if (m_open)
            m_open->setPortOpen(false);
        m_open = nullptr;
        return;
    }
    // An open port stays as it is: a changed path or changed settings are handed on only after a
    // close.
    if (portOpen())
        return;
    m_open = nullptr;
    const QString path = devicePath();
    SerialComm &c = isNetworkAddress(path) ? *m_network : *m_local;
    c.setPortOpen(false);
    if (path.isEmpty())
        c.setCommPort(commPort());
    else
        c.setDevicePath(path);
    c.setSettings(settings());
    c.setPortOpen(true);
    // Set last, so a throwing open leaves nothing chosen. Events raised directly during the open
    // are not passed on, as the handler compares against m_open.
    m_open = &c;
}

bool TransportChooser::portReady() const
{
    return m_open && m_open->portReady();
}

bool TransportChooser::setsLineSettings() const
{
    if (portOpen())
        return m_open->setsLineSettings();
    if (!isNetworkAddress(devicePath()))
        return true;
    const auto a = parseNetworkAddress(devicePath());
    return !a || a->kind == NetworkAddress::Kind::Rfc2217;
}

std::optional<int> TransportChooser::networkRoundTripMs() const
{
    return m_open ? m_open->networkRoundTripMs() : std::nullopt;
}

int TransportChooser::inBufferCount() const
{
    return m_open ? m_open->inBufferCount() : 0;
}

void TransportChooser::setInBufferCount(int count)
{
    // Checked before looking at m_open, so the rule for count is the same with and without an open
    // port.
    requireZero(count);
    if (m_open)
        m_open->setInBufferCount(count);
}

void TransportChooser::takeArrived()
{
    if (m_open)
        m_open->takeArrived();
}

int TransportChooser::outBufferCount() const
{
    return m_open ? m_open->outBufferCount() : 0;
}

void TransportChooser::setOutBufferCount(int count)
{
    requireZero(count);
    if (m_open)
        m_open->setOutBufferCount(count);
}

void TransportChooser::output(const QByteArray &bytes)
{
    if (!m_open)
        throw SerialException(SerialError::NotOpen);
    m_open->output(bytes);
}

QByteArray TransportChooser::input()
{
    return m_open ? m_open->input() : QByteArray();
}
