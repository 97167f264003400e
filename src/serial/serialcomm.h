#pragma once

#include "line_settings.h"
#include "serialerror.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

// Values of CommEvent, numbered as serial controls traditionally number them.
enum class CommEvent : int {
    None = 0,
    Send = 1,
    Receive = 2,
    Break = 1001,
    Frame = 1004,
    Overrun = 1006,
    RxParity = 1009,
    // Not a classic code: the open device went away (adapter unplugged).
    DeviceLost = 1100,
};

// The serial communications control: exactly the operations the window uses.
// Failures throw SerialException. Received bytes raise onComm() with
// commEvent() == CommEvent::Receive; every byte value passes unchanged.
class SerialComm : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxPortNumber = 255;

    explicit SerialComm(QObject *parent = nullptr);

    // Selects port n (1..255) for the next open; throws BadPortNumber.
    void setCommPort(int n);
    int commPort() const { return m_portNumber; }
    // Selects a device by its path instead of a number (USB adapters).
    void setDevicePath(const QString &path);
    // The device the next open uses.
    QString device() const;

    // Throws BadSettings for a text that does not parse.
    void setSettings(const QString &text);
    QString settings() const { return m_settingsText; }
    LineSettings lineSettings() const { return m_settings; }

    CommEvent commEvent() const { return m_commEvent; }

    // Serial adapters (USB, ACM) present now, by path, in natural order;
    // found without opening any device.
    virtual QStringList adapterDevices() const;

    virtual bool portOpen() const = 0;
    // Opening an unusable port throws and leaves the port closed.
    virtual void setPortOpen(bool open) = 0;
    virtual int inBufferCount() const = 0;
    // Only 0 is accepted: it discards what was received and not yet read.
    virtual void setInBufferCount(int count) = 0;
    virtual int outBufferCount() const = 0;
    // Only 0 is accepted: it discards what waits to be sent.
    virtual void setOutBufferCount(int count) = 0;
    // Queues the bytes for sending; throws NotOpen or Io.
    virtual void output(const QByteArray &bytes) = 0;
    // Takes every received byte.
    virtual QByteArray input() = 0;

signals:
    void onComm();

protected:
    virtual QString deviceForPort(int n) const;
    void raise(CommEvent event);
    void requireClosed() const;
    static void requireZero(int count);

private:
    int m_portNumber = 1;
    QString m_devicePath; // set by setDevicePath, cleared by setCommPort
    QString m_settingsText;
    LineSettings m_settings;
    CommEvent m_commEvent = CommEvent::None;
};
