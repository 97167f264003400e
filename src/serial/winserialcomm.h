#pragma once

#include "serialcomm.h"

#include <QByteArray>
#include <QWinEventNotifier>

#include <memory>

// The serial control on a Windows COM port, on the Win32 communications API.
// Receiving is an overlapped ReadFile whose event a QWinEventNotifier
// watches, so every byte is handed over on the window's own thread; writing
// is an overlapped WriteFile, one at a time, with the rest queued behind it.
// No flow control; the modem lines stay as the driver keeps them.
class WinSerialComm : public SerialComm {
    Q_OBJECT
public:
    explicit WinSerialComm(QObject *parent = nullptr);
    ~WinSerialComm() override;

    bool portOpen() const override;
    void setPortOpen(bool open) override;
    int inBufferCount() const override;
    void setInBufferCount(int count) override;
    int outBufferCount() const override;
    void setOutBufferCount(int count) override;
    void output(const QByteArray &bytes) override;
    QByteArray input() override;

    // What a failed CreateFileW on a COM port means.
    static SerialError openError(unsigned long win32Error);
    // True for the codes a port reports once its device has gone away (a USB
    // adapter pulled out, its driver unloaded).
    static bool meansDeviceGone(unsigned long win32Error);

private:
    struct Io;

    void open();
    void close();
    bool startRead();
    void readDone();
    bool collect();
    bool startWrite();
    void writeDone();
    void takeQueuedInput();
    void lose();
    [[noreturn]] void failIo(unsigned long win32Error);

    std::unique_ptr<Io> m_io;
    QWinEventNotifier m_readNotifier;
    QWinEventNotifier m_writeNotifier;
    QByteArray m_received; // taken from the driver, not yet read by input()
    QByteArray m_queued;   // waiting behind the write in flight
};
