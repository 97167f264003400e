#pragma once

#include "serialcomm.h"

#include <QList>
#include <QSet>

// An in-memory serial control for unit tests. Devices are named "COMn" (or by
// path); a test says which exist and which are held by another program, feeds
// received bytes with receive() and reads what was sent from sent(). Devices
// named /dev/ttyUSB* or /dev/ttyACM* are its adapters.
class MemorySerialComm : public SerialComm {
    Q_OBJECT
public:
    explicit MemorySerialComm(QObject *parent = nullptr);

    void addDevice(const QString &name);
    // The device goes away while closed (an adapter unplugged).
    void removeDevice(const QString &name) { m_devices.remove(name); }
    void setBusy(const QString &name, bool busy = true);
    void setDenied(const QString &name, bool denied = true);
    void failNextOutput(bool fail = true) { m_failOutput = fail; }

    // Bytes arriving from the line: stored and announced with a receive event.
    void receive(const QByteArray &bytes);
    // Raises onComm with another event (line status, errors).
    void raiseEvent(CommEvent event) { raise(event); }
    // The device vanishes while open, as an unplugged adapter does.
    void loseDevice();

    QList<QByteArray> sent() const { return m_sent; }
    QByteArray lastSent() const { return m_sent.isEmpty() ? QByteArray() : m_sent.last(); }
    void clearSent() { m_sent.clear(); }
    int openCount() const { return m_openCount; }
    int inFlushes() const { return m_inFlushes; }
    int outFlushes() const { return m_outFlushes; }
    // Plays a network line whose connect took `ms` (nothing: a local port).
    void setNetworkRoundTripMs(std::optional<int> ms) { m_roundTripMs = ms; }
    std::optional<int> networkRoundTripMs() const override
    {
        return m_open ? m_roundTripMs : std::nullopt;
    }

    bool portOpen() const override { return m_open; }
    void setPortOpen(bool open) override;
    int inBufferCount() const override { return static_cast<int>(m_input.size()); }
    void setInBufferCount(int count) override;
    int outBufferCount() const override { return 0; }
    void setOutBufferCount(int count) override;
    void output(const QByteArray &bytes) override;
    QByteArray input() override;
    QStringList adapterDevices() const override;

protected:
    QString deviceForPort(int n) const override;

private:
    QSet<QString> m_devices;
    QSet<QString> m_busy;
    QSet<QString> m_denied;
    QList<QByteArray> m_sent;
    QByteArray m_input;
    bool m_open = false;
    bool m_failOutput = false;
    int m_openCount = 0;
    int m_inFlushes = 0;
    int m_outFlushes = 0;
    std::optional<int> m_roundTripMs;
};
