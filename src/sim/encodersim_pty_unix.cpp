// The virtual encoder's pseudo-terminal: the Unix side of EncoderSim.
#include "encodersim.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Speeds a termios speed code stands for, as far as a trace needs to name them.
constexpr struct {
    // A speed code need not equal the speed as a number, so it has to be looked up.
    speed_t code;
    int baud;
} kSpeeds[] = {
    {B1200, 1200},     {B2400, 2400},     {B4800, 4800},     {B9600, 9600},
    {B19200, 19200},   {B38400, 38400},   {B57600, 57600},   {B115200, 115200},
    {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
};

// Raw mode matters because frames are binary: 0x03, the read function, is also Ctrl-C, and 0x0D
// could be translated as a line end.
void makeRaw(int fd)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return;
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B115200);
    ::cfsetospeed(&t, B115200);
    ::tcsetattr(fd, TCSANOW, &t);
}
} // namespace

int EncoderSim::ptyBaudRate() const
{
    // On Linux the master side reports the settings the slave side was given.
    termios t{};
    // 0 stands for no line, or one whose settings cannot be read.
    if (m_master < 0 || ::tcgetattr(m_master, &t) != 0)
        return 0;
    const speed_t code = ::cfgetospeed(&t);
    for (const auto &s : kSpeeds)
        if (s.code == code)
            return s.baud;
    // A speed outside the table never equals m_baud, so onGap counts such a run as not understood.
    return -1;
}

bool EncoderSim::open(QString *error)
{
    close();
    const auto fail = [&](const char *what) {
        // The message is built before close, whose system calls may overwrite errno.
        if (error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(what),
                                                  QString::fromLocal8Bit(std::strerror(errno)));
        close();
        return false;
    };
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0)
        return fail("posix_openpt");
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    // The slave side cannot be opened until it has been granted and unlocked.
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return fail("unlockpt");
    const char *name = ::ptsname(m_master);
    if (!name)
        return fail("ptsname");
    // ptsname returns a static buffer that a later call may overwrite, so the name is copied.
    m_slavePath = QString::fromLocal8Bit(name);
    // Holding the slave side open keeps the master from hanging up whenever
    // the tool closes the port; raw mode means nothing is ever echoed back.
    m_slaveKeepOpen = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_slaveKeepOpen < 0)
        return fail("open slave");
    makeRaw(m_slaveKeepOpen);
    makeRaw(m_master);

    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EncoderSim::onReadable);
    return true;
}

void EncoderSim::closeLine()
{
    // The notifier goes before the descriptor is closed, so it never watches a closed or reused
    // number.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_slaveKeepOpen >= 0)
        ::close(m_slaveKeepOpen);
    if (m_master >= 0)
        ::close(m_master);
    // With both at -1 a second call closes nothing, which matters because open and the destructor
    // call close whatever the state.
    m_slaveKeepOpen = m_master = -1;
}

void EncoderSim::onReadable()
{
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        // The master is non-blocking, so an empty line gives an error and ends the loop. Requests
        // split between two reads are joined again in m_run.
        if (n <= 0)
            break;
        received(QByteArray(buf, n));
    }
}

qsizetype EncoderSim::putNoiseOnLine(const QByteArray &bytes)
{
    if (m_master < 0)
        return 0;
    // A single attempt with no retry; a partial write returns the smaller count.
    const ssize_t n = ::write(m_master, bytes.constData(), size_t(bytes.size()));
    return n > 0 ? n : 0;
}

void EncoderSim::writeLine(const QByteArray &bytes)
{
    qsizetype done = 0;
    // A short write continues at done. If nobody reads the line, 100 tries with waits of 10 ms
    // give up after about a second, and the rest of the bytes is dropped.
    for (int tries = 0; m_master >= 0 && done < bytes.size() && tries < 100; ++tries) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            // Waits for room in the line instead of spinning through the tries.
            pollfd p{m_master, POLLOUT, 0};
            ::poll(&p, 1, 10);
        }
    }
}
