// End to end: the window on an encoder behind a serial device server. The
// server is Debian's ser2net on the loopback address, in front of the
// virtual encoder's pseudo-terminal, as raw TCP and as RFC 2217.

#include "closed_window.h"
#include "delaying_proxy.h"
#include "ser2net_server.h"
#include "window_on_pty.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTcpSocket>
#include <QUrl>

namespace {
constexpr int kWait = 15000;

using Kind = Ser2NetServer::Kind;

struct RemoteWindow {
    WindowOnPty t;
    Ser2NetServer server;

    // The window started, ser2net serving the encoder; the port not yet opened.
    bool start(Kind kind)
    {
        if (!t.start())
            return false;
        QString why;
        if (!server.start(t.sim.slavePath(), kind, &why)) {
            qWarning("ser2net: %s", qPrintable(why));
            return false;
        }
        return true;
    }

    bool open(Kind kind) { return start(kind) && t.openPort(server.url()); }

    ~RemoteWindow()
    {
        if (QTest::currentTestFailed())
            std::fprintf(stderr, "--- ser2net ---\n%s\n", server.output().constData());
    }
};

void addKinds()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("raw TCP") << Kind::Raw;
    QTest::newRow("RFC 2217") << Kind::Rfc2217;
}
} // namespace

class TestRemoteWindow : public QObject {
    Q_OBJECT
private slots:
    void connectSaveAndPreset_data() { addKinds(); }
    void connectSaveAndPreset();
    void silentEncoderTimesOut_data() { addKinds(); }
    void silentEncoderTimesOut();
    void portInUseIsQuoted();
    void stalledServerGetsNoPile_data();
    void stalledServerGetsNoPile();
    void zeroBytesBehindEachReplyHideNone_data() { addKinds(); }
    void zeroBytesBehindEachReplyHideNone();
    void droppedMidPoll_data() { addKinds(); }
    void droppedMidPoll();
    void unreachableLines_data();
    void unreachableLines();
    void closeCancelsTheAttempt();
    void badAddressIsRefusedAtOnce_data();
    void badAddressIsRefusedAtOnce();
};

void TestRemoteWindow::connectSaveAndPreset()
{
    REQUIRE_SER2NET();
    QFETCH(Kind, kind);
    RemoteWindow r;
    r.t.sim.setStepPerSecond(10);
    QVERIFY(r.open(kind));
    Form1 &w = r.t.w;
    QCOMPARE(w.Label18->text(), QStringLiteral("正在加载配置参数"));

    QTRY_VERIFY_WITH_TIMEOUT(r.t.connected(), kWait);
    QCOMPARE(w.Label18->text(), QStringLiteral("配置参数读取成功"));
    QCOMPARE(w.Label19->text(), QStringLiteral("Pass"));
    QCOMPARE(w.Label20->text(), QStringLiteral("Ver0022"));
    QTRY_VERIFY_WITH_TIMEOUT(r.t.count(QStringLiteral("position")) >= 2, kWait);
    // The window's trace shows the encoder's frames exactly, whatever carries them.
    const QByteArray configRequest(
        reinterpret_cast<const char *>(w.module().FrameReadConfig.data()),
        qsizetype(w.module().FrameReadConfig.size()));
    QVERIFY(r.t.windowAccepted(r.t.replyTo(configRequest)));
    // The Telnet control is in the trace too, marked, and only over RFC 2217.
    const bool telnet =
        r.t.windowTrace.join(QLatin1Char('\n'))
            .contains(QStringLiteral("tx telnet  FF FB 2C  (WILL COM-PORT-OPTION)"));
    QCOMPARE(telnet, kind == Kind::Rfc2217);

    // A save with a value that holds 0xFF bytes, which Telnet must escape.
    w.Text4->setText(QStringLiteral("65535"));
    w.Text2->setText(QStringLiteral("16777215"));
    w.Command3->click();
    QTRY_COMPARE_WITH_TIMEOUT(w.Label18->text(), QStringLiteral("保存配置参数成功"), kWait);
    QCOMPARE(r.t.sim.reg(0x07), uint16_t(0xFFFF));
    QCOMPARE(r.t.sim.reg(0x0B), uint16_t(0x00FF));
    QCOMPARE(r.t.sim.reg(0x0C), uint16_t(0xFFFF));

    // Read back: the values the encoder holds come through the escaping too.
    w.Text4->setText(QStringLiteral("1"));
    w.Command2->click();
    QTRY_COMPARE_WITH_TIMEOUT(w.Text4->text(), QStringLiteral("65535"), kWait);
    QCOMPARE(w.Text2->text(), QStringLiteral("16777215"));
    // The read ends with the check registers; a preset asked before that is
    // taken over by the polling the check reply starts.
    const int polls = r.t.count(QStringLiteral("position"));
    QTRY_VERIFY_WITH_TIMEOUT(r.t.count(QStringLiteral("position")) > polls, kWait);

    w.Text9->setText(QStringLiteral("500000"));
    w.Command4->click();
    QTRY_COMPARE_WITH_TIMEOUT(r.t.count(QStringLiteral("preset")), 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(w.Text10->text().toInt() >= 500000, kWait);
    QVERIFY(r.t.messages.isEmpty());
    QCOMPARE(r.t.sim.wrongSpeedRuns(), 0);
}

void TestRemoteWindow::silentEncoderTimesOut()
{
    REQUIRE_SER2NET();
    QFETCH(Kind, kind);
    RemoteWindow r;
    SimFaults silent;
    silent.silent = true;
    r.t.sim.setFaults(silent);
    QVERIFY(r.open(kind));
    QTRY_VERIFY_WITH_TIMEOUT(!r.t.messages.isEmpty(), kWait);
    QCOMPARE(r.t.messages, QStringList{QStringLiteral("配置参数加载失败，请检查设备后重试")});
    verifyClosedWindow(r.t.w);
    // The requests did reach the encoder over the network: one read at a
    // time, repeated after each wait for its answer.
    QVERIFY(r.t.count(QStringLiteral("config")) >= 4);
}

// A device server whose port another client holds says so and hangs up:
// the operator reads its words with the connection error, and the window's
// trace calls them text, not a bad frame.
void TestRemoteWindow::portInUseIsQuoted()
{
    REQUIRE_SER2NET();
    RemoteWindow r;
    r.server.setKickOldUser(false);
    QVERIFY(r.start(Kind::Raw));
    QTcpSocket holder;
    holder.connectToHost(QHostAddress::LocalHost, quint16(QUrl(r.server.url()).port()));
    QVERIFY(holder.waitForConnected(kWait));
    QVERIFY(r.t.openPort(r.server.url()));
    QTRY_VERIFY_WITH_TIMEOUT(!r.t.messages.isEmpty(), kWait);
    QCOMPARE(r.t.messages, QStringList{QStringLiteral("串口错误")});
    QVERIFY2(r.t.details.first().contains(QStringLiteral("\"Port already in use\"")),
             qPrintable(r.t.details.first()));
    QVERIFY2(r.t.details.first().startsWith(QStringLiteral("连接已断开")),
             qPrintable(r.t.details.first()));
    verifyClosedWindow(r.t.w);
    QVERIFY(r.t.windowTrace.filter(QStringLiteral("bad CRC")).isEmpty());
}

void TestRemoteWindow::stalledServerGetsNoPile_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("stallMs");
    QTest::newRow("10 s") << Kind::Raw << 10000;
    QTest::newRow("40 s") << Kind::Raw << 40000;
    QTest::newRow("10 s, RFC 2217") << Kind::Rfc2217 << 10000;
}

// A relay in front of the device server that stalls, taking every request
// and forwarding none: the window probes instead of polling, one probe at a
// time, so the encoder gets a couple of requests when the line resumes,
// however long the stall, and polling goes on.
void TestRemoteWindow::stalledServerGetsNoPile()
{
    REQUIRE_SER2NET();
    QFETCH(Kind, kind);
    QFETCH(int, stallMs);
    RemoteWindow r;
    QVERIFY(r.start(kind));
    DelayingProxy relay(quint16(QUrl(r.server.url()).port()), 0, 0);
    QVERIFY(relay.listen());
    QUrl url(relay.url());
    url.setScheme(QUrl(r.server.url()).scheme());
    QVERIFY(r.t.openPort(url.toString()));
    QVERIFY(r.t.waitConnected());
    QElapsedTimer stall;
    stall.start();
    relay.setStalled(true);
    QTRY_COMPARE_WITH_TIMEOUT(r.t.w.Text10->accessibleDescription(), QStringLiteral("位置未更新"),
                              kWait);
    QTest::qWait(int(std::max<qint64>(0, stallMs - stall.elapsed()))); // the stall's length
    const int before = int(r.t.sim.received().size());
    relay.setStalled(false);
    // Looked at every few milliseconds, so that a poll sent after the first
    // answer is not counted with what the relay held.
    QVERIFY(QTest::qWaitFor([&] { return r.t.w.Text10->accessibleDescription().isEmpty(); }, kWait));
    const int piled = int(r.t.sim.received().size()) - before;
    qInfo("%d requests came when the line resumed", piled);
    QVERIFY2(piled <= 3, qPrintable(QStringLiteral("%1 requests came at once").arg(piled)));
    // And the position is polled again, several times a second.
    const int polled = r.t.count(QStringLiteral("position"));
    QTRY_VERIFY_WITH_TIMEOUT(r.t.count(QStringLiteral("position")) >= polled + 5, 3000);
    QVERIFY(r.t.messages.isEmpty());
}

// Three zero bytes behind each reply, through the device server: every
// answer is still taken by its own length.
void TestRemoteWindow::zeroBytesBehindEachReplyHideNone()
{
    REQUIRE_SER2NET();
    QFETCH(Kind, kind);
    RemoteWindow r;
    SimFaults f;
    f.trailer = QByteArray(3, '\0');
    r.t.sim.setFaults(f);
    r.t.sim.setStepPerSecond(1000);
    QVERIFY(r.open(kind));
    QVERIFY(r.t.waitConnected(kWait));
    QCOMPARE(r.t.w.Label19->text(), QStringLiteral("Pass"));
    QCOMPARE(r.t.w.Label20->text(), QStringLiteral("Ver0022"));
    const QString before = r.t.w.Text10->text();
    QTRY_VERIFY_WITH_TIMEOUT(r.t.w.Text10->text() != before, kWait);
    QVERIFY2(r.t.messages.isEmpty(), qPrintable(r.t.messages.join(QLatin1Char('\n'))));
}

void TestRemoteWindow::droppedMidPoll()
{
    REQUIRE_SER2NET();
    QFETCH(Kind, kind);
    RemoteWindow r;
    QVERIFY(r.open(kind));
    QTRY_VERIFY_WITH_TIMEOUT(r.t.connected(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(r.t.count(QStringLiteral("position")) >= 2, kWait);
    const QString where = QStringLiteral("127.0.0.1:%1").arg(r.server.port());
    r.server.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!r.t.messages.isEmpty(), kWait);
    QCOMPARE(r.t.messages, QStringList{QStringLiteral("串口错误")});
    QVERIFY2(r.t.details.first().contains(QStringLiteral("连接已断开")) &&
                 r.t.details.first().contains(where),
             qPrintable(r.t.details.first()));
    verifyClosedWindow(r.t.w);
}

void TestRemoteWindow::unreachableLines_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("says");
    // A port where nothing listens: refused at once.
    QTest::newRow("refused, raw") << "tcp"
                                  << "127.0.0.1"
                                  << "连接被拒绝";
    QTest::newRow("refused, RFC 2217") << "rfc2217"
                                       << "127.0.0.1"
                                       << "连接被拒绝";
    // The .invalid domain never resolves.
    QTest::newRow("no such host") << "rfc2217"
                                  << "encoder.invalid"
                                  << "无法解析主机名";
}

void TestRemoteWindow::unreachableLines()
{
    QFETCH(QString, scheme);
    QFETCH(QString, host);
    QFETCH(QString, says);
    WindowOnPty t;
    QVERIFY(t.start());
    const quint16 port = Ser2NetServer::freePort();
    QVERIFY(port != 0);
    // The open itself succeeds: the attempt runs while the window goes on.
    QVERIFY(t.openPort(QStringLiteral("%1://%2:%3").arg(scheme, host).arg(port)));
    QVERIFY(!t.w.MSComm1->portReady());
    QTRY_VERIFY_WITH_TIMEOUT(!t.messages.isEmpty(), kWait);
    QCOMPARE(t.messages, QStringList{QStringLiteral("串口错误")});
    const QString where = QStringLiteral("%1:%2").arg(host).arg(port);
    QVERIFY2(t.details.first().contains(says) && t.details.first().contains(where),
             qPrintable(t.details.first()));
    verifyClosedWindow(t.w);
    // The operator can try again at once; it fails the same way, once.
    t.messages.clear();
    t.details.clear();
    t.w.Command1->click();
    QTRY_VERIFY_WITH_TIMEOUT(!t.messages.isEmpty(), kWait);
    QVERIFY(t.details.first().contains(says));
    verifyClosedWindow(t.w);
}

void TestRemoteWindow::closeCancelsTheAttempt()
{
    REQUIRE_SER2NET();
    RemoteWindow r;
    QVERIFY(r.start(Kind::Rfc2217));
    Form1 &w = r.t.w;
    // By name, so the attempt starts with a lookup that cannot be done yet.
    const QString url = QStringLiteral("rfc2217://localhost:%1").arg(r.server.port());
    QVERIFY(r.t.openPort(url));
    QVERIFY(!w.MSComm1->portReady());
    QVERIFY(w.Command1->isEnabled());
    w.Command1->click(); // "关闭串口" while connecting
    verifyClosedWindow(w);

    // What the cancelled attempt would have done never shows: the next open
    // connects as usual, with no box raised in between.
    QVERIFY(r.t.openPort(url));
    QTRY_VERIFY_WITH_TIMEOUT(r.t.connected(), kWait);
    QVERIFY(r.t.messages.isEmpty());
    w.Command1->click();
    verifyClosedWindow(w);
}

void TestRemoteWindow::badAddressIsRefusedAtOnce_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("no port") << "rfc2217://127.0.0.1";
    QTest::newRow("port 0") << "tcp://127.0.0.1:0";
    QTest::newRow("port too high") << "tcp://127.0.0.1:65536";
    QTest::newRow("no host") << "rfc2217://:4001";
}

void TestRemoteWindow::badAddressIsRefusedAtOnce()
{
    QFETCH(QString, text);
    WindowOnPty t;
    QVERIFY(t.start());
    const QString status = t.w.Label18->text();
    QVERIFY(!t.openPort(text));
    // As for any port text that names no port: one box, and nothing changed.
    QCOMPARE(t.messages, QStringList{QStringLiteral("串口错误")});
    QVERIFY2(t.details.first().contains(QStringLiteral("网络地址无效")),
             qPrintable(t.details.first()));
    QVERIFY(!t.w.MSComm1->portOpen());
    QCOMPARE(t.w.Command1->text(), QStringLiteral("打开串口"));
    QVERIFY(t.w.Combo1->isEnabled());
    QVERIFY(!t.w.Timer2->isActive() && !t.w.Timer3->isActive());
    QCOMPARE(t.w.Label18->text(), status);
}

QTEST_MAIN(TestRemoteWindow)
#include "tst_remote_window.moc"
