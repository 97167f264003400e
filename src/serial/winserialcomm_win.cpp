#include "winserialcomm.h"

#include <windows.h>

#include <array>

struct WinSerialComm::Io {
    HANDLE port = INVALID_HANDLE_VALUE;
    OVERLAPPED read{};
    OVERLAPPED write{};
    std::array<char, kReceiveBufferSize> readBuffer{};
    QByteArray writing;
    bool reading = false;
    bool writeInFlight = false;

    Io()
    {
        // Manual-reset events: ReadFile and WriteFile reset them when they start.
        read.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        write.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~Io()
    {
        CloseHandle(read.hEvent);
        CloseHandle(write.hEvent);
    }
    void rearm(OVERLAPPED &o)
    {
        const HANDLE event = o.hEvent;
        o = OVERLAPPED{};
        o.hEvent = event;
    }

    // Where an overlapped operation whose event was set stands.
    enum class Outcome { Pending, Done, Failed };
    Outcome outcome(OVERLAPPED &o, DWORD *bytes)
    {
        if (GetOverlappedResult(port, &o, bytes, FALSE))
            return Outcome::Done;
        return GetLastError() == ERROR_IO_INCOMPLETE ? Outcome::Pending : Outcome::Failed;
    }
};

namespace {

// ReadFile and WriteFile on an overlapped handle: started unless they failed
// outright (done at once, the event is set as when pending).
bool started(BOOL result)
{
    return result || GetLastError() == ERROR_IO_PENDING;
}

QString win32Text(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString s =
        n ? QString::fromWCharArray(text, int(n)).trimmed() : QStringLiteral("error %1").arg(code);
    LocalFree(text);
    return s;
}

BYTE parityOf(char p)
{
    switch (p) {
    case 'e':
        return EVENPARITY;
    case 'o':
        return ODDPARITY;
    case 'm':
        return MARKPARITY;
    case 's':
        return SPACEPARITY;
    default:
        return NOPARITY;
    }
}

} // namespace

WinSerialComm::WinSerialComm(QObject *parent) : SerialComm(parent), m_io(std::make_unique<Io>())
{
    m_readNotifier.setHandle(m_io->read.hEvent);
    m_writeNotifier.setHandle(m_io->write.hEvent);
    m_readNotifier.setEnabled(false);
    m_writeNotifier.setEnabled(false);
    connect(&m_readNotifier, &QWinEventNotifier::activated, this, &WinSerialComm::readDone);
    connect(&m_writeNotifier, &QWinEventNotifier::activated, this, &WinSerialComm::writeDone);
}

WinSerialComm::~WinSerialComm()
{
    close();
}

SerialError WinSerialComm::openError(unsigned long win32Error)
{
    switch (win32Error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return SerialError::NotFound;
    // Windows opens a COM port for one program at a time and answers every
    // other with "access denied"; on a COM port that is what it means.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return SerialError::Busy;
    case ERROR_PRIVILEGE_NOT_HELD:
        return SerialError::PermissionDenied;
    default:
        return meansDeviceGone(win32Error) ? SerialError::NotFound : SerialError::Io;
    }
}

bool WinSerialComm::meansDeviceGone(unsigned long win32Error)
{
    switch (win32Error) {
    case ERROR_BAD_COMMAND:       // the driver no longer knows the handle
    case ERROR_DEVICE_REMOVED:    // a USB adapter pulled out
    case ERROR_OPERATION_ABORTED: // pending I/O ended by the driver going away
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_INVALID_HANDLE:
    case ERROR_HANDLE_EOF:
    case ERROR_BROKEN_PIPE:
        return true;
    default:
        return false;
    }
}

bool WinSerialComm::portOpen() const
{
    return m_io->port != INVALID_HANDLE_VALUE;
}

void WinSerialComm::setPortOpen(bool open)
{
    if (open == portOpen())
        return;
    if (open)
        this->open();
    else
        close();
}

void WinSerialComm::open()
{
    // The \\.\ form reaches COM10 and above too.
    const QString path = QStringLiteral("\\\\.\\") + device();
    const HANDLE h =
        CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                    0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        throw SerialException(openError(code), device() + QStringLiteral(": ") + win32Text(code));
    }
    const auto fail = [&](const char *step) {
        const DWORD code = GetLastError();
        CloseHandle(h);
        throw SerialException(SerialError::Io, device() + QStringLiteral(": ") +
                                                   QLatin1String(step) + QStringLiteral(": ") +
                                                   win32Text(code));
    };

    const LineSettings s = lineSettings();
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(h, &dcb))
        fail("GetCommState");
    dcb.BaudRate = DWORD(s.baudRate);
    dcb.ByteSize = BYTE(s.dataBits);
    dcb.Parity = parityOf(s.parity);
    dcb.StopBits = s.stopBits == 2 ? TWOSTOPBITS : s.stopBits == 3 ? ONE5STOPBITS : ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = dcb.Parity != NOPARITY;
    // Every byte passes unchanged: no handshake, no XON/XOFF, no NUL
    // stripping, no error character, no abort on a line error.
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    if (dcb.fDtrControl == DTR_CONTROL_HANDSHAKE)
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
    if (dcb.fRtsControl == RTS_CONTROL_HANDSHAKE || dcb.fRtsControl == RTS_CONTROL_TOGGLE)
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(h, &dcb))
        fail("SetCommState");
    // A hint only: drivers may keep buffers of their own size.
    SetupComm(h, kReceiveBufferSize, kTransmitBufferSize);
    // No time-outs: a read waits until the bytes it asks for have come, a
    // write until the driver has taken its bytes.
    COMMTIMEOUTS timeouts{};
    if (!SetCommTimeouts(h, &timeouts))
        fail("SetCommTimeouts");
    PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);

    m_io->port = h;
    m_received.clear();
    m_queued.clear();
    m_io->writeInFlight = false;
    m_readNotifier.setEnabled(true);
    m_writeNotifier.setEnabled(true);
    if (!startRead()) {
        const DWORD code = GetLastError();
        close();
        throw SerialException(SerialError::Io,
                              device() + QStringLiteral(": ReadFile: ") + win32Text(code));
    }
}

void WinSerialComm::close()
{
    if (!portOpen())
        return;
    m_readNotifier.setEnabled(false);
    m_writeNotifier.setEnabled(false);
    // The buffers of pending I/O must outlive it: cancel, then wait, for a
    // bounded time, for the end.
    CancelIoEx(m_io->port, nullptr);
    bool stuck = false;
    if (m_io->reading)
        stuck |= WaitForSingleObject(m_io->read.hEvent, kCancelWaitMs) != WAIT_OBJECT_0;
    if (m_io->writeInFlight)
        stuck |= WaitForSingleObject(m_io->write.hEvent, kCancelWaitMs) != WAIT_OBJECT_0;
    m_io->reading = false;
    m_io->writeInFlight = false;
    CloseHandle(m_io->port);
    m_io->port = INVALID_HANDLE_VALUE;
    ResetEvent(m_io->read.hEvent);
    ResetEvent(m_io->write.hEvent);
    if (stuck)
        forgetStuckIo();
    m_received.clear();
    m_queued.clear();
}

// I/O that no cancel ended still owns its buffer and OVERLAPPED: they are
// left to it, and the control goes on with new ones.
void WinSerialComm::forgetStuckIo()
{
    static_cast<void>(m_io.release());
    m_io = std::make_unique<Io>();
    m_readNotifier.setHandle(m_io->read.hEvent);
    m_writeNotifier.setHandle(m_io->write.hEvent);
}

// Asks for one byte: with no time-outs the read ends as soon as one has come,
// and readDone() then takes whatever else is queued. False if the read could
// not be started.
bool WinSerialComm::startRead()
{
    m_io->rearm(m_io->read);
    // Done at once or pending: either way the notifier delivers the event.
    m_io->reading = started(ReadFile(m_io->port, m_io->readBuffer.data(), 1, nullptr, &m_io->read));
    return m_io->reading;
}

void WinSerialComm::readDone()
{
    if (!portOpen())
        return;
    const qsizetype before = m_received.size();
    // input() may have taken the bytes already.
    if (collect() && m_received.size() > before)
        raise(CommEvent::Receive);
}

// Takes the byte the pending read has brought, if it has, and everything
// queued behind it, then reads on. False once the device has gone (the port
// is then closed and the window told).
bool WinSerialComm::collect()
{
    if (!m_io->reading)
        return true;
    DWORD n = 0;
    switch (m_io->outcome(m_io->read, &n)) {
    case Io::Outcome::Pending:
        return true;
    case Io::Outcome::Failed:
        lose();
        return false;
    case Io::Outcome::Done:
        break;
    }
    m_io->reading = false;
    if (n == 0) {
        // A read with no time-out that ends empty: the device has gone.
        lose();
        return false;
    }
    m_received.append(m_io->readBuffer.data(), qsizetype(n));
    takeQueuedInput();
    if (!portOpen())
        return false;
    if (!startRead()) {
        lose();
        return false;
    }
    return true;
}

int WinSerialComm::readQueued(void *portHandle, void *overlapped, char *buffer, unsigned long want,
                              unsigned long *win32Error)
{
    const HANDLE port = portHandle;
    OVERLAPPED &o = *static_cast<OVERLAPPED *>(overlapped);
    const HANDLE event = o.hEvent;
    o = OVERLAPPED{};
    o.hEvent = event;
    *win32Error = 0;
    if (!started(ReadFile(port, buffer, want, nullptr, &o))) {
        *win32Error = GetLastError();
        return -1;
    }
    bool cancelled = false;
    if (WaitForSingleObject(event, kQueuedReadWaitMs) != WAIT_OBJECT_0) {
        // Fewer bytes than reported: with no time-outs the read would wait
        // for the rest for good.
        CancelIoEx(port, &o);
        cancelled = true;
        if (WaitForSingleObject(event, kCancelWaitMs) != WAIT_OBJECT_0) {
            *win32Error = WAIT_TIMEOUT;
            return -1;
        }
    }
    DWORD n = 0;
    if (!GetOverlappedResult(port, &o, &n, FALSE)) {
        const DWORD code = GetLastError();
        // Our own cancel ends the read with the bytes it has.
        if (!cancelled || code != ERROR_OPERATION_ABORTED) {
            *win32Error = code;
            return -1;
        }
    }
    return int(n);
}

// Moves what the driver holds now into m_received, waiting for it no longer
// than readQueued() does.
void WinSerialComm::takeQueuedInput()
{
    DWORD errors = 0;
    COMSTAT stat{};
    if (!ClearCommError(m_io->port, &errors, &stat)) {
        if (meansDeviceGone(GetLastError()))
            lose();
        return;
    }
    DWORD want = std::min<DWORD>(stat.cbInQue, kReceiveBufferSize);
    while (want > 0) {
        unsigned long code = 0;
        const int n = readQueued(m_io->port, &m_io->read, m_io->readBuffer.data(), want, &code);
        if (n < 0) {
            // A read no cancel ended is still in flight: close() waits for it.
            m_io->reading = code == WAIT_TIMEOUT;
            lose();
            return;
        }
        m_received.append(m_io->readBuffer.data(), qsizetype(n));
        // Less than reported: the report is not to be trusted again now.
        if (DWORD(n) < want)
            return;
        if (!ClearCommError(m_io->port, &errors, &stat))
            return;
        want = std::min<DWORD>(stat.cbInQue, kReceiveBufferSize);
    }
}

bool WinSerialComm::startWrite()
{
    m_io->writing = m_queued;
    m_queued.clear();
    m_io->rearm(m_io->write);
    m_io->writeInFlight = started(WriteFile(m_io->port, m_io->writing.constData(),
                                            DWORD(m_io->writing.size()), nullptr, &m_io->write));
    return m_io->writeInFlight;
}

void WinSerialComm::writeDone()
{
    if (!portOpen() || !m_io->writeInFlight)
        return;
    DWORD n = 0;
    switch (m_io->outcome(m_io->write, &n)) {
    case Io::Outcome::Pending:
        return;
    case Io::Outcome::Failed:
        lose();
        return;
    case Io::Outcome::Done:
        break;
    }
    m_io->writeInFlight = false;
    ResetEvent(m_io->write.hEvent);
    if (!m_queued.isEmpty() && !startWrite())
        lose();
}

void WinSerialComm::lose()
{
    // Close first, as any unplug does, then tell the window once.
    close();
    raise(CommEvent::DeviceLost);
}

void WinSerialComm::failIo(unsigned long win32Error)
{
    if (meansDeviceGone(win32Error)) {
        lose();
        throw SerialException(SerialError::DeviceLost,
                              device() + QStringLiteral(": ") + win32Text(win32Error));
    }
    throw SerialException(SerialError::Io, device() + QStringLiteral(": ") + win32Text(win32Error));
}

// What input() would return now: the bytes taken, and once the pending read
// has brought its byte, that one and those queued behind it.
int WinSerialComm::inBufferCount() const
{
    if (!portOpen())
        return 0;
    int count = int(m_received.size());
    DWORD n = 0;
    if (m_io->reading && GetOverlappedResult(m_io->port, &m_io->read, &n, FALSE)) {
        DWORD errors = 0;
        COMSTAT stat{};
        count += int(n) + (ClearCommError(m_io->port, &errors, &stat) ? int(stat.cbInQue) : 0);
    }
    return count;
}

void WinSerialComm::takeArrived()
{
    if (!portOpen() || !m_io->reading)
        return;
    // A byte the driver holds ends the pending read at once; under Wine the
    // end can come a little after the byte.
    if (WaitForSingleObject(m_io->read.hEvent, 0) != WAIT_OBJECT_0) {
        DWORD errors = 0;
        COMSTAT stat{};
        if (!ClearCommError(m_io->port, &errors, &stat) || stat.cbInQue == 0)
            return;
        WaitForSingleObject(m_io->read.hEvent, kQueuedReadWaitMs);
    }
    // Taken and announced now, so that the discard that follows loses none.
    readDone();
}

void WinSerialComm::setInBufferCount(int count)
{
    requireZero(count);
    if (!portOpen() || !collect())
        return;
    // Only what is queued: aborting the pending read would end it with the
    // same code an unplugged adapter gives.
    if (!PurgeComm(m_io->port, PURGE_RXCLEAR))
        failIo(GetLastError());
    m_received.clear();
}

int WinSerialComm::outBufferCount() const
{
    if (!portOpen())
        return 0;
    DWORD errors = 0;
    COMSTAT stat{};
    const int driver = ClearCommError(m_io->port, &errors, &stat) ? int(stat.cbOutQue) : 0;
    const int inFlight = m_io->writeInFlight ? int(m_io->writing.size()) : 0;
    return int(m_queued.size()) + std::max(driver, inFlight);
}

void WinSerialComm::setOutBufferCount(int count)
{
    requireZero(count);
    if (!portOpen())
        return;
    m_queued.clear();
    const bool inFlight = m_io->writeInFlight;
    if (!PurgeComm(m_io->port, PURGE_TXCLEAR | (inFlight ? PURGE_TXABORT : 0)))
        failIo(GetLastError());
    if (inFlight) {
        // The aborted write ends at once; its code is ours, not the device's.
        if (WaitForSingleObject(m_io->write.hEvent, kCancelWaitMs) != WAIT_OBJECT_0) {
            lose(); // close() leaves the write its buffer
            throw SerialException(SerialError::DeviceLost,
                                  device() + QStringLiteral(": the driver kept an aborted write"));
        }
        m_io->writeInFlight = false;
        ResetEvent(m_io->write.hEvent);
    }
}

void WinSerialComm::output(const QByteArray &bytes)
{
    if (!portOpen())
        throw SerialException(SerialError::NotOpen);
    if (bytes.isEmpty())
        return;
    m_queued.append(bytes);
    if (!m_io->writeInFlight && !startWrite())
        failIo(GetLastError());
}

QByteArray WinSerialComm::input()
{
    if (portOpen())
        collect();
    QByteArray bytes;
    bytes.swap(m_received);
    return bytes;
}
