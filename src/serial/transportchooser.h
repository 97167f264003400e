#pragma once

#include "serialcomm.h"

#include <memory>

class TcpComm;

// The serial control the window and encoder-cli hold: at each open it picks,
// by the device text, the local serial control or a network line
// ("tcp://HOST:PORT", "rfc2217://HOST:PORT"), hands it the port and the
// settings, and passes on what the chosen one does until it is closed.
class TransportChooser : public SerialComm {
    Q_OBJECT
public:
    // Without a local control it makes this platform's (makeLocalSerialComm()).
    explicit TransportChooser(std::unique_ptr<SerialComm> local = nullptr,
                              QObject *parent = nullptr);
    ~TransportChooser() override;

    QStringList adapterDevices() const override;
    QString deviceForPort(int n) const override;
    bool portOpen() const override;
    void setPortOpen(bool open) override;
    bool portReady() const override;
    bool setsLineSettings() const override;
    std::optional<int> networkRoundTripMs() const override;
    int inBufferCount() const override;
    void setInBufferCount(int count) override;
    void takeArrived() override;
    int outBufferCount() const override;
    void setOutBufferCount(int count) override;
    void output(const QByteArray &bytes) override;
    QByteArray input() override;

    // The control that is open, or nothing.
    SerialComm *chosen() const { return m_open; }

private:
    void pass(SerialComm &from);

    std::unique_ptr<SerialComm> m_local;
    std::unique_ptr<TcpComm> m_network;
    SerialComm *m_open = nullptr;
};
