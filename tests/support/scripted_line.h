#pragma once

// A line with a clock of its own for unit tests: waiting takes no time. A
// responder says what comes back to each request sent on the in-memory serial
// control, in pieces, each so many milliseconds after the request.

#include "memoryserialcomm.h"
#include "transaction.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <functional>

struct LinePiece {
    int afterMs = 0;
    QByteArray bytes;
};

class ScriptedLine : public LineWaiter {
public:
    // One request as it went out: the line settings and device of the open port.
    struct Request {
        QByteArray frame;
        LineSettings settings;
        QString device;
        int openCount = 0;
        qint64 atMs = 0;
    };
    using Responder =
        std::function<QList<LinePiece>(const QByteArray &request, const LineSettings &settings)>;

    explicit ScriptedLine(MemorySerialComm &comm) : m_comm(comm) {}

    void setResponder(Responder responder) { m_responder = std::move(responder); }

    bool waitForBytes(SerialComm &, int ms) override
    {
        takeNewRequests();
        m_waits << ms;
        if (!m_comm.portOpen())
            return false;
        if (m_comm.inBufferCount() > 0)
            return true;
        const auto next = std::min_element(m_due.begin(), m_due.end(),
                                           [](auto &a, auto &b) { return a.atMs < b.atMs; });
        if (next == m_due.end() || next->atMs > m_now + ms) {
            m_now += ms;
            return false;
        }
        m_now = std::max(m_now, next->atMs);
        const QByteArray bytes = next->bytes;
        m_due.erase(next);
        m_comm.receive(bytes);
        return true;
    }

    qint64 now() const { return m_now; }
    qint64 nowMs() const override { return m_now; }
    QList<int> waits() const { return m_waits; }
    QList<Request> requests()
    {
        takeNewRequests();
        return m_requests;
    }

private:
    struct Due {
        qint64 atMs;
        QByteArray bytes;
    };

    void takeNewRequests()
    {
        const QList<QByteArray> sent = m_comm.sent();
        for (qsizetype i = m_seen; i < sent.size(); ++i) {
            m_requests << Request{sent[i], m_comm.lineSettings(), m_comm.device(),
                                  m_comm.openCount(), m_now};
            if (m_responder)
                for (const LinePiece &p : m_responder(sent[i], m_comm.lineSettings()))
                    m_due << Due{m_now + p.afterMs, p.bytes};
        }
        m_seen = sent.size();
    }

    MemorySerialComm &m_comm;
    Responder m_responder;
    QList<Due> m_due;
    QList<int> m_waits;
    QList<Request> m_requests;
    qsizetype m_seen = 0;
    qint64 m_now = 0;
};
