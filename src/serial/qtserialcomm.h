#pragma once

#include "serialcomm.h"

#include <QSerialPort>

// The serial control on a real port. No flow control; the modem lines are
// left as the driver sets them.
class QtSerialComm : public SerialComm {
    Q_OBJECT
public:
    explicit QtSerialComm(QObject *parent = nullptr);
    ~QtSerialComm() override;

    bool portOpen() const override;
    void setPortOpen(bool open) override;
    int inBufferCount() const override;
    void setInBufferCount(int count) override;
    void takeArrived() override;
    int outBufferCount() const override;
    void setOutBufferCount(int count) override;
    void output(const QByteArray &bytes) override;
    QByteArray input() override;

private:
    void open();
    void onError(QSerialPort::SerialPortError error);
    SerialError mapOpenError(QSerialPort::SerialPortError error) const;

    QSerialPort m_port;
};
