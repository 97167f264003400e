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
    void takeArrived() override;
    int outBufferCount() const override;
    void setOutBufferCount(int count) override;
    void output(const QByteArray &bytes) override;
    QByteArray input() override;

    // What a failed CreateFileW on a COM port means.
    static SerialError openError(unsigned long win32Error);
    // True for the codes a port reports once its device has gone away (a USB
    // adapter pulled out, its driver unloaded).
    static bool meansDeviceGone(unsigned long win32Error);

    // How long a read of bytes the driver reports queued may take, and how
    // long a cancelled read may take to end.
    static constexpr unsigned long kQueuedReadWaitMs = 50;
    static constexpr unsigned long kCancelWaitMs = 1000;
    // Reads up to `want` bytes the driver reports queued on the overlapped
    // port handle into `buffer`, through `overlapped` (an OVERLAPPED with a
    // manual-reset event). The report may be more than is there (another
    // program on the same port took some): after kQueuedReadWaitMs the read
    // is cancelled and ends with what it has. Returns how many bytes came, or
    // -1 when the port failed (*win32Error says how) or the cancelled read
    // did not end within kCancelWaitMs (the buffer is then still the
    // driver's, and *win32Error is WAIT_TIMEOUT).
    static int readQueued(void *port, void *overlapped, char *buffer, unsigned long want,
                          unsigned long *win32Error);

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
    void forgetStuckIo();
    void lose();
    [[noreturn]] void failIo(unsigned long win32Error);

    std::unique_ptr<Io> m_io;
    QWinEventNotifier m_readNotifier;
    QWinEventNotifier m_writeNotifier;
    QByteArray m_received; // taken from the driver, not yet read by input()
    QByteArray m_queued;   // waiting behind the write in flight
};
