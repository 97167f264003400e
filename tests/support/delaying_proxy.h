#pragma once

// A loopback TCP relay that holds every piece it relays, in each direction,
// for a time drawn from [minMs, maxMs], keeping the order: a piece never
// overtakes the one before it, so pieces that fall due together go out in
// one write, as a slow network line joins what it held back. The draws come
// from a fixed seed, so a run is repeated exactly.

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

class DelayingProxy : public QObject {
public:
    DelayingProxy(quint16 upstreamPort, int minMs, int maxMs, quint32 seed = 1)
        : m_upstreamPort(upstreamPort), m_minMs(minMs), m_maxMs(maxMs), m_random(seed)
    {
        m_clock.start();
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }

    bool listen() { return m_server.listen(QHostAddress::LocalHost); }

    // A stalled relay goes on taking (and the system acknowledging) whatever
    // comes, in both directions, and forwards none of it until it resumes;
    // then it forwards all it held at once.
    void setStalled(bool stalled)
    {
        m_stalled = stalled;
        if (stalled)
            return;
        for (const std::shared_ptr<Pair> &p : m_pairs)
            for (Lane *lane : {&p->up, &p->down})
                release(*lane);
    }
    QString url() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    struct Held {
        qint64 dueMs;
        QByteArray bytes;
    };
    // One direction of one connection.
    struct Lane {
        QPointer<QTcpSocket> to;
        QList<Held> held;
        QTimer timer;
    };
    struct Pair {
        std::unique_ptr<QTcpSocket> client;
        std::unique_ptr<QTcpSocket> upstream;
        Lane up;   // client to upstream
        Lane down; // upstream to client
    };

    void accept()
    {
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            auto pair = std::make_shared<Pair>();
            pair->client.reset(s);
            pair->client->setParent(nullptr);
            pair->upstream = std::make_unique<QTcpSocket>();
            pair->up.to = pair->upstream.get();
            pair->down.to = pair->client.get();
            Pair *p = pair.get();
            for (Lane *lane : {&p->up, &p->down}) {
                lane->timer.setSingleShot(true);
                QObject::connect(&lane->timer, &QTimer::timeout, this,
                                 [this, lane] { release(*lane); });
            }
            QObject::connect(p->client.get(), &QTcpSocket::readyRead, this,
                             [this, p] { hold(p->up, p->client->readAll()); });
            QObject::connect(p->upstream.get(), &QTcpSocket::readyRead, this,
                             [this, p] { hold(p->down, p->upstream->readAll()); });
            QObject::connect(p->client.get(), &QTcpSocket::disconnected, this,
                             [p] { p->upstream->disconnectFromHost(); });
            QObject::connect(p->upstream.get(), &QTcpSocket::disconnected, this,
                             [p] { p->client->disconnectFromHost(); });
            p->upstream->connectToHost(QHostAddress::LocalHost, m_upstreamPort);
            m_pairs << pair;
        }
    }

    void hold(Lane &lane, const QByteArray &bytes)
    {
        if (bytes.isEmpty())
            return;
        const qint64 draw = m_minMs + qint64(m_random.bounded(m_maxMs - m_minMs + 1));
        qint64 due = m_clock.elapsed() + draw;
        if (!lane.held.isEmpty())
            due = std::max(due, lane.held.last().dueMs);
        lane.held << Held{due, bytes};
        schedule(lane);
    }

    void release(Lane &lane)
    {
        if (m_stalled)
            return;
        QByteArray out;
        while (!lane.held.isEmpty() && lane.held.first().dueMs <= m_clock.elapsed())
            out += lane.held.takeFirst().bytes;
        // Bytes for an upstream still connecting wait in its write buffer.
        if (!out.isEmpty() && lane.to)
            lane.to->write(out);
        schedule(lane);
    }

    void schedule(Lane &lane)
    {
        if (lane.held.isEmpty() || lane.timer.isActive())
            return;
        lane.timer.start(int(std::max<qint64>(0, lane.held.first().dueMs - m_clock.elapsed())));
    }

    QTcpServer m_server;
    quint16 m_upstreamPort;
    int m_minMs;
    int m_maxMs;
    QRandomGenerator m_random;
    QElapsedTimer m_clock;
    QList<std::shared_ptr<Pair>> m_pairs;
    bool m_stalled = false;
};
