#pragma once

// The encoder's side of a pseudo-terminal, small enough to read at a glance:
// it answers the tool's requests with CRC-valid replies and can echo every
// request first, as two-wire RS485 adapters do. Tests that need faults build
// them around it (noise bursts, a closed master).

#include "replies.h"

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

#include <memory>
#include <unistd.h>

class LineResponder : public QObject {
public:
    explicit LineResponder(int masterFd, QObject *parent = nullptr)
        : QObject(parent), m_fd(masterFd),
          m_notifier(std::make_unique<QSocketNotifier>(masterFd, QSocketNotifier::Read))
    {
        connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { onReadable(); });
    }

    // Stops watching the descriptor (before the test closes it).
    void detach() { m_notifier.reset(); }

    void setEcho(bool echo) { m_echo = echo; }
    // While silent, requests are read and counted but not answered (an
    // echoing adapter still echoes them).
    void setSilent(bool silent) { m_silent = silent; }
    void setPosition(uint32_t position) { m_position = position; }

    int requests() const { return m_requests; }
    int positionRequests() const { return m_positionRequests; }

    // 21 configuration registers that every control can show.
    static QByteArray configRegisters()
    {
        QByteArray regs(42, '\0');
        const auto put = [&regs](int reg, int value) {
            regs[2 * reg] = char(value >> 8);
            regs[2 * reg + 1] = char(value & 0xFF);
        };
        put(0x00, 1);    // address
        put(0x01, 5);    // baud-rate entry
        put(0x03, 3);    // protocol code shown as the first entry
        put(0x07, 3600); // resolution per turn
        put(0x0C, 4096); // low word of the cycle value
        return regs;
    }

private:
    void onReadable()
    {
        char buf[256];
        for (;;) {
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n <= 0)
                break;
            m_pending.append(buf, n);
        }
        takeRequests();
    }

    // Requests are cut by their known lengths; a byte that starts no request
    // is skipped, so a stray byte costs at most one request.
    void takeRequests()
    {
        for (;;) {
            if (m_pending.size() < 2)
                return;
            const auto *p = reinterpret_cast<const uint8_t *>(m_pending.constData());
            int length = 0;
            if (p[0] == 0x00 && p[1] == 0x03)
                length = 8;
            else if (p[0] == 0x00 && p[1] == 0x10 && m_pending.size() >= 7)
                length = 7 + p[6] + 2;
            else if (p[0] == 0x00 && p[1] == 0x10)
                return;
            if (length == 0 || (m_pending.size() >= length && !crcMatches(p, length))) {
                m_pending.remove(0, 1);
                continue;
            }
            if (m_pending.size() < length)
                return;
            const QByteArray request = m_pending.left(length);
            m_pending.remove(0, length);
            answer(request);
        }
    }

    void answer(const QByteArray &request)
    {
        ++m_requests;
        const auto *p = reinterpret_cast<const uint8_t *>(request.constData());
        const int start = readU16(p + 2);
        const int count = readU16(p + 4);
        if (p[1] == 0x03 && start == 0x15)
            ++m_positionRequests;
        if (m_silent) {
            if (m_echo)
                send(request);
            return;
        }
        QByteArray reply;
        if (p[1] == 0x10)
            reply = replies::writeAck(start, count);
        else if (start == 0x00)
            reply = replies::config(configRegisters());
        else if (start == 0x15)
            reply = replies::position(m_position);
        else if (start == 0x17)
            reply = replies::check({0, 1, 0, 1, 0, 1});
        else if (start == 0x1B)
            reply = replies::version(21);
        else
            reply = replies::exception();
        send((m_echo ? request : QByteArray()) + reply);
    }

    void send(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::write(m_fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (n <= 0)
                return; // the tool has gone; the test will notice
            done += n;
        }
    }

    int m_fd;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_pending;
    bool m_echo = false;
    bool m_silent = false;
    uint32_t m_position = 12345;
    int m_requests = 0;
    int m_positionRequests = 0;
};
