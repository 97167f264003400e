// End to end: encoder-cli on an encoder behind ser2net, over RFC 2217 (which
// sets the line, so scan works as on a local port; the rescue is in
// tst_cli_rescue) and raw TCP (whose line settings are the server's own).

#include "cli_process.h"
#include "ser2net_server.h"
#include "window_on_pty.h"

#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

namespace {
// The requests of a line trace and the answers taken, without time stamps.
// A try repeated on a loaded machine (and what it gave) is left out.
QStringList frames(const QString &trace)
{
    QStringList out;
    for (const QString &line : trace.split(QLatin1Char('\n'))) {
        const TraceLine l = parseTraceLine(line);
        // Answers that were not accepted are dropped before the comparison with the last frame, so
        // a request and its repeat become neighbours. For example tx A, rejected rx, tx A,
        // accepted rx B gives just "tx A" and "rx B".
        if (l.direction.isEmpty() ||
            (l.direction == QLatin1String("rx") && !l.note.startsWith(QLatin1String("accepted"))))
            continue;
        // The direction is part of the text, so an answer with the same bytes as its request is
        // not taken for a repeat.
        const QString frame =
            l.direction + QLatin1Char(' ') + QString::fromLatin1(l.bytes.toHex(' '));
        // Only neighbours are merged; the same request sent again later, after an accepted answer,
        // stays in the list.
        if (out.isEmpty() || out.last() != frame)
            out << frame;
    }
    return out;
}
} // namespace

// Each test builds its own chain: encoder-cli connects over TCP to a ser2net server, which opens
// the simulator's pseudo-terminal. Nothing is shared between tests, so there is no init() or
// cleanup(). The simulator is declared before the server and therefore outlives it, as the server
// works on the simulator's device.
class TestCliRemote : public QObject {
    Q_OBJECT
private slots:
    void readSetScanAndTrace();
    void scanOnARawLineTriesTheServersSettings();
    void scanSaysWhatItTriedOnANetworkLine();
    void watchNamesTheDeviceServerItLost_data();
    void watchNamesTheDeviceServerItLost();
    void aLineChangeOverRawTcpIsRefusedUnlessForced();
    void portInUseIsQuoted();
};

void TestCliRemote::readSetScanAndTrace()
{
    REQUIRE_SER2NET();
    EncoderSim sim;
    QVERIFY(sim.open());
    sim.setStepPerSecond(0);
    Ser2NetServer server;
    QString why;
    QVERIFY2(server.start(sim.slavePath(), Ser2NetServer::Kind::Rfc2217, &why), qPrintable(why));
    const QString url = server.url();

    const CliOutcome read = runCliProgram({"--port", url, "read"});
    QVERIFY2(read.finished && read.exitCode == 0, qPrintable(read.err));
    QVERIFY2(read.out.contains(QStringLiteral("Ver0022")), qPrintable(read.out));

    // 65535 puts two FF bytes in the data, and FF is also the byte that opens a Telnet command. It
    // has to be doubled on the way out and made single again at the other end; the register shows
    // whether both ends did so.
    const CliOutcome set = runCliProgram({"--port", url, "set", "resolution=65535"});
    QVERIFY2(set.finished && set.exitCode == 0, qPrintable(set.err));
    QCOMPARE(sim.reg(0x07), uint16_t(0xFFFF));

    // A scan may wait out several settings that get no answer, so the timeout is kept short.
    const CliOutcome scan = runCliProgram({"--port", url, "--timeout", "200", "scan"});
    QVERIFY2(scan.finished && scan.exitCode == 0, qPrintable(scan.err));
    QVERIFY2(scan.out.startsWith(url + QStringLiteral("  115200 baud, no parity")),
             qPrintable(scan.out));

    // The trace shows the same frames as on the encoder's own device; the
    // Telnet control only on the debug level of the line category.
    const CliOutcome remote = runCliProgram({"--port", url, "--trace", "read"});
    const CliOutcome local = runCliProgram({"--port", sim.slavePath(), "--trace", "read"});
    QVERIFY2(remote.exitCode == 0 && local.exitCode == 0, qPrintable(remote.err + local.err));
    // The count comes before the comparison because two empty lists would also be equal, for
    // example if the trace format changed and no line could be parsed.
    QVERIFY2(frames(remote.err).size() == 8, qPrintable(remote.err));
    QVERIFY2(frames(remote.err) == frames(local.err), qPrintable(remote.err + local.err));
    QVERIFY2(!remote.err.contains(QStringLiteral("telnet")), qPrintable(remote.err));
    qputenv("QT_LOGGING_RULES", "encoder.line.debug=true");
    const CliOutcome debug = runCliProgram({"--port", url, "read"});
    // Unset before the result is checked: a failed check returns from the function at once, and
    // the rule would then stay on for the tests that follow.
    qunsetenv("QT_LOGGING_RULES");
    QVERIFY2(debug.exitCode == 0, qPrintable(debug.err));
    QVERIFY2(debug.err.contains(QStringLiteral("tx telnet  FF FB 2C  (WILL COM-PORT-OPTION)")),
             qPrintable(debug.err));
    // Over RFC 2217 the program sets the speed of the remote port itself, which is why scan can go
    // through the settings there.
    QVERIFY2(debug.err.contains(QStringLiteral("SET-BAUDRATE")), qPrintable(debug.err));
}

void TestCliRemote::scanOnARawLineTriesTheServersSettings()
{
    REQUIRE_SER2NET();
    EncoderSim sim;
    QVERIFY(sim.open());
    // A speed other than the 115200 the encoder starts with, so an answer shows that the server's
    // 9600 was really used.
    QVERIFY(sim.setBaudRate(9600));
    Ser2NetServer server;
    QString why;
    // The box is set to the encoder's speed; the tool cannot change it.
    QVERIFY2(server.start(sim.slavePath(), Ser2NetServer::Kind::Raw, &why, 9600), qPrintable(why));
    const CliOutcome scan = runCliProgram({"--port", server.url(), "--timeout", "200", "scan"});
    QVERIFY2(scan.finished && scan.exitCode == 0, qPrintable(scan.err));
    QVERIFY2(scan.err.contains(QStringLiteral("the line settings of this connection are the "
                                              "device server's own; trying only those")),
             qPrintable(scan.err));
    // On a raw line the program neither sets nor learns the server's speed, so the place of
    // "115200 baud, no parity" is taken by these words.
    QVERIFY2(
        scan.out.startsWith(server.url() + QStringLiteral("  the device server's line settings")),
        qPrintable(scan.out));
    QVERIFY2(scan.out.contains(QStringLiteral("set to 9600")), qPrintable(scan.out));
    // The simulator's own log is the proof: a scan that ran through the settings in vain would
    // send the same request many times at the one speed the server has.
    QCOMPARE(sim.received().size(), 1); // one try, not eighteen
    QCOMPARE(sim.wrongSpeedRuns(), 0);
}

void TestCliRemote::scanSaysWhatItTriedOnANetworkLine()
{
    REQUIRE_SER2NET();
    EncoderSim sim;
    QVERIFY(sim.open());
    // The encoder listens at 9600 while the server below stays at 115200, so the single possible
    // try gets no answer and scan ends with 1.
    QVERIFY(sim.setBaudRate(9600));
    Ser2NetServer server;
    QString why;
    // The box is at another speed than the encoder: nothing it can set answers.
    QVERIFY2(server.start(sim.slavePath(), Ser2NetServer::Kind::Raw, &why, 115200),
             qPrintable(why));
    const CliOutcome raw = runCliProgram({"--port", server.url(), "--timeout", "200", "scan"});
    QVERIFY2(raw.finished && raw.exitCode == 1, qPrintable(raw.err));
    // Matched up to the line end, so the count "1 of 18" is the last thing said and no general
    // advice follows in the same line.
    QVERIFY2(raw.err.contains(QStringLiteral("no encoder answered on %1 at the device server's "
                                             "own line settings, the only ones a tcp:// line "
                                             "has (rfc2217:// lets the tool set them): tried 1 "
                                             "of 18 settings\n")
                                  .arg(server.url())),
             qPrintable(raw.err));

    // Nothing listens there.
    const quint16 port = Ser2NetServer::freePort();
    const QString nowhere = QStringLiteral("tcp://127.0.0.1:%1").arg(port);
    // Here the line itself cannot be opened, which is a different failure from silence: the
    // message has to give the reason and the address and say that no setting was tried.
    const CliOutcome none = runCliProgram({"--port", nowhere, "scan"});
    QVERIFY2(none.finished && none.exitCode == 1, qPrintable(none.err));
    QVERIFY2(none.err.contains(QStringLiteral("no encoder answered on %1: it could not be opened "
                                              "(connection refused, 127.0.0.1:%2), so no "
                                              "setting was tried\n")
                                   .arg(nowhere)
                                   .arg(port)),
             qPrintable(none.err));
    // Words about settings that failed would be untrue when none was tried.
    QVERIFY(!none.err.contains(QStringLiteral("any of its")));
}

void TestCliRemote::watchNamesTheDeviceServerItLost_data()
{
    // The kind travels as an int, which QFETCH can handle without registering the enum as a meta
    // type; the test casts it back when it starts the server.
    QTest::addColumn<int>("kind");
    QTest::newRow("tcp://") << int(Ser2NetServer::Kind::Raw);
    QTest::newRow("rfc2217://") << int(Ser2NetServer::Kind::Rfc2217);
}

void TestCliRemote::watchNamesTheDeviceServerItLost()
{
    REQUIRE_SER2NET();
    QFETCH(int, kind);
    EncoderSim sim;
    QVERIFY(sim.open());
    Ser2NetServer server;
    QString why;
    QVERIFY2(server.start(sim.slavePath(), Ser2NetServer::Kind(kind), &why), qPrintable(why));
    // watch runs until its line is lost, and the server has to be stopped while it runs, so the
    // process is driven here instead of through runCliProgram(), which returns the finished
    // outcome.
    QProcess p;
    p.setProgram(QStringLiteral(ENCODER_CLI_PROGRAM));
    p.setArguments({"--port", server.url(), "watch"});
    // Connected before the start, so an early end of the program is counted too.
    QSignalSpy done(&p, &QProcess::finished);
    p.start();
    QVERIFY(p.waitForStarted(10000));
    QByteArray out;
    // The macro evaluates its expression again on each poll, and each time the new output is added
    // to out, so lines that arrive in pieces are counted once. Two lines show that positions are
    // being read before the server goes away.
    QTRY_VERIFY_WITH_TIMEOUT((out += p.readAllStandardOutput()).count('\n') >= 2, 20000);
    server.stop();
    // The count is looked at first because wait() only reacts to a signal that comes after it is
    // called; if the program had already ended, it would wait the full 20 seconds and fail.
    QVERIFY(done.count() > 0 || done.wait(20000));
    QCOMPARE(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("the line to 127.0.0.1:%1 was lost during the position "
                                         "read (connection closed by the device server)")
                              .arg(server.port())),
             qPrintable(err));
}

namespace {
int writesIn(const QList<SimFrame> &frames)
{
    // A frame counts as a write when its second byte is 0x10. The size is tested first, since
    // at(1) must not be called on a frame of one byte.
    return int(std::count_if(frames.begin(), frames.end(), [](const SimFrame &f) {
        return f.bytes.size() > 1 && uint8_t(f.bytes.at(1)) == 0x10;
    }));
}
} // namespace

// The steps share one encoder and one server, so their order matters. Both refusals come first,
// while no write has been received; the forced change comes near the end, because it moves the
// encoder to 9600 while the server stays at 115200, and after that nothing can reach it over this
// server.
void TestCliRemote::aLineChangeOverRawTcpIsRefusedUnlessForced()
{
    REQUIRE_SER2NET();
    EncoderSim sim;
    QVERIFY(sim.open());
    sim.setStepPerSecond(0);
    Ser2NetServer server;
    QString why;
    QVERIFY2(server.start(sim.slavePath(), Ser2NetServer::Kind::Raw, &why), qPrintable(why));
    const QString url = server.url();
    // The end of the message is the same for set and write, so both checks use this text; only set
    // is also checked for the two line settings named before it.
    const QString refused = QStringLiteral(
        "over tcp:// the device server keeps its own line settings: the encoder could not be "
        "reached again after the write; nothing was written\n");

    const CliOutcome set = runCliProgram({"--port", url, "set", "baud=9600"});
    QVERIFY2(set.finished && set.exitCode == 1, qPrintable(set.err));
    QVERIFY2(set.err.contains(QStringLiteral("moves the encoder from 115200 baud, no parity to "
                                             "9600 baud, no parity, but ") + refused),
             qPrintable(set.err));
    QVERIFY2(set.err.contains(QStringLiteral("use rfc2217://")) &&
                 set.err.contains(QStringLiteral("--force-line-change")),
             qPrintable(set.err));
    // The refusal must come before anything is sent. Reads are allowed, as the program needs the
    // present settings to see that the line would move, so only writes are counted. The speed
    // register still holds 5, its value at 115200 baud.
    QCOMPARE(writesIn(sim.received()), 0);
    QCOMPARE(sim.reg(0x01), uint16_t(5));

    // A whole configuration that changes the parity: the same.
    const CliOutcome read = runCliProgram({"--port", url, "read", "--json"});
    QVERIFY2(read.exitCode == 0, qPrintable(read.err));
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("even.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Turned into UTF-8 first, so that the bytes of the parity name match those in this source. If
    // the pattern matched nothing, the line would stay the same, the write would go through, and
    // the check for exit code 1 would fail.
    file.write(read.out.toUtf8().replace("\"无校验\"", "\"EVEN\""));
    // Closed before the program starts, so the buffered text is on disk when it reads the file.
    file.close();
    const CliOutcome write = runCliProgram({"--port", url, "write", file.fileName()});
    QVERIFY2(write.exitCode == 1 && write.err.contains(refused), qPrintable(write.err));
    QCOMPARE(writesIn(sim.received()), 0);

    // What keeps the line is written as anywhere.
    const CliOutcome same = runCliProgram({"--port", url, "set", "resolution=1000"});
    // No force is needed here: the resolution does not touch the speed or parity, so the encoder
    // can still be reached for the read back.
    QVERIFY2(same.exitCode == 0, qPrintable(same.err));
    QCOMPARE(sim.reg(0x07), uint16_t(1000));

    // A device server that does not answer RFC 2217 says so in the program's name.
    const QString rfc2217 = QString(url).replace(QStringLiteral("tcp://"),
                                                 QStringLiteral("rfc2217://"));
    // The server is still the raw one, so the request to negotiate gets no reply. The exit code is
    // left open here; only the wording is checked.
    const CliOutcome fallback = runCliProgram({"--port", rfc2217, "read"});
    QVERIFY2(fallback.err.contains(QStringLiteral("encoder-cli: 127.0.0.1:%1: the device server "
                                                  "does not answer COM-PORT-OPTION")
                                       .arg(server.port())),
             qPrintable(fallback.err));
    // The user sees the program's name in front of the warning, not the logging category it was
    // raised in.
    QVERIFY2(!fallback.err.contains(QStringLiteral("encoder.line")), qPrintable(fallback.err));

    // Asked for: written, and not read back where it cannot be.
    const CliOutcome forced =
        runCliProgram({"--port", url, "set", "baud=9600", "--force-line-change"});
    // The missing read back does not count as a failure, since the encoder acknowledged the write
    // before it changed its speed.
    QVERIFY2(forced.exitCode == 0, qPrintable(forced.err));
    QVERIFY2(forced.err.contains(QStringLiteral("written and acknowledged; the encoder now "
                                                "answers only at 9600 baud, no parity")),
             qPrintable(forced.err));
    // The register went from 5 to 1, so the change was really made and not just reported.
    QCOMPARE(sim.reg(0x01), uint16_t(1));

    // Now silent at the server's settings: the hint says what scan tries there.
    const CliOutcome silent = runCliProgram({"--port", url, "--timeout", "200", "read"});
    QVERIFY2(silent.exitCode == 1, qPrintable(silent.err));
    QVERIFY2(silent.err.contains(QStringLiteral("scan tries only those, one setting "
                                                "(rfc2217:// lets it try all 18)")),
             qPrintable(silent.err));
    // The general hint promises all settings, which a raw line cannot offer; it must not appear
    // beside the narrower one.
    QVERIFY2(!silent.err.contains(QStringLiteral("scan tries all")), qPrintable(silent.err));
}

// A device server whose port another client holds says so and hangs up:
// encoder-cli quotes its words with the lost line.
void TestCliRemote::portInUseIsQuoted()
{
    REQUIRE_SER2NET();
    EncoderSim sim;
    QVERIFY(sim.open());
    Ser2NetServer server;
    // Set before start(), so the server comes up refusing a second client instead of dropping the
    // first.
    server.setKickOldUser(false);
    QString why;
    QVERIFY2(server.start(sim.slavePath(), Ser2NetServer::Kind::Raw, &why), qPrintable(why));
    QTcpSocket holder;
    holder.connectToHost(QHostAddress::LocalHost, quint16(QUrl(server.url()).port()));
    // The holder must be connected before the program tries, or the program would get the port
    // itself. It stays in scope to the end of the test and so keeps the port taken.
    QVERIFY(holder.waitForConnected(10000));
    const CliOutcome read = runCliProgram({"--port", server.url(), "read"});
    QVERIFY(read.finished && read.exitCode != 0);
    // The server's sentence arrives as plain text where an answer from the encoder is expected. It
    // has to be shown in quotation marks, as someone else's words, and the reason for the lost
    // line has to stand with it.
    QVERIFY2(read.err.contains(QStringLiteral("\"Port already in use\"")), qPrintable(read.err));
    QVERIFY2(read.err.contains(QStringLiteral("connection closed by the device server")),
             qPrintable(read.err));
}

QTEST_MAIN(TestCliRemote)
#include "tst_cli_remote.moc"
