#pragma once

// A pseudo-terminal pair for tests that need a real serial device: the tool
// opens slavePath(); the test reads and writes the master side.

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

class PtyPair {
public:
    PtyPair()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        const char *name = ::ptsname(m_master);
        if (!name)
            return;
        m_slave = QString::fromLocal8Bit(name);
        // Raw on the master side too, so no byte is translated or echoed.
        termios t{};
        if (::tcgetattr(m_master, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(m_master, TCSANOW, &t);
        }
    }
    ~PtyPair() { closeMaster(); }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return m_master >= 0 && !m_slave.isEmpty(); }
    QString slavePath() const { return m_slave; }
    int masterFd() const { return m_master; }

    bool write(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_master, bytes.constData() + done,
                                      static_cast<size_t>(bytes.size() - done));
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            if (n > 0)
                done += n;
            else
                waitFor(POLLOUT, 10);
        }
        return true;
    }

    // Whatever the tool has written so far (waits up to timeoutMs for the first byte).
    QByteArray read(int timeoutMs = 0)
    {
        QByteArray out;
        if (timeoutMs > 0)
            waitFor(POLLIN, timeoutMs);
        char buf[512];
        for (;;) {
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, n);
        }
        return out;
    }

    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    void waitFor(short events, int timeoutMs)
    {
        pollfd p{m_master, events, 0};
        ::poll(&p, 1, timeoutMs);
    }

    int m_master = -1;
    QString m_slave;
};
