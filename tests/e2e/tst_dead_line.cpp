// End to end: a network line that dies without a word. The virtual encoder
// sits behind ser2net inside a network namespace of the test's own, reached
// over a veth pair; once the window polls, nftables in the namespace drops
// every packet, so no FIN and no reset ever comes. The window must still say
// "连接已断开" within the keepalive bound, and close.

#include "closed_window.h"
#include "ser2net_server.h"
#include "socket_line.h"
#include "window_on_pty.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <unistd.h>

namespace {
// Puts ser2net and the far end of a veth pair into a network namespace, connects the window to it
// over TCP, and then drops all traffic inside. The helpers build on one another: tool() finds a
// program, run() runs it to its end, and Namespace strings such runs together and undoes them in
// its destructor. The test goes in a fixed order: namespace, encoder, server, connected window,
// then the drop rules, and from there it times how long the window takes to report the loss.
// Commands fail by returning false with the reason in `why`.
QString tool(const char *name)
{
    // The directories given here replace PATH in the search. The result is empty when the program
    // is in none of them, which is what REQUIRE_NETNS tests for.
    return QStandardPaths::findExecutable(
        QString::fromLatin1(name),
        {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")});
}

// Runs a command to its end; its output on failure.
bool run(const QString &program, const QStringList &args, QString *why,
         const QByteArray &input = {})
{
    QProcess p;
    // Error output joins normal output, so the readAll() below also carries what the command
    // complained about.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        *why = program + QStringLiteral(": ") + p.errorString();
        return false;
    }
    if (!input.isEmpty())
        p.write(input);
    // Closing the channel gives the command its end of input once the written bytes are out.
    // Without it `nft -f -` would go on waiting for more rules.
    p.closeWriteChannel();
    // Three things count as failure: no end within 20 s, a crash, and an exit code other than 0.
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *why = QStringLiteral("%1 %2: %3")
                   .arg(program, args.join(QLatin1Char(' ')),
                        QString::fromLocal8Bit(p.readAll()).trimmed());
        return false;
    }
    return true;
}

// A namespace with one end of a veth pair, the other end here; gone with it.
struct Namespace {
    const int id = int(::getpid() % 250) + 1;
    const QString name = QStringLiteral("encdead%1").arg(::getpid());
    // Linux allows 15 characters in an interface name; the remainder keeps this one to nine at
    // most.
    const QString here = QStringLiteral("edl%1h").arg(::getpid() % 100000);
    const QString there = QStringLiteral("edl%1n").arg(::getpid() % 100000);
    const QString hereAddress = QStringLiteral("10.213.%1.1").arg(id);
    const QString thereAddress = QStringLiteral("10.213.%1.2").arg(id);
    bool made = false;

    bool make(QString *why)
    {
        const QString ip = tool("ip");
        if (!run(ip, {"netns", "add", name}, why))
            return false;
        // Set before the links are made, so that the destructor also clears up when a later step
        // fails.
        made = true;
        const QString in = QStringLiteral("netns");
        // The order matters: the pair is made here, one end is moved, and that end gets its
        // address after the move, by commands run inside, because it is no longer visible from
        // here. The /30 leaves room for just the two ends. The first failing command ends the
        // chain.
        return run(ip, {"link", "add", here, "type", "veth", "peer", "name", there}, why) &&
               run(ip, {"link", "set", there, in, name}, why) &&
               run(ip, {"addr", "add", hereAddress + "/30", "dev", here}, why) &&
               run(ip, {"link", "set", here, "up"}, why) &&
               inside({tool("ip"), "addr", "add", thereAddress + "/30", "dev", there}, why) &&
               inside({tool("ip"), "link", "set", there, "up"}, why) &&
               inside({tool("ip"), "link", "set", "lo", "up"}, why);
    }
    bool inside(const QStringList &command, QString *why, const QByteArray &input = {})
    {
        return run(tool("ip"), QStringList{"netns", "exec", name} + command, why, input);
    }
    ~Namespace()
    {
        QString ignored;
        if (made) {
            // Removing one end of a veth pair removes the other too. Failures are ignored, since
            // after a half-finished make() the link may not exist.
            run(tool("ip"), {"link", "del", here}, &ignored);
            run(tool("ip"), {"netns", "del", name}, &ignored);
        }
    }
};

// Namespaces need root, iproute2 and nftables. The test command has them
// (tools/deps.d/sim.txt) and sets ENCODER_REQUIRE_NETNS: there a missing one
// fails the test instead of skipping it.
#define REQUIRE_NETNS()                                                                            \
    do {                                                                                           \
        QString missing;                                                                           \
        if (::geteuid() != 0)                                                                      \
            missing = QStringLiteral("not root");                                                  \
        else if (tool("ip").isEmpty() || tool("nft").isEmpty())                                    \
            missing = QStringLiteral("iproute2 or nftables is not installed");                     \
        if (!missing.isEmpty()) {                                                                  \
            if (qEnvironmentVariableIsSet("ENCODER_REQUIRE_NETNS"))                                \
                QFAIL(qPrintable(QStringLiteral("no network namespaces (%1), and the test "        \
                                                "command needs them (tools/deps.d/sim.txt)")       \
                                     .arg(missing)));                                              \
            QSKIP(qPrintable(QStringLiteral("no network namespaces: ") + missing));                \
        }                                                                                          \
    } while (false)

constexpr int kPort = 2217;
} // namespace

class TestDeadLine : public QObject {
    Q_OBJECT
private slots:
    void silentDeathIsFound();
};

void TestDeadLine::silentDeathIsFound()
{
    REQUIRE_SER2NET();
    // A macro, not a function, because QFAIL and QSKIP return from the function they stand in.
    REQUIRE_NETNS();
    // Declared before the server and its guard, so it is destroyed after them: the server is gone
    // before its namespace is deleted.
    Namespace ns;
    QString why;
    if (!ns.make(&why)) {
        if (qEnvironmentVariableIsSet("ENCODER_REQUIRE_NETNS"))
            QFAIL(qPrintable(QStringLiteral("no network namespace: ") + why));
        QSKIP(qPrintable(QStringLiteral("no network namespace: ") + why));
    }
    WindowOnPty t;
    QVERIFY(t.start());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile config(dir.filePath(QStringLiteral("ser2net.yaml")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // arg() replaces numbered markers, so the percent sign of the %YAML line stays as it is.
    config.write(QStringLiteral("%YAML 1.1\n---\n"
                                "connection: &encoder\n"
                                "  accepter: tcp,%1,%2\n"
                                "  connector: serialdev,%3,115200n81,local\n")
                     .arg(ns.thereAddress)
                     .arg(kPort)
                     .arg(t.sim.slavePath())
                     .toUtf8());
    // Closing writes out what is buffered; the server must find the whole file when it starts.
    config.close();
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    // The namespace separates the network but not the device files, so the server inside can open
    // the pseudo-terminal made out here. -n keeps it in the foreground, where QProcess can end it.
    server.start(tool("ip"), {"netns", "exec", ns.name, Ser2NetServer::program(), "-n", "-d", "-u",
                              "-c", config.fileName()});
    QVERIFY(server.waitForStarted(10000));
    const auto stopServer = qScopeGuard([&server] {
        server.kill();
        server.waitForFinished(10000);
    });
    // Listening once a connection is taken.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // A new socket for each try, closed at the end of the try, so the window does not find
            // the probe still connected from this side.
            QTcpSocket probe;
            probe.connectToHost(ns.thereAddress, kPort);
            return probe.waitForConnected(200);
        },
        15000));

    QVERIFY(t.openPort(QStringLiteral("tcp://%1:%2").arg(ns.thereAddress).arg(kPort)));
    // The line has to be working before it is cut: what is tested is the loss of a connection in
    // use, not a failed connect.
    QVERIFY(t.waitConnected());
    // Both chains have no rules, so their drop policy decides for every packet. Nothing from
    // inside gets out to tell this side that the peer is lost.
    QVERIFY(ns.inside({tool("nft"), "-f", "-"}, &why,
                      "table inet dead {\n"
                      "  chain in { type filter hook input priority 0; policy drop; }\n"
                      "  chain out { type filter hook output priority 0; policy drop; }\n"
                      "}\n"));
    // Started once the rules are in force, so the time nft itself takes does not count against the
    // window.
    QElapsedTimer dead;
    dead.start();
    // Unacknowledged polls end the line after kUnacknowledgedLimitMs; keepalive
    // after its probes; a few seconds more for a loaded machine.
    const int bound = std::max(kUnacknowledgedLimitMs,
                               1000 * (kKeepAliveIdleS + kKeepAliveIntervalS * kKeepAliveProbes)) +
                      8000;
    QTRY_VERIFY_WITH_TIMEOUT(!t.messages.isEmpty(), bound);
    // A held-up event loop can let the wait above end late and still succeed, so the time is
    // checked by itself.
    QVERIFY2(dead.elapsed() <= bound, qPrintable(QString::number(dead.elapsed())));
    // Exactly one box: the loss must not be reported a second time by a later poll.
    QCOMPARE(t.messages, QStringList{QStringLiteral("串口错误")});
    QVERIFY2(t.details.first().startsWith(QStringLiteral("连接已断开")),
             qPrintable(t.details.first()));
    verifyClosedWindow(t.w);
}

QTEST_MAIN(TestDeadLine)
#include "tst_dead_line.moc"
