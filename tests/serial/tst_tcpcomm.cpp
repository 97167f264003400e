// TcpComm against a scripted device server on the loopback address: what
// goes on the wire, how each kind of server is met, and how a line fails.
// The connect and negotiation timers are driven by calling their ticks.
#include "serial_error_of.h"
#include "tcpcomm.h"
#include "telnetlayer.h"
#include "wire_bytes.h"

#include "line_trace.h"
#include "socket_line.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

#include <QHostInfo>
#include <QSemaphore>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

using namespace telnet;

namespace {
constexpr int kWaitMs = 10000;

// A device server that answers as its script says; every byte it gets is kept.
struct ScriptedServer {
    QTcpServer server;
    QTcpSocket *peer = nullptr;
    QByteArray received;
    int connections = 0;
    int open = 0; // connections not yet ended by the client
    std::function<void(ScriptedServer &)> onConnect;
    // Called with everything received so far, after each arrival.
    std::function<void(ScriptedServer &)> onBytes;

    ScriptedServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            peer = server.nextPendingConnection();
            ++connections;
            ++open;
            QObject::connect(peer, &QTcpSocket::disconnected, [this] { --open; });
            QObject::connect(peer, &QTcpSocket::readyRead, [this] {
                received += peer->readAll();
                if (onBytes)
                    onBytes(*this);
            });
            if (onConnect)
                onConnect(*this);
        });
    }
    QString url(const char *scheme, const char *host = "127.0.0.1") const
    {
        return QStringLiteral("%1://%2:%3")
            .arg(QLatin1String(scheme), QLatin1String(host))
            .arg(server.serverPort());
    }
    void send(const QByteArray &bytes) { peer->write(bytes); }
};

// Every event of the control, and the input taken at each receive event.
struct Events {
    explicit Events(SerialComm &c) : comm(c)
    {
        QObject::connect(&comm, &SerialComm::onComm, [this] {
            seen << comm.commEvent();
            if (comm.commEvent() == CommEvent::Receive)
                input += comm.input();
        });
    }
    int count(CommEvent e) const { return int(seen.count(e)); }
    SerialComm &comm;
    QList<CommEvent> seen;
    QByteArray input;
};

// The warnings of the line's category, where the control says what it could not do.
struct Warnings {
    Warnings() { s_current = this, s_previous = qInstallMessageHandler(&Warnings::handle); }
    ~Warnings() { qInstallMessageHandler(s_previous), s_current = nullptr; }
    QString all() const { return lines.join(QLatin1Char('\n')); }
    QStringList lines;

    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (s_current && type == QtWarningMsg &&
            qstrcmp(context.category, lcEncoderLine().categoryName()) == 0) {
            s_current->lines << text;
            return;
        }
        s_previous(type, context, text);
    }
    static inline Warnings *s_current = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};

// The server's answer to a COM port command: the same, its code plus 100.
QByteArray answerTo(const QByteArray &command)
{
    QByteArray a = command;
    a[3] = char(uint8_t(a[3]) + kServerAnswerOffset);
    return a;
}

const QByteArray kWillComPort = wire({kIac, kWill, kComPortOption});

enum class Server {
    Accepts,         // DO COM-PORT-OPTION, then answers every setting
    AcceptsSilently, // DO, but never answers the settings
    Refuses,         // DONT COM-PORT-OPTION
    IgnoresRaw,      // not a word of Telnet: a raw server
    IgnoresTelnet,   // Telnet, but nothing about the COM port
};

void script(ScriptedServer &s, Server kind)
{
    s.onConnect = [kind](ScriptedServer &srv) {
        switch (kind) {
        case Server::Accepts:
        case Server::AcceptsSilently:
            srv.send(wire({kIac, kWill, kBinary, kIac, kDo, kBinary}));
            break;
        case Server::IgnoresTelnet:
            srv.send(wire({kIac, kWill, kSuppressGoAhead}));
            break;
        default:
            break;
        }
    };
    s.onBytes = [kind, answered = false](ScriptedServer &srv) mutable {
        if (!srv.received.contains(kWillComPort) || answered)
            return;
        if (kind == Server::Refuses) {
            srv.send(wire({kIac, kDont, kComPortOption}));
            answered = true;
        } else if (kind == Server::Accepts || kind == Server::AcceptsSilently) {
            if (!srv.received.contains(wire({kIac, kSb, kComPortOption}))) {
                srv.send(wire({kIac, kDo, kComPortOption}));
                return;
            }
            const QByteArray stop = TelnetLayer::setStopSize(1);
            if (kind == Server::Accepts && srv.received.contains(stop.left(4))) {
                for (const QByteArray &c :
                     {TelnetLayer::setBaudRate(9600), TelnetLayer::setDataSize(8),
                      TelnetLayer::setParity('e'), stop})
                    srv.send(answerTo(c));
                answered = true;
            }
        }
    };
}
} // namespace

Q_DECLARE_METATYPE(Server)

class TestTcpComm : public QObject {
    Q_OBJECT
private slots:
    void rawLinePassesEveryByte();
    void rfc2217Servers_data();
    void rfc2217Servers();
    void lateAcceptanceStillSetsTheLine();
    void bytesWaitUntilTheLineIsReady();
    void discardsGoToTheBoxBeforeTheNextSend();
    void failures_data();
    void failures();
    void connectTimeout();
    void closingCancelsTheAttempt();
    void closingAfterTheLookupEnded();
    void serverEndsTheConnection();
    void serverWordsAreQuoted_data();
    void serverWordsAreQuoted();
    void outputWhenClosedThrows();
    void keepAliveIsOnWhenConnected();
    void unacknowledgedBytesCountAsNotLeft();
};

void TestTcpComm::rawLinePassesEveryByte()
{
    ScriptedServer s;
    TcpComm comm;
    Events events(comm);
    comm.setDevicePath(s.url("tcp"));
    QVERIFY(!comm.portOpen() && !comm.setsLineSettings());
    comm.setPortOpen(true);
    QVERIFY(comm.portOpen());
    QTRY_VERIFY_WITH_TIMEOUT(comm.portReady(), kWaitMs);
    QCOMPARE(events.seen, QList<CommEvent>{CommEvent::Ready});
    QVERIFY(!comm.setsLineSettings());
    comm.output(allByteValues());
    QTRY_COMPARE_WITH_TIMEOUT(s.received.size(), qsizetype(256), kWaitMs);
    // Nothing but the data: no negotiation, no escaping.
    QCOMPARE(s.received, allByteValues());
    s.send(allByteValues());
    QTRY_COMPARE_WITH_TIMEOUT(events.input, allByteValues(), kWaitMs);
}

void TestTcpComm::rfc2217Servers_data()
{
    QTest::addColumn<Server>("server");
    QTest::addColumn<bool>("needsTimeout");
    QTest::addColumn<bool>("setsLineSettings");
    QTest::addColumn<bool>("escapes");
    QTest::addColumn<QString>("warning"); // empty: none
    QTest::newRow("accepts") << Server::Accepts << false << true << true << "";
    QTest::newRow("accepts, never confirms")
        << Server::AcceptsSilently << true << true << true << "did not confirm the line settings";
    QTest::newRow("refuses the COM port option")
        << Server::Refuses << false << false << true
        << "refuses COM-PORT-OPTION, so the line settings cannot be set";
    QTest::newRow("ignores it, raw server")
        << Server::IgnoresRaw << true << false << false
        << "does not answer COM-PORT-OPTION, so the line settings cannot be set";
    QTest::newRow("ignores it, Telnet server")
        << Server::IgnoresTelnet << true << false << true
        << "does not answer COM-PORT-OPTION, so the line settings cannot be set";
}

void TestTcpComm::rfc2217Servers()
{
    QFETCH(Server, server);
    QFETCH(bool, needsTimeout);
    QFETCH(bool, setsLineSettings);
    QFETCH(bool, escapes);
    QFETCH(QString, warning);
    ScriptedServer s;
    script(s, server);
    Warnings warnings;
    TcpComm comm;
    Events events(comm);
    comm.setDevicePath(s.url("rfc2217"));
    comm.setSettings(QStringLiteral("9600,e,8,1"));
    comm.setPortOpen(true);
    QTRY_VERIFY_WITH_TIMEOUT(s.received.contains(kWillComPort), kWaitMs);
    if (needsTimeout) {
        // Let what the server says arrive, and the line's answer to it go
        // back; the line still waits for the COM port answer. The answer to
        // the Telnet server's offer comes whenever the offer is read, on a
        // loaded machine after the open's own bytes.
        QTRY_VERIFY_WITH_TIMEOUT(server != Server::AcceptsSilently ||
                                     s.received.contains(TelnetLayer::setStopSize(1)),
                                 kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(server != Server::IgnoresTelnet ||
                                     s.received.contains(wire({kIac, kDo, kSuppressGoAhead})),
                                 kWaitMs);
        QVERIFY(!comm.portReady());
        comm.onNegotiationTimeout();
    }
    QTRY_VERIFY_WITH_TIMEOUT(comm.portReady(), kWaitMs);
    QCOMPARE(events.count(CommEvent::Ready), 1);
    QCOMPARE(comm.setsLineSettings(), setsLineSettings);
    if (setsLineSettings) {
        // The settings of the open, in the order RFC 2217 lists them.
        const QByteArray settings = TelnetLayer::setBaudRate(9600) + TelnetLayer::setDataSize(8) +
                                    TelnetLayer::setParity('e') + TelnetLayer::setStopSize(1);
        QVERIFY2(s.received.contains(settings), s.received.toHex(' ').constData());
    }
    if (warning.isEmpty())
        QVERIFY2(warnings.lines.isEmpty(), qPrintable(warnings.all()));
    else
        QVERIFY2(warnings.all().contains(warning), qPrintable(warnings.all()));

    const qsizetype before = s.received.size();
    const QByteArray data = wire({0x01, 0xFF, 0x02});
    comm.output(data);
    const QByteArray expected = escapes ? TelnetLayer::escape(data) : data;
    QTRY_VERIFY_WITH_TIMEOUT(s.received.size() >= before + expected.size(), kWaitMs);
    QCOMPARE(s.received.mid(before).toHex(' '), expected.toHex(' '));
    s.send(expected);
    QTRY_COMPARE_WITH_TIMEOUT(events.input.toHex(' '), data.toHex(' '), kWaitMs);
}

void TestTcpComm::lateAcceptanceStillSetsTheLine()
{
    ScriptedServer s;
    script(s, Server::IgnoresTelnet);
    Warnings warnings;
    TcpComm comm;
    comm.setDevicePath(s.url("rfc2217"));
    comm.setSettings(QStringLiteral("9600,e,8,1"));
    comm.setPortOpen(true);
    QTRY_VERIFY_WITH_TIMEOUT(s.received.contains(kWillComPort), kWaitMs);
    comm.onNegotiationTimeout();
    QVERIFY(comm.portReady() && !comm.setsLineSettings());
    // A loaded server that answers after all: its line is set from then on.
    s.send(wire({kIac, kDo, kComPortOption}));
    const QByteArray settings = TelnetLayer::setBaudRate(9600) + TelnetLayer::setDataSize(8) +
                                TelnetLayer::setParity('e') + TelnetLayer::setStopSize(1);
    QTRY_VERIFY_WITH_TIMEOUT(s.received.endsWith(settings), kWaitMs);
    QVERIFY(comm.setsLineSettings());
}

void TestTcpComm::bytesWaitUntilTheLineIsReady()
{
    ScriptedServer s;
    script(s, Server::Accepts);
    TcpComm comm;
    comm.setDevicePath(s.url("rfc2217"));
    comm.setSettings(QStringLiteral("9600,e,8,1"));
    comm.setPortOpen(true);
    const QByteArray first = wire({0x10, 0x11});
    const QByteArray second = wire({0x20, 0x21, 0x22});
    comm.output(first);
    QCOMPARE(comm.outBufferCount(), 2);
    // The send's discard empties what waits, as on a serial port.
    comm.setOutBufferCount(0);
    QCOMPARE(comm.outBufferCount(), 0);
    comm.output(second);
    QTRY_VERIFY_WITH_TIMEOUT(comm.portReady(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(s.received.endsWith(second), kWaitMs);
    QVERIFY(!s.received.contains(first));
    // After the settings and the discard the send asked for, never before.
    const qsizetype settings = s.received.indexOf(TelnetLayer::setStopSize(1));
    const qsizetype purge = s.received.indexOf(TelnetLayer::purge(Purge::TransmitBuffer));
    QVERIFY(settings >= 0 && purge > settings);
    QCOMPARE(s.received.indexOf(second), purge + TelnetLayer::purge(Purge::TransmitBuffer).size());
}

void TestTcpComm::discardsGoToTheBoxBeforeTheNextSend()
{
    ScriptedServer s;
    script(s, Server::Accepts);
    TcpComm comm;
    Events events(comm);
    comm.setDevicePath(s.url("rfc2217"));
    comm.setSettings(QStringLiteral("9600,e,8,1"));
    comm.setPortOpen(true);
    QTRY_VERIFY_WITH_TIMEOUT(comm.portReady(), kWaitMs);
    s.send(wire({0x55, 0x56}));
    QTRY_VERIFY_WITH_TIMEOUT(events.count(CommEvent::Receive) > 0, kWaitMs);
    const qsizetype before = s.received.size();
    // The discard after a read: nothing is on its way to the box yet...
    comm.setInBufferCount(0);
    QCOMPARE(comm.outBufferCount(), 0);
    // ...but it goes with the next send, and so does that send's own discard.
    comm.setInBufferCount(0);
    comm.setOutBufferCount(0);
    const QByteArray frame = wire({0x00, 0x03, 0x00, 0x15, 0x00, 0x02, 0xD4, 0x1E});
    comm.output(frame);
    const QByteArray expected = TelnetLayer::purge(Purge::ReceiveBuffer) +
                                TelnetLayer::purge(Purge::TransmitBuffer) + frame;
    QTRY_COMPARE_WITH_TIMEOUT(s.received.mid(before).toHex(' '), expected.toHex(' '), kWaitMs);
}

void TestTcpComm::failures_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<SerialError>("error");
    QTest::newRow("refused") << "127.0.0.1" << false << SerialError::ConnectionRefused;
    QTest::newRow("no such host") << "encoder.invalid" << false << SerialError::HostNotFound;
}

void TestTcpComm::failures()
{
    QFETCH(QString, host);
    QFETCH(SerialError, error);
    quint16 port = 0;
    {
        // A port where nothing listens any more.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    for (const char *scheme : {"tcp", "rfc2217"}) {
        TcpComm comm;
        Events events(comm);
        comm.setDevicePath(QStringLiteral("%1://%2:%3").arg(QLatin1String(scheme), host).arg(port));
        comm.setPortOpen(true);
        QVERIFY(comm.portOpen()); // the attempt goes on in the background
        QTRY_COMPARE_WITH_TIMEOUT(events.seen, QList<CommEvent>{CommEvent::DeviceLost}, kWaitMs);
        QVERIFY(!comm.portOpen());
        QCOMPARE(comm.lostError(), error);
        QCOMPARE(comm.lostDetail(), QStringLiteral("%1:%2").arg(host).arg(port));
        QCOMPARE(errorOf([&] { comm.output("x"); }), SerialError::NotOpen);
    }
}

void TestTcpComm::connectTimeout()
{
    ScriptedServer s;
    TcpComm comm;
    Events events(comm);
    // A name is looked up first, so the attempt is still at its beginning here.
    comm.setDevicePath(s.url("tcp", "localhost"));
    comm.setPortOpen(true);
    comm.onConnectTimeout();
    QCOMPARE(events.seen, QList<CommEvent>{CommEvent::DeviceLost});
    QCOMPARE(comm.lostError(), SerialError::HostNotFound);
    QVERIFY(!comm.portOpen());

    // An address needs no lookup: the tick ends the connection attempt itself.
    comm.setDevicePath(s.url("tcp"));
    comm.setPortOpen(true);
    comm.onConnectTimeout();
    QCOMPARE(events.count(CommEvent::DeviceLost), 2);
    QCOMPARE(comm.lostError(), SerialError::Unreachable);
    QCOMPARE(comm.lostDetail(), QStringLiteral("127.0.0.1:%1").arg(s.server.serverPort()));
    QVERIFY(!comm.portOpen());

    // Once connected, the tick has nothing to end.
    comm.setPortOpen(true);
    QTRY_VERIFY_WITH_TIMEOUT(comm.portReady(), kWaitMs);
    comm.onConnectTimeout();
    comm.onNegotiationTimeout();
    QVERIFY(comm.portReady());
    QCOMPARE(events.count(CommEvent::DeviceLost), 2);
}

void TestTcpComm::closingCancelsTheAttempt()
{
    ScriptedServer s;
    TcpComm comm;
    Events events(comm);
    comm.setDevicePath(s.url("rfc2217", "localhost"));
    comm.setPortOpen(true);
    comm.output(wire({0x01, 0x02}));
    comm.setPortOpen(false);
    QVERIFY(!comm.portOpen());
    QCOMPARE(comm.outBufferCount(), 0);
    // Whatever the cancelled attempt left behind, the next one is a fresh line.
    script(s, Server::Accepts);
    comm.setPortOpen(true);
    QTRY_VERIFY_WITH_TIMEOUT(comm.portReady(), kWaitMs);
    QCOMPARE(events.seen, QList<CommEvent>{CommEvent::Ready});
    QVERIFY(!s.received.contains(wire({0x01, 0x02})));
}

void TestTcpComm::closingAfterTheLookupEnded()
{
    // The server listens on 127.0.0.1 only; "localhost" is often ::1 first.
    ScriptedServer s;
    TcpComm comm;
    Events events(comm);
    comm.setDevicePath(s.url("tcp", "localhost"));
    comm.setPortOpen(true);
    // A lookup of the same name waits for the attempt's and is answered just
    // after it: answered on a thread of its own, it shows that the attempt's
    // lookup has ended and its result is on its way here.
    QThread other;
    QObject there;
    there.moveToThread(&other);
    other.start();
    QSemaphore answered;
    QHostInfo::lookupHost(QStringLiteral("localhost"), &there,
                          [&answered](const QHostInfo &) { answered.release(); });
    const bool ended = answered.tryAcquire(1, kWaitMs);
    other.quit();
    other.wait();
    QVERIFY(ended);
    comm.setPortOpen(false);
    // The next attempt still tries every address of the name.
    comm.setPortOpen(true);
    QTRY_VERIFY_WITH_TIMEOUT(comm.portReady(), kWaitMs);
    QCOMPARE(events.seen, QList<CommEvent>{CommEvent::Ready});
    // The cancelled attempt may have reached the server before it was
    // abandoned; what must be left is the one line in use.
    QTRY_COMPARE_WITH_TIMEOUT(s.open, 1, kWaitMs);
}

void TestTcpComm::serverEndsTheConnection()
{
    ScriptedServer s;
    TcpComm comm;
    Events events(comm);
    comm.setDevicePath(s.url("tcp"));
    comm.setPortOpen(true);
    QTRY_VERIFY_WITH_TIMEOUT(comm.portReady() && s.peer, kWaitMs);
    s.peer->close();
    QTRY_COMPARE_WITH_TIMEOUT(events.count(CommEvent::DeviceLost), 1, kWaitMs);
    QVERIFY(!comm.portOpen());
    QCOMPARE(comm.lostError(), SerialError::ConnectionLost);
    QCOMPARE(comm.lostDetail(), QStringLiteral("127.0.0.1:%1").arg(s.server.serverPort()));
}

void TestTcpComm::serverWordsAreQuoted_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("quoted"); // empty: nothing quoted
    QTest::newRow("port in use") << QByteArray("Port already in use\r\n")
                                 << "Port already in use";
    QTest::newRow("in two pieces") << QByteArray("Port already\r\n in use") << "Port already in use";
    QTest::newRow("a frame") << QByteArray::fromHex("000304000001002c2b") << "";
    QTest::newRow("text behind a frame")
        << QByteArray::fromHex("000304000001002c2b") + "Port already in use\r\n" << "";
    QTest::newRow("blanks only") << QByteArray(" \r\n") << "";
}

// What a device server says before it hangs up reaches the lost detail.
void TestTcpComm::serverWordsAreQuoted()
{
    QFETCH(QByteArray, sent);
    QFETCH(QString, quoted);
    ScriptedServer s;
    TcpComm comm;
    Events events(comm);
    comm.setDevicePath(s.url("tcp"));
    comm.setPortOpen(true);
    QTRY_VERIFY_WITH_TIMEOUT(comm.portReady() && s.peer, kWaitMs);
    s.send(sent);
    QTRY_COMPARE_WITH_TIMEOUT(events.input, sent, kWaitMs); // every byte passes all the same
    s.peer->close();
    QTRY_COMPARE_WITH_TIMEOUT(events.count(CommEvent::DeviceLost), 1, kWaitMs);
    QCOMPARE(comm.lostError(), SerialError::ConnectionLost);
    const QString where = QStringLiteral("127.0.0.1:%1").arg(s.server.serverPort());
    QCOMPARE(comm.lostDetail(),
             quoted.isEmpty() ? where : QStringLiteral("%1: \"%2\"").arg(where, quoted));
    // The next connection starts afresh.
    comm.setPortOpen(true);
    QTRY_VERIFY_WITH_TIMEOUT(comm.portReady() && s.connections == 2, kWaitMs);
    s.peer->close();
    QTRY_COMPARE_WITH_TIMEOUT(events.count(CommEvent::DeviceLost), 2, kWaitMs);
    QCOMPARE(comm.lostDetail(), where);
}

void TestTcpComm::outputWhenClosedThrows()
{
    TcpComm comm;
    comm.setDevicePath(QStringLiteral("tcp://box"));
    QCOMPARE(errorOf([&] { comm.setPortOpen(true); }), SerialError::BadAddress);
    QVERIFY(!comm.portOpen());
    QCOMPARE(errorOf([&] { comm.output("x"); }), SerialError::NotOpen);
    QCOMPARE(errorOf([&] { comm.setInBufferCount(1); }), SerialError::Unknown);
    QCOMPARE(comm.input(), QByteArray());
}

#ifdef Q_OS_LINUX
// The keepalive timer the system runs for the line's socket, read from the
// kernel's table of TCP sockets: "tr" 2 is the keepalive timer, and "when"
// the clock ticks until it fires. -1 when the socket is not found.
static int keepAliveTicks(quint16 serverPort)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray remote = QByteArray("0100007F:") +
                              QByteArray::number(serverPort, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // sl local rem st queues tr:when ...
        if (f.size() < 6 || f[2] != remote || f[3] != "01")
            continue;
        const QList<QByteArray> timer = f[5].split(':');
        if (timer.size() == 2 && timer[0] == "02")
            return int(timer[1].toUInt(nullptr, 16));
    }
    return -1;
}
#endif

void TestTcpComm::keepAliveIsOnWhenConnected()
{
#ifndef Q_OS_LINUX
    QSKIP("only Linux shows the table of its TCP sockets");
#else
    ScriptedServer s;
    TcpComm comm;
    comm.setDevicePath(s.url("tcp"));
    comm.setPortOpen(true);
    QTRY_VERIFY_WITH_TIMEOUT(comm.portReady(), kWaitMs);
    // Idle probes after 10 s, not the system's two hours.
    int ticks = -1;
    QTRY_VERIFY_WITH_TIMEOUT((ticks = keepAliveTicks(s.server.serverPort())) >= 0, kWaitMs);
    const long perSecond = sysconf(_SC_CLK_TCK);
    QVERIFY2(ticks <= (kKeepAliveIdleS + 1) * perSecond, qPrintable(QString::number(ticks)));
#endif
}

void TestTcpComm::unacknowledgedBytesCountAsNotLeft()
{
#ifndef Q_OS_LINUX
    QSKIP("only Linux tells the bytes a socket still holds");
#endif
    // A server that takes nothing: what is written stays with the sender.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(client.waitForConnected(kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), kWaitMs);
    QTcpSocket *peer = server.nextPendingConnection();
    peer->setReadBufferSize(1);
    QCOMPARE(unacknowledgedBytes(client.socketDescriptor()), 0);
    const QByteArray block(64 * 1024, 'x');
    for (int i = 0; i < 200 && unacknowledgedBytes(client.socketDescriptor()) == 0; ++i) {
        client.write(block);
        client.waitForBytesWritten(100);
    }
    QVERIFY(unacknowledgedBytes(client.socketDescriptor()) > 0);
    // Taken at last, it has left.
    peer->setReadBufferSize(0);
    peer->readAll();
    QTRY_VERIFY_WITH_TIMEOUT(
        (peer->readAll(),
         client.bytesToWrite() == 0 && unacknowledgedBytes(client.socketDescriptor()) == 0),
        kWaitMs);
}

QTEST_GUILESS_MAIN(TestTcpComm)
#include "tst_tcpcomm.moc"
