#pragma once

#include "line_settings.h"
#include "serialerror.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// Values of CommEvent, numbered as serial controls traditionally number them.
enum class CommEvent : int {
    None = 0,
    Send = 1,
    Receive = 2,
    Break = 1001,
    Frame = 1004,
    Overrun = 1006,
    RxParity = 1009,
    // Not a classic code: the open device went away (adapter unplugged, or
    // the network line failed or was ended); lostError() says why.
    DeviceLost = 1100,
    // Not a classic code: an open that finishes in the background (a network
    // line) is done, and the line carries bytes now.
    Ready = 1101,
};

// The serial communications control: exactly the operations the window uses.
// Failures throw SerialException. Received bytes raise onComm() with
// commEvent() == CommEvent::Receive; every byte value passes unchanged.
class SerialComm : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxPortNumber = 255;
    // The control's fixed buffers, whatever carries the bytes.
    static constexpr int kReceiveBufferSize = 1024;
    static constexpr int kTransmitBufferSize = 512;

    explicit SerialComm(QObject *parent = nullptr);

    // Selects port n (1..255) for the next open; throws BadPortNumber.
    void setCommPort(int n);
    int commPort() const { return m_portNumber; }
    // Selects a device by its path instead of a number (USB adapters).
    void setDevicePath(const QString &path);
    // The device the next open uses.
    QString device() const;
    // The path or network address setDevicePath() gave; empty after setCommPort().
    QString devicePath() const { return m_devicePath; }

    // Throws BadSettings for a text that does not parse.
    void setSettings(const QString &text);
    QString settings() const { return m_settingsText; }
    LineSettings lineSettings() const { return m_settings; }

    CommEvent commEvent() const { return m_commEvent; }

    // Serial adapters (USB, ACM) present now, by path, in natural order;
    // found without opening any device.
    virtual QStringList adapterDevices() const;

    virtual bool portOpen() const = 0;
    // Opening an unusable port throws and leaves the port closed. A network
    // line is open from here on, but connects in the background: it then
    // raises Ready, or DeviceLost if the connection failed.
    virtual void setPortOpen(bool open) = 0;
    // True when the open port carries bytes (at once for a local port).
    virtual bool portReady() const { return portOpen(); }
    // False when the line settings are not the tool's to set (a raw network
    // line, whose device server keeps its own) for the port the next open
    // uses, or, while open, for the port that is open.
    virtual bool setsLineSettings() const { return true; }
    // On an open network line, how long its connect took in milliseconds (a
    // round trip to the device server); nothing on a local port.
    virtual std::optional<int> networkRoundTripMs() const { return std::nullopt; }
    // Why the line was last lost (DeviceLost), and where: a host and port
    // for a network line.
    SerialError lostError() const { return m_lostError; }
    QString lostDetail() const { return m_lostDetail; }
    virtual int inBufferCount() const = 0;
    // Only 0 is accepted: it discards what was received and not yet read.
    virtual void setInBufferCount(int count) = 0;
    // Raises the receive event now for bytes that have come in but not been
    // announced yet, so that a discard just after it loses none of them.
    virtual void takeArrived() {}
    virtual int outBufferCount() const = 0;
    // Only 0 is accepted: it discards what waits to be sent.
    virtual void setOutBufferCount(int count) = 0;
    // Queues the bytes for sending; throws NotOpen or Io.
    virtual void output(const QByteArray &bytes) = 0;
    // Takes every received byte.
    virtual QByteArray input() = 0;

    // The device of port n on this control.
    virtual QString deviceForPort(int n) const;

    // Between these two, the events that the caller's own reads and writes
    // raise are kept instead of emitted: the caller takes them up itself, so
    // no handler runs in the middle of its call. releaseEvents() returns them
    // in order and emits none.
    void holdEvents();
    bool holds(CommEvent event) const { return m_held.contains(event); }
    QList<CommEvent> releaseEvents();

signals:
    void onComm();

protected:
    void raise(CommEvent event);
    // Raises DeviceLost, saying why.
    void lose(SerialError why, const QString &detail = QString());
    void requireClosed() const;
    static void requireZero(int count);

private:
    int m_portNumber = 1;
    QString m_devicePath; // set by setDevicePath, cleared by setCommPort
    QString m_settingsText;
    LineSettings m_settings;
    CommEvent m_commEvent = CommEvent::None;
    bool m_holding = false;
    QList<CommEvent> m_held;
    SerialError m_lostError = SerialError::DeviceLost;
    QString m_lostDetail;
};
