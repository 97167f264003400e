// End to end: the encoder-cli program over a pseudo-terminal against the
// virtual encoder, with real timers.

#include "cli_process.h"
#include "denied_port.h"
#include "encodersim.h"
#include "pty_pair.h"
#include "window_on_pty.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A try's wait for an answer that is coming: long enough that neither the CLI
// nor this process (which serves the encoder) stalling on a loaded machine
// makes the answer late. Where nothing answers it only costs time.
const QString kAnswerWait = QStringLiteral("1000");

// Registers 0x00-0x12 of a configuration unlike the encoder's start-up one in
// every field: address 9, 19200, ODD, 被动 (code 4), 单圈, 测速, 逆时针,
// resolution 1024, 7组, currents 500 and 20, cycle 123456, reciprocating
// 654321, limits 2000000 and 10.
const QByteArray kSample = QByteArray::fromHex("0009 0002 0001 0004 0000 0002 0001 0400 0001"
                                               "01F4 0014 0001E240 0009FBF1 001E8480 0000000A");

EncoderSim::Registers sampleRegisters()
{
    EncoderSim::Registers r = EncoderSim::defaultRegisters();
    for (int i = 0; i < 19; ++i)
        r[i] = uint16_t(uint8_t(kSample[2 * i]) << 8 | uint8_t(kSample[2 * i + 1]));
    r[0x13] = 0, r[0x14] = 777; // preset, and the position with it
    r[0x15] = 0, r[0x16] = 777;
    r[0x1B] = 291;
    return r;
}

QJsonObject parsed(const QString &json)
{
    QJsonParseError e{};
    const QJsonDocument d = QJsonDocument::fromJson(json.toUtf8(), &e);
    return d.object();
}

// What the encoder holds in 0x00-0x1B, the moving position aside.
QList<int> held(const EncoderSim &sim)
{
    QList<int> regs;
    for (int r = 0; r < EncoderSim::kRegisterCount; ++r)
        if (r != 0x15 && r != 0x16)
            regs << sim.reg(r);
    return regs;
}
} // namespace

class TestCliSession : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readWriteReadRoundTrip();
    void readShowsTheWindowsCaptions();
    void setChangesOnlyThatRegister_data();
    void setChangesOnlyThatRegister();
    void presetThenReadsThePosition_data();
    void presetThenReadsThePosition();
    void silentEncoder_data();
    void silentEncoder();
    void lateAnswersAreNotTakenForLaterOnes_data();
    void lateAnswersAreNotTakenForLaterOnes();
    void outputThatCannotBeWrittenIsAFailure_data();
    void outputThatCannotBeWrittenIsAFailure();
    void aClosedPipeIsOneMessage_data();
    void aClosedPipeIsOneMessage();
    void inputOverOneMebibyteIsRefusedUnread();
    void readMarksAValueOutsideItsList();
    void answersInPiecesAreNotCut_data();
    void answersInPiecesAreNotCut();
    void answersInPiecesNeverJoinTwo_data();
    void answersInPiecesNeverJoinTwo();
    void aSlowAnswerIsAwaitedByItsLength_data();
    void aSlowAnswerIsAwaitedByItsLength();
    void anAnswerCountsWhateverFollowsIt_data();
    void anAnswerCountsWhateverFollowsIt();
    void refusedVersionIsShownBlank();
    void watchPollsUntilInterrupted();
    void watchNamesTheLineItLost();
    void watchTracesEveryByte_data();
    void watchTracesEveryByte();
    void watchSkipsWhatItMissed_data();
    void watchSkipsWhatItMissed();
    void traceShowsEveryFrame_data();
    void traceShowsEveryFrame();
    void scanFindsTheEncoderAt19200_data();
    void scanFindsTheEncoderAt19200();
    void scanShowsProgressOnATerminal();
    void portTextWithBlanksAround();
    void fileNamesAreTheirBytes_data();
    void fileNamesAreTheirBytes();
    void aStationLogIsNamedByItsBytes();
    void aNewUnitsErasedPresetFailsNoStation_data();
    void aNewUnitsErasedPresetFailsNoStation();
    void aClosedOutputIsSaidToBeClosed_data();
    void aClosedOutputIsSaidToBeClosed();
    void aPortThisUserMayNotOpenNamesTheGroup();

private:
    // The encoder's port, at the speed it listens at (scan finds that itself).
    QStringList at(QStringList args) const
    {
        const QStringList port = {"--port", m_sim->slavePath()};
        return args.contains(QLatin1String("scan"))
                   ? port + args
                   : port + QStringList{"--baud", QString::number(m_sim->baudRate())} + args;
    }

    // Starts `watch --json` on the encoder, whose position moves on.
    bool startWatch(QProcess &p)
    {
        m_sim->setStepPerSecond(1000);
        p.setProgram(QStringLiteral(ENCODER_CLI_PROGRAM));
        p.setArguments(at({"watch", "--json"}));
        p.start();
        return p.waitForStarted(10000);
    }

    std::unique_ptr<EncoderSim> m_sim;
    QStringList m_trace;
};

void TestCliSession::init()
{
    m_sim = std::make_unique<EncoderSim>();
    m_sim->setRegisters(sampleRegisters());
    QVERIFY(m_sim->setBaudRate(19200)); // as its baud-rate register says
    m_sim->setStepPerSecond(0);
    m_trace.clear();
    m_sim->setTrace([this](const QString &line) { m_trace << line; });
    QString error;
    QVERIFY2(m_sim->open(&error), qPrintable(error));
}

void TestCliSession::cleanup()
{
    if (QTest::currentTestFailed())
        qInfo("the encoder's trace:\n%s", qPrintable(m_trace.join('\n')));
    m_sim.reset();
}

void TestCliSession::readWriteReadRoundTrip()
{
    const CliOutcome first = runCliProgram(at({"read", "--json"}));
    QVERIFY2(first.finished && first.exitCode == 0, qPrintable(first.err));
    const QJsonObject a = parsed(first.out);
    QCOMPARE(a.value("baud").toString(), QStringLiteral("19200"));
    QCOMPARE(a.value("parity").toString(), QStringLiteral("ODD"));
    QCOMPARE(a.value("protocol").toString(), QStringLiteral("被动"));
    QCOMPARE(a.value("gear").toString(), QStringLiteral("7组"));
    QCOMPARE(a.value("reciprocating").toInt(), 654321);
    QCOMPARE(a.value("position").toInt(), 777);
    QCOMPARE(a.value("check").toString(), QStringLiteral("Pass"));
    QCOMPARE(a.value("version").toInt(), 291);
    QCOMPARE(a.size(), 18);
    const QList<int> before = held(*m_sim);

    // Another configuration, from standard input: the encoder then holds exactly it.
    QString other = first.out;
    other.replace("\"resolution\": 1024", "\"resolution\": 4096")
        .replace("\"work_mode\": \"测速\"", "\"work_mode\": \"循环\"")
        .replace("\"upper_limit\": 2000000", "\"upper_limit\": 2147483647");
    QVERIFY(other != first.out);
    m_sim->clearReceived();
    const CliOutcome written = runCliProgram(at({"write", "-"}), other.toUtf8());
    QVERIFY2(written.finished && written.exitCode == 0, qPrintable(written.err));
    const auto requests = m_sim->received();
    QCOMPARE(requests.size(), 2); // the write, then the read-back
    QCOMPARE(requests[0].bytes.size(), 47);
    QCOMPARE(requests[0].bytes.left(7), QByteArray::fromHex("00100000001326"));
    QCOMPARE(m_sim->reg(0x07), uint16_t(4096));
    QCOMPARE(m_sim->reg(0x05), uint16_t(1));
    QCOMPARE(m_sim->reg(0x0F), uint16_t(0x7FFF));
    QCOMPARE(m_sim->reg(0x10), uint16_t(0xFFFF));
    const CliOutcome second = runCliProgram(at({"read", "--json"}));
    QVERIFY2(second.exitCode == 0, qPrintable(second.err));
    QCOMPARE(second.out, other);

    // And back, from a file: the same JSON as at first.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath("encoder.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(first.out.toUtf8());
    file.close();
    const CliOutcome restored = runCliProgram(at({"--json", "write", file.fileName()}));
    QVERIFY2(restored.exitCode == 0, qPrintable(restored.err));
    QVERIFY(restored.out.startsWith("{\n  \"address\": 9,"));
    QCOMPARE(held(*m_sim), before);
    const CliOutcome third = runCliProgram(at({"read", "--json"}));
    QCOMPARE(third.out, first.out);
    QVERIFY(third.err.isEmpty());
}

void TestCliSession::readShowsTheWindowsCaptions()
{
    const CliOutcome r = runCliProgram(at({"read"}));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 18);
    const QStringList expected = {
        "address *通讯地址 \\(communication address\\) +9",
        "baud *通讯波特率 \\(baud rate\\) +19200",
        "parity *校验位 \\(parity\\) +ODD",
        "protocol *通讯协议 \\(communication protocol\\) +被动 \\(passive\\)",
        "turn_mode *计圈模式 \\(turn-counting mode\\) +单圈 \\(single-turn\\)",
        "work_mode *工作模式 \\(working mode\\) +测速 \\(speed measurement\\)",
        "direction *旋转方向 \\(direction of rotation\\) +逆时针 \\(counter-clockwise\\)",
        "resolution *每圈分辨率 \\(resolution per turn\\) +1024",
        "gear *齿轮选择 \\(gear selection\\) +7组 \\(seven sets\\)",
        "current_max *电流上限 \\(current upper limit\\) +500",
        "current_min *电流下限 \\(current lower limit\\) +20",
        "cycle *循环值 \\(cycle value\\) +123456",
        "reciprocating *往复值 \\(reciprocating value\\) +654321",
        "upper_limit *上限位置 \\(upper limit position\\) +2000000",
        "lower_limit *下限位置 \\(lower limit position\\) +10",
        "position *当前位置 \\(current position\\) +777",
        "check *pass/fail +Pass",
        "version *version +Ver0291",
    };
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(QRegularExpression('^' + expected[i] + '$').match(lines[i]).hasMatch(),
                 qPrintable(lines[i]));
}

void TestCliSession::setChangesOnlyThatRegister_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QList<int>>("changed"); // register, new value, ...
    QTest::newRow("16-bit number") << "resolution=2048" << QList<int>{0x07, 2048};
    QTest::newRow("32-bit number") << "cycle=65536" << QList<int>{0x0B, 1, 0x0C, 0};
    QTest::newRow("list by English name") << "parity=none" << QList<int>{0x02, 0};
    QTest::newRow("list by the window's text") << "direction=顺时针" << QList<int>{0x06, 0};
    QTest::newRow("protocol code") << "protocol=MODBUS" << QList<int>{0x03, 2};
    QTest::newRow("hidden gear list") << "gear=6组" << QList<int>{0x08, 0};
    QTest::newRow("own address") << "address=200" << QList<int>{0x00, 200};
    QTest::newRow("speed: read back at the new one") << "baud=57600" << QList<int>{0x01, 4};
}

void TestCliSession::setChangesOnlyThatRegister()
{
    QFETCH(QString, change);
    QFETCH(QList<int>, changed);
    QList<int> expected = held(*m_sim);
    for (int i = 0; i < changed.size(); i += 2)
        expected[changed[i]] = changed[i + 1];
    const CliOutcome r = runCliProgram(at({"set", change}));
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(held(*m_sim), expected);
    // Read, one write of all 19 registers, read back.
    QCOMPARE(m_sim->received().size(), 3);
    QCOMPARE(m_sim->received()[1].bytes.size(), 47);
    QVERIFY(r.out.contains(QStringLiteral("address ")));
}

void TestCliSession::presetThenReadsThePosition_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("out");
    QTest::newRow("for people") << QStringList{"preset", "1000"}
                                << "preset    1000\nposition  1000\n";
    // Blanks and zeros after the point as the window takes them; a fraction is refused.
    QTest::newRow("for programs, the window's number rules")
        << QStringList{"--json", "preset", " 65536.0 "}
        << "{\n  \"preset\": 65536,\n  \"position\": 65536\n}\n";
}

void TestCliSession::presetThenReadsThePosition()
{
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    const CliOutcome r = runCliProgram(at(args));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.out, out);
    const int value = out.split(QRegularExpression("[^0-9]+"), Qt::SkipEmptyParts).first().toInt();
    QCOMPARE(m_sim->position(), uint32_t(value));
    QCOMPARE(uint32_t(m_sim->reg(0x13)) << 16 | m_sim->reg(0x14), uint32_t(value));
    const auto requests = m_sim->received();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests[0].bytes.left(7), QByteArray::fromHex("00100013000204"));
}

void TestCliSession::silentEncoder_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("said");
    QTest::newRow("read") << QStringList{"read"}
                          << QStringList{"no answer to the configuration read at address 0 on",
                                         "19200 baud, no parity (2 tries, 100 ms each)"};
    QTest::newRow("write") << QStringList{"write", "-"}
                           << QStringList{"no answer to the configuration write",
                                          "may hold the old or the new configuration"};
    QTest::newRow("set") << QStringList{"set", "gear=6"}
                         << QStringList{"no answer to the configuration read",
                                        "nothing was written"};
    QTest::newRow("preset") << QStringList{"preset", "5"}
                            << QStringList{"no answer to the preset write",
                                           "the position may or may not be preset"};
    QTest::newRow("watch") << QStringList{"watch"} << QStringList{"no answer to the position read"};
    QTest::newRow("scan") << QStringList{"scan"}
                          << QStringList{"no encoder answered on", "any of its 18 line settings"};
}

void TestCliSession::silentEncoder()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, said);
    // A valid configuration for write, taken while the encoder still answers.
    const CliOutcome config = runCliProgram(at({"--timeout", kAnswerWait, "read", "--json"}));
    QVERIFY2(config.exitCode == 0, qPrintable(config.err));
    SimFaults f;
    f.silent = true;
    m_sim->setFaults(f);
    m_sim->clearReceived();
    const CliOutcome r = runCliProgram(at(QStringList{"--timeout", "100", "--retries", "1"} + args),
                                       config.out.toUtf8());
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.out.isEmpty());
    for (const QString &s : said)
        QVERIFY2(r.err.contains(s), qPrintable(r.err));
    // Where it was silent, and where to look for it.
    if (args.first() != QLatin1String("scan"))
        QVERIFY2(r.err.trimmed().endsWith(
                     QStringLiteral("is the encoder set to another baud rate or parity? "
                                    "encoder-cli --port %1 scan tries all 18")
                         .arg(m_sim->slavePath())),
                 qPrintable(r.err));
    // The first request was tried twice, and the encoder splits what it hears
    // into requests by their length, so it heard both however they came.
    // Scan tried each parity at the encoder's speed twice; a request of the
    // setting before can be heard at this speed too when the encoder is slow
    // to end that run.
    if (args.first() == QLatin1String("scan"))
        QVERIFY2(m_sim->received().size() >= 3 * 2, qPrintable(m_trace.join('\n')));
    else
        QCOMPARE(m_sim->received().size(), 2);
}

void TestCliSession::lateAnswersAreNotTakenForLaterOnes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("preset") << QStringList{"preset", "4242"};
    // The write's first try times out; its late acknowledgement comes during the second.
    QTest::newRow("set") << QStringList{"set", "resolution=2048"};
}

void TestCliSession::lateAnswersAreNotTakenForLaterOnes()
{
    QFETCH(QStringList, args);
    // Every answer 1.5 s late, the timeout 1 s: each first try times out and
    // its late answer comes halfway through the second, half a second clear
    // of either edge, so a busy machine does not change which try it meets.
    // The encoder turns on at 100 counts a second, so its position has moved
    // on from any preset by the time it is read.
    SimFaults f;
    f.delayMs = 1500;
    m_sim->setFaults(f);
    m_sim->setStepPerSecond(100);
    const CliOutcome r = runCliProgram(at(QStringList{"--timeout", "1000"} + args));
    QVERIFY(r.finished);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    if (args.first() == QLatin1String("preset")) {
        QCOMPARE(uint32_t(m_sim->reg(0x13)) << 16 | m_sim->reg(0x14), 4242u);
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("preset    4242"));
        // The position the encoder answered with, not the late answer of the
        // preset read, which has the same shape.
        QVERIFY2(lines[1].startsWith("position  "), qPrintable(r.out));
        const int shown = lines[1].mid(10).toInt();
        QVERIFY2(shown > 4242 && uint32_t(shown) <= m_sim->position(), qPrintable(r.out));
    } else {
        QCOMPARE(m_sim->reg(0x07), uint16_t(2048));
        QCOMPARE(r.out.count(QRegularExpression("^resolution .* 2048$",
                                                QRegularExpression::MultilineOption)),
                 1);
        // Two tries of the write; it is reported written once.
        int writes = 0;
        for (const SimFrame &request : m_sim->received())
            writes += uint8_t(request.bytes[1]) == 0x10;
        QCOMPARE(writes, 2);
    }
}

void TestCliSession::outputThatCannotBeWrittenIsAFailure_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("read --json") << QStringList{"read", "--json"};
    QTest::newRow("read") << QStringList{"read"};
    QTest::newRow("set") << QStringList{"set", "resolution=2048"};
    QTest::newRow("preset") << QStringList{"preset", "5"};
    QTest::newRow("--help") << QStringList{"--help"};
    // watch ends at its first line that cannot be written, not at an interrupt.
    QTest::newRow("watch") << QStringList{"watch"};
}

void TestCliSession::outputThatCannotBeWrittenIsAFailure()
{
    QFETCH(QStringList, args);
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    // A full disk: every write to standard output fails.
    const CliOutcome r = runCliProgram(at(args), {}, 60000, QStringLiteral("/dev/full"));
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("encoder-cli: cannot write the output: No space left on device"),
             qPrintable(r.err));
    // What was done on the line was done all the same.
    if (args.first() == QLatin1String("set"))
        QCOMPARE(m_sim->reg(0x07), uint16_t(2048));
}

void TestCliSession::aClosedPipeIsOneMessage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("read") << QStringList{"read"};
    QTest::newRow("watch") << QStringList{"watch"};
}

// `encoder-cli read | true`: the reader is gone before the output is written.
void TestCliSession::aClosedPipeIsOneMessage()
{
    QFETCH(QStringList, args);
    QProcess shell;
    shell.setProgram(QStringLiteral("bash"));
    // A pipe whose reader ends at once; encoder-cli's standard error and status come back.
    QStringList shellArgs{"-c", "exec 3> >(true); sleep 0.2; \"$@\" >&3; echo \"status $?\" >&2",
                          "bash", QStringLiteral(ENCODER_CLI_PROGRAM)};
    shell.setArguments(shellArgs + at(args));
    QSignalSpy done(&shell, &QProcess::finished);
    shell.start();
    QVERIFY(done.wait(60000));
    const QString err = QString::fromUtf8(shell.readAllStandardError());
    QVERIFY2(err.endsWith(QStringLiteral("status 1\n")), qPrintable(err));
    QCOMPARE(err.count(QStringLiteral("encoder-cli: cannot write the output")), 1);
    QVERIFY2(err.contains(QStringLiteral("Broken pipe")), qPrintable(err));
    QCOMPARE(err.count(QLatin1Char('\n')), 2);
}

void TestCliSession::inputOverOneMebibyteIsRefusedUnread()
{
    // Three times the limit of blanks on standard input, as `yes ' '` gives without end.
    m_sim->clearReceived();
    const CliOutcome r = runCliProgram(at({"write", "-"}), QByteArray(3 << 20, ' '));
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains("standard input is larger than 1 MiB (1048576 bytes)"),
             qPrintable(r.err));
    QVERIFY2(r.err.contains("nothing was sent"), qPrintable(r.err));
    QVERIFY(m_sim->received().isEmpty());
}

void TestCliSession::answersInPiecesAreNotCut_data()
{
    // Each answer in two parts this far apart, as a USB adapter hands bytes on:
    // longer pauses than the inter-frame silence (2 ms at 19200 baud).
    QTest::addColumn<int>("pauseMs");
    QTest::newRow("1 ms") << 1;
    QTest::newRow("5 ms") << 5;
    QTest::newRow("16 ms") << 16;
}

void TestCliSession::answersInPiecesAreNotCut()
{
    QFETCH(int, pauseMs);
    SimFaults f;
    f.splitPauseMs = pauseMs;
    m_sim->setFaults(f);
    m_sim->clearReceived();
    const CliOutcome r = runCliProgram(at({"--retries", "0", "read", "--json"}));
    QVERIFY(r.finished);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(parsed(r.out).value("reciprocating").toInt(), 654321);
    QCOMPARE(parsed(r.out).value("version").toInt(), 291);
    // One try of each of the four requests.
    QCOMPARE(m_sim->received().size(), 4);
}

void TestCliSession::answersInPiecesNeverJoinTwo_data()
{
    QTest::addColumn<QStringList>("timeout");
    QTest::addColumn<bool>("done");
    // Each answer in two halves 200 ms apart: longer than the default timeout
    // waits for the rest, so every answer is spoilt; within a 400 ms timeout.
    QTest::newRow("the default timeout") << QStringList{} << false;
    QTest::newRow("--timeout 400") << QStringList{"--timeout", "400"} << true;
}

// The preset's read-back and the position read have answers of one shape,
// whose first halves are alike: the first half of one and the second of the
// other are a frame with a valid CRC. The position shown is always the one
// the encoder sent, never the preset value; what is dropped is traced with why.
void TestCliSession::answersInPiecesNeverJoinTwo()
{
    QFETCH(QStringList, timeout);
    QFETCH(bool, done);
    SimFaults f;
    f.splitPauseMs = 200;
    m_sim->setFaults(f);
    m_sim->setStepPerSecond(100);
    for (int run = 0; run < 3; ++run) {
        const CliOutcome r = runCliProgram(at(timeout + QStringList{"--trace", "preset", "7"}));
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode == 0, done);
        const QRegularExpressionMatch shown =
            QRegularExpression(QStringLiteral("^position  (\\d+)$"),
                               QRegularExpression::MultilineOption)
                .match(r.out);
        if (done) {
            QVERIFY2(shown.hasMatch(), qPrintable(r.out));
            // The encoder moves on from 7 at once, and the position is read
            // well after the preset.
            const uint32_t position = shown.captured(1).toUInt();
            QVERIFY2(position > 7 && position <= m_sim->position(), qPrintable(r.out + r.err));
        } else {
            QVERIFY2(!shown.hasMatch(), qPrintable(r.out));
            QVERIFY2(r.err.contains(QStringLiteral("(dropped: an answer cut short)")),
                     qPrintable(r.err));
            QVERIFY2(r.err.contains(QStringLiteral(
                         "(dropped: came while the line settled after a spoilt run)")),
                     qPrintable(r.err));
        }
    }
}

void TestCliSession::aSlowAnswerIsAwaitedByItsLength_data()
{
    QTest::addColumn<int>("baud");
    QTest::newRow("4800 baud") << 4800;
    QTest::newRow("9600 baud") << 9600;
}

// --timeout is the wait for an answer to begin. Each answer here comes a byte
// every 5 ms: the configuration's 47 bytes take about 235 ms, far beyond
// twice --timeout 50, and are awaited byte by byte.
void TestCliSession::aSlowAnswerIsAwaitedByItsLength()
{
    QFETCH(int, baud);
    QVERIFY(m_sim->setBaudRate(baud));
    SimFaults f;
    f.byteGapMs = 5;
    m_sim->setFaults(f);
    m_sim->clearReceived();
    const CliOutcome r = runCliProgram(at({"--timeout", "50", "--retries", "0", "read", "--json"}));
    QVERIFY(r.finished);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(parsed(r.out).value("baud").toString(), QString::number(baud));
    QCOMPARE(parsed(r.out).value("reciprocating").toInt(), 654321);
    QCOMPARE(parsed(r.out).value("version").toInt(), 291);
    // One try of each of the four requests.
    QCOMPARE(m_sim->received().size(), 4);
}

void TestCliSession::anAnswerCountsWhateverFollowsIt_data()
{
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<QByteArray>("trailer");
    QTest::newRow("every answer twice") << true << QByteArray();
    QTest::newRow("a stray byte behind every answer") << false << QByteArray(1, '\0');
    QTest::newRow("noise behind every answer") << false << QByteArray("\xff\x55\xaa");
}

// The bytes an answer calls for, with a valid CRC, are the answer, whatever
// comes in the same read after them: one try of each request.
void TestCliSession::anAnswerCountsWhateverFollowsIt()
{
    QFETCH(bool, repeat);
    QFETCH(QByteArray, trailer);
    SimFaults f;
    f.repeatReply = repeat;
    f.trailer = trailer;
    m_sim->setFaults(f);
    m_sim->clearReceived();
    const CliOutcome r = runCliProgram(at({"--retries", "0", "--trace", "read", "--json"}));
    QVERIFY(r.finished);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(parsed(r.out).value("reciprocating").toInt(), 654321);
    QCOMPARE(parsed(r.out).value("version").toInt(), 291);
    QCOMPARE(m_sim->received().size(), 4);
    // What followed is traced as dropped, at least once (the OS may hand it on apart,
    // and then it is left for the next request to clear).
    QVERIFY2(r.err.contains(QStringLiteral("dropped: came after the answer, in the same run")),
             qPrintable(r.err));

    const CliOutcome set = runCliProgram(at({"--retries", "0", "set", "resolution=1234"}));
    QVERIFY2(set.finished && set.exitCode == 0, qPrintable(set.err));
    QCOMPARE(m_sim->reg(0x07), uint16_t(1234));
}

void TestCliSession::readMarksAValueOutsideItsList()
{
    SimFaults f;
    f.badListIndex = true;
    m_sim->setFaults(f);
    const CliOutcome r = runCliProgram(at({"read", "--json"}));
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 1);
    const QJsonObject o = parsed(r.out);
    QVERIFY2(o.contains("baud") && o.value("baud").isNull(), qPrintable(r.out));
    QCOMPARE(o.value("parity").toString(), QStringLiteral("ODD"));
    QCOMPARE(o.value("reciprocating").toInt(), 654321);
    QCOMPARE(o.value("check").toString(), QStringLiteral("Pass"));
    QCOMPARE(o.value("version").toInt(), 291);
    QVERIFY2(r.err.contains("register 0x01 holds 6"), qPrintable(r.err));
    QVERIFY2(r.err.contains("encoder-cli set baud=VALUE"), qPrintable(r.err));
}

void TestCliSession::refusedVersionIsShownBlank()
{
    SimFaults f;
    f.refuseVersion = true;
    m_sim->setFaults(f);
    // Shown blank, and still a refusal: status 1, as for any exception reply.
    const CliOutcome json = runCliProgram(at({"read", "--json"}));
    QVERIFY2(json.exitCode == 1, qPrintable(json.err));
    QVERIFY2(json.err.contains("refused the version read (illegal data address)"),
             qPrintable(json.err));
    QVERIFY(parsed(json.out).value("version").isNull());
    QVERIFY(json.out.endsWith("\"check\": \"Pass\",\n  \"version\": null\n}\n"));
    const CliOutcome table = runCliProgram(at({"read"}));
    QVERIFY2(table.exitCode == 1, qPrintable(table.err));
    QVERIFY(table.out.endsWith("\nversion        version\n"));
}

void TestCliSession::watchPollsUntilInterrupted()
{
    QProcess p;
    QSignalSpy done(&p, &QProcess::finished);
    QVERIFY(startWatch(p));
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += p.readAllStandardOutput()).count('\n') >= 4, 20000);
    p.terminate();
    QVERIFY(done.wait(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    out += p.readAllStandardOutput();
    const QList<QByteArray> lines = out.split('\n');
    QCOMPARE(lines.last(), QByteArray()); // no line is cut off
    int last = -1;
    QDateTime lastTime;
    for (const QByteArray &line : lines.mid(0, lines.size() - 1)) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        QCOMPARE(o.size(), 2);
        const QDateTime time = QDateTime::fromString(o.value("time").toString(), Qt::ISODateWithMs);
        QVERIFY2(time.isValid() && time.timeSpec() == Qt::UTC, line.constData());
        QVERIFY(!lastTime.isValid() || time > lastTime);
        const int position = o.value("position").toInt(-1);
        QVERIFY2(position > last, line.constData());
        last = position;
        lastTime = time;
    }
    QVERIFY(uint32_t(last) <= m_sim->position());
    for (const SimFrame &f : m_sim->received())
        QCOMPARE(f.bytes, QByteArray::fromHex("00030015 0002 D41E"));
}

void TestCliSession::watchTracesEveryByte_data()
{
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<QByteArray>("trailer");
    QTest::newRow("healthy") << false << QByteArray();
    QTest::newRow("every answer twice") << true << QByteArray();
    QTest::newRow("zero bytes behind every answer") << false << QByteArray(2, '\0');
}

// watch --trace shows every byte that came, between the polls too.
void TestCliSession::watchTracesEveryByte()
{
    QFETCH(bool, repeat);
    QFETCH(QByteArray, trailer);
    SimFaults f;
    f.repeatReply = repeat;
    f.trailer = trailer;
    m_sim->setFaults(f);
    QByteArray sent;
    connect(m_sim.get(), &EncoderSim::replySent, this,
            [&sent](const QByteArray &bytes) { sent += bytes; });
    QProcess p;
    p.setProgram(QStringLiteral(ENCODER_CLI_PROGRAM));
    p.setArguments(at({"--trace", "watch"}));
    QSignalSpy done(&p, &QProcess::finished);
    p.start();
    QVERIFY(p.waitForStarted(10000));
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += p.readAllStandardOutput()).count('\n') >= 10, 20000);
    // No answer on its way when it stops.
    SimFaults silent;
    silent.silent = true;
    m_sim->setFaults(silent);
    QTest::qWait(500);
    const QByteArray sentBeforeStop = sent;
    p.terminate();
    QVERIFY(done.wait(20000));
    disconnect(m_sim.get(), &EncoderSim::replySent, this, nullptr);
    QByteArray traced;
    int polls = 0;
    for (const QString &line : QString::fromUtf8(p.readAllStandardError()).split('\n')) {
        const TraceLine l = parseTraceLine(line);
        if (l.direction == QLatin1String("rx"))
            traced += l.bytes;
        polls += l.direction == QLatin1String("tx");
    }
    QVERIFY(polls >= 10);
    QCOMPARE(traced.toHex(' '), sentBeforeStop.toHex(' '));
}

void TestCliSession::watchSkipsWhatItMissed_data()
{
    QTest::addColumn<bool>("stopped"); // the program stopped, else the encoder silent
    QTest::newRow("SIGSTOP for a second") << true;
    QTest::newRow("the encoder silent for a second and a half") << false;
}

// After a stop or an outage, watch polls on at its own times: the polls it
// missed are skipped, none is made up in a burst and no answer is shown twice.
void TestCliSession::watchSkipsWhatItMissed()
{
    QFETCH(bool, stopped);
    QProcess p;
    QSignalSpy done(&p, &QProcess::finished);
    QVERIFY(startWatch(p));
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += p.readAllStandardOutput()).count('\n') >= 3, 20000);
    if (stopped) {
        QCOMPARE(::kill(pid_t(p.processId()), SIGSTOP), 0);
        QTest::qWait(1000);
        QCOMPARE(::kill(pid_t(p.processId()), SIGCONT), 0);
    } else {
        SimFaults silent;
        silent.silent = true;
        m_sim->setFaults(silent);
        QTest::qWait(1500);
        m_sim->setFaults(SimFaults());
    }
    const qsizetype before = out.count('\n');
    QTRY_VERIFY_WITH_TIMEOUT((out += p.readAllStandardOutput()).count('\n') >= before + 8, 20000);
    p.terminate();
    QVERIFY(done.wait(20000));
    out += p.readAllStandardOutput();
    QList<QDateTime> times;
    QList<int> positions;
    for (const QByteArray &line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        times << QDateTime::fromString(o.value("time").toString(), Qt::ISODateWithMs);
        positions << o.value("position").toInt(-1);
    }
    const QString all = QString::fromUtf8(out);
    for (qsizetype i = 1; i < times.size(); ++i) {
        const qint64 gap = times[i - 1].msecsTo(times[i]);
        // Five polls a second, each at its own time: never two within one interval.
        QVERIFY2(gap >= 100, qPrintable(QStringLiteral("%1 ms apart:\n%2").arg(gap).arg(all)));
        // Each a fresh answer: the encoder has moved on by about the time between.
        QVERIFY2(positions[i] - positions[i - 1] >= 100, qPrintable(all));
    }
    // No more samples than intervals passed.
    const qint64 span = times.first().msecsTo(times.last());
    QVERIFY2(times.size() <= span / 200 + 2, qPrintable(all));
}

void TestCliSession::watchNamesTheLineItLost()
{
    QProcess p;
    p.setProgram(QStringLiteral(ENCODER_CLI_PROGRAM));
    p.setArguments(at({"watch"}));
    QSignalSpy done(&p, &QProcess::finished);
    p.start();
    QVERIFY(p.waitForStarted(10000));
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += p.readAllStandardOutput()).count('\n') >= 2, 20000);
    // The pseudo-terminal goes, as a USB adapter pulled out does.
    const QString path = m_sim->slavePath();
    m_sim->close();
    QVERIFY(done.count() > 0 || done.wait(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("the line to %1 was lost during the position read "
                                         "(device lost)")
                              .arg(path)),
             qPrintable(err));
}

void TestCliSession::traceShowsEveryFrame_data()
{
    QTest::addColumn<int>("badCrcEvery");
    QTest::addColumn<QStringList>("notes"); // of the runs received, in order
    QTest::newRow("healthy") << 0 << QStringList(4, QStringLiteral("accepted"));
    QTest::newRow("every second reply spoilt")
        << 2 << QStringList{"accepted", "dropped: bad CRC", "accepted", "dropped: bad CRC",
                            "accepted", "dropped: bad CRC", "accepted"};
}

void TestCliSession::traceShowsEveryFrame()
{
    QFETCH(int, badCrcEvery);
    QFETCH(QStringList, notes);
    SimFaults f;
    f.badCrcEvery = badCrcEvery;
    m_sim->setFaults(f);
    const CliOutcome r = runCliProgram(at({"--trace", "read", "--json"}));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(parsed(r.out).size(), 18);

    // The program's trace, in the format of the encoder's, shows the same frames.
    QList<QByteArray> sent, received, encoderGot, encoderSent;
    QStringList seenNotes;
    for (const QString &line : r.err.split('\n', Qt::SkipEmptyParts)) {
        const TraceLine l = parseTraceLine(line);
        QVERIFY2(!l.bytes.isEmpty(), qPrintable(line));
        if (l.direction == QLatin1String("tx")) {
            QVERIFY(l.note.isEmpty());
            sent << l.bytes;
        } else {
            received << l.bytes;
            seenNotes << l.note;
        }
    }
    for (const QString &line : m_trace) {
        const TraceLine l = parseTraceLine(line);
        (l.direction == QLatin1String("rx") ? encoderGot : encoderSent) << l.bytes;
    }
    QCOMPARE(seenNotes, notes);
    QCOMPARE(sent, encoderGot);
    QCOMPARE(received, encoderSent);
    QCOMPARE(sent.size(), notes.size());
}

void TestCliSession::scanFindsTheEncoderAt19200_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("for people") << false;
    QTest::newRow("for programs") << true;
}

void TestCliSession::scanFindsTheEncoderAt19200()
{
    QFETCH(bool, json);
    const CliOutcome r =
        runCliProgram(at(json ? QStringList{"--timeout", kAnswerWait, "scan", "--json"}
                              : QStringList{"--timeout", kAnswerWait, "scan"}));
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
    if (json) {
        const QJsonArray hits = QJsonDocument::fromJson(r.out.toUtf8()).array();
        QCOMPARE(hits.size(), 1);
        const QJsonObject hit = hits.first().toObject();
        QCOMPARE(hit.value("port").toString(), m_sim->slavePath());
        QCOMPARE(hit.value("baud").toString(), QStringLiteral("19200"));
        QCOMPARE(hit.value("parity").toString(), QStringLiteral("无校验"));
        QCOMPARE(hit.value("configuration").toObject().value("baud").toString(),
                 QStringLiteral("19200"));
        QCOMPARE(hit.value("configuration").toObject().value("address").toInt(), 9);
    } else {
        QCOMPARE(r.out, m_sim->slavePath() +
                            QStringLiteral("  19200 baud, no parity (无校验)  set to 19200, ODD, "
                                           "address 9\n"));
    }
    // Three speeds of three parities, one try each, went unheard first (runs
    // the encoder cannot tell apart may count as one); then the one request at
    // 19200 was understood and answered in time, so nothing more was sent.
    QVERIFY2(m_sim->wrongSpeedRuns() >= 1 && m_sim->wrongSpeedRuns() <= 9,
             qPrintable(QString::number(m_sim->wrongSpeedRuns())));
    QCOMPARE(m_sim->received().size(), 1);
    // Standard error is a pipe here: no progress in it.
    QVERIFY2(!r.err.contains(QStringLiteral("scanning")), qPrintable(r.err));
}

void TestCliSession::scanShowsProgressOnATerminal()
{
    // Standard error on a terminal, as in a person's shell.
    PtyPair terminal;
    QVERIFY(terminal.isValid());
    QProcess p;
    p.setProgram(QStringLiteral(ENCODER_CLI_PROGRAM));
    p.setArguments(at({"--timeout", kAnswerWait, "scan"}));
    p.setStandardErrorFile(terminal.slavePath());
    QSignalSpy done(&p, &QProcess::finished);
    p.start();
    QVERIFY(p.waitForStarted(10000));
    QByteArray shown;
    QTRY_VERIFY_WITH_TIMEOUT((shown += terminal.read(), done.count() > 0), 60000);
    shown += terminal.read();
    QCOMPARE(p.exitCode(), 0);
    const QByteArray port = m_sim->slavePath().toUtf8();
    QVERIFY2(shown.contains("\rscanning " + port + ": 1 of 18, 115200 baud, no parity"),
             shown.constData());
    QVERIFY2(shown.contains("\rscanning " + port + ": 10 of 18, 19200 baud, no parity"),
             shown.constData());
    QVERIFY2(!shown.contains(": 11 of 18"), shown.constData());
    // Cleared at the end: blanks over the last one, and the cursor back at the start.
    QVERIFY2(shown.endsWith(QByteArray(QByteArray("scanning " + port + ": 10 of 18, 19200 baud, "
                                                  "no parity").size(),
                                       ' ') +
                            "\r"),
             shown.constData());
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0),
             m_sim->slavePath());
}

void TestCliSession::portTextWithBlanksAround()
{
    // As pasted from elsewhere: the blanks are no part of the port's name.
    const CliOutcome r = runCliProgram({"--port", "  " + m_sim->slavePath() + " ", "--baud",
                                        QString::number(m_sim->baudRate()), "read", "--json"});
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(parsed(r.out).value("position").toInt(), 777);
}

void TestCliSession::fileNamesAreTheirBytes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown"); // in a message
    QTest::newRow("a byte that is no UTF-8") << QByteArray("\xff.json") << "\\xff.json";
    QTest::newRow("Latin-1") << QByteArray("\xe9t\xe9 1.json") << "\\xe9t\\xe9 1.json";
    QTest::newRow("UTF-8 and a stray byte") << QByteArray("编码\x80.json") << "编码\\x80.json";
}

void TestCliSession::fileNamesAreTheirBytes()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    const CliOutcome read = runCliProgram(at({"read", "--json"}));
    QVERIFY2(read.exitCode == 0, qPrintable(read.err));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.path()) + '/' + name;
    // Made by its bytes, as a shell or another program would.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    // QTemporaryDir cannot remove it by a QString.
    const auto unlink = qScopeGuard([&path] { ::unlink(path.constData()); });
    const QByteArray json = read.out.toUtf8().replace("\"resolution\": 1024",
                                                      "\"resolution\": 2048");
    QCOMPARE(::write(fd, json.constData(), size_t(json.size())), ssize_t(json.size()));
    ::close(fd);

    const CliOutcome written = runCliWithBytes(at({"write"}), path);
    QVERIFY2(written.finished && written.exitCode == 0, qPrintable(written.err));
    QCOMPARE(m_sim->reg(0x07), uint16_t(2048));

    // A name that is not there is said as it was given, each byte shown.
    const CliOutcome missing = runCliWithBytes(at({"write"}), name + ".gone");
    QCOMPARE(missing.exitCode, 2);
    QVERIFY2(missing.err.contains(QStringLiteral("cannot read %1.gone: No such file or directory")
                                      .arg(shown)),
             qPrintable(missing.err));
}

void TestCliSession::aStationLogIsNamedByItsBytes()
{
    const CliOutcome read = runCliProgram(at({"read", "--json"}));
    QVERIFY2(read.exitCode == 0, qPrintable(read.err));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString standard = dir.filePath(QStringLiteral("standard.json"));
    QFile file(standard);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Another configuration than the unit holds, so that it is configured.
    file.write(read.out.toUtf8().replace("\"resolution\": 1024", "\"resolution\": 2048"));
    file.close();
    const QByteArray log = QFile::encodeName(dir.path()) + "/\xfe batch.log";
    const auto unlink = qScopeGuard([&log] { ::unlink(log.constData()); });
    const CliOutcome station =
        runCliWithBytes(at({"station", standard, "--count", "1", "--log"}), log, {}, 20000);
    QVERIFY2(station.finished && station.exitCode == 0, qPrintable(station.err));
    // The log is the file named, byte for byte, and holds the unit.
    const int fd = ::open(log.constData(), O_RDONLY);
    QVERIFY2(fd >= 0, "the log was not created under the name given");
    char buffer[4096] = {};
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    QVERIFY2(n > 0 && QByteArray(buffer, int(n)).contains("\"unit\":1"), buffer);
    QCOMPARE(m_sim->reg(0x07), uint16_t(2048));
}

void TestCliSession::aNewUnitsErasedPresetFailsNoStation_data()
{
    QTest::addColumn<QStringList>("preset"); // the station's --preset, if any
    QTest::newRow("configured") << QStringList{};
    QTest::newRow("configured and preset") << QStringList{"--preset", "0"};
}

void TestCliSession::aNewUnitsErasedPresetFailsNoStation()
{
    QFETCH(QStringList, preset);
    const CliOutcome read = runCliProgram(at({"read", "--json"}));
    QVERIFY2(read.exitCode == 0, qPrintable(read.err));
    m_sim->setReg(0x13, 0xFFFF);
    m_sim->setReg(0x14, 0xFFFF);
    m_sim->setPosition(5);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("standard.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(read.out.toUtf8().replace("\"resolution\": 1024", "\"resolution\": 2048"));
    file.close();
    const CliOutcome station = runCliProgram(
        at(QStringList{"station", file.fileName(), "--count", "1"} + preset), {}, 20000);
    QVERIFY2(station.finished && station.exitCode == 0, qPrintable(station.out + station.err));
    QVERIFY2(station.out.contains(QLatin1String("  OK  ")), qPrintable(station.out));
    QCOMPARE(m_sim->reg(0x07), uint16_t(2048));
    QCOMPARE(m_sim->reg(0x13), uint16_t(preset.isEmpty() ? 0xFFFF : 0));
}

void TestCliSession::aClosedOutputIsSaidToBeClosed_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("read") << QStringList{"read"};
    QTest::newRow("read --json") << QStringList{"read", "--json"};
    QTest::newRow("set") << QStringList{"set", "resolution=2048"};
    QTest::newRow("watch") << QStringList{"watch"};
}

void TestCliSession::aClosedOutputIsSaidToBeClosed()
{
    QFETCH(QStringList, args);
    // Started with its standard output closed, as ">&-" does.
    const CliOutcome r = runProgram(QStringLiteral("/bin/sh"),
                                    QStringList{"-c", "exec \"$0\" \"$@\" >&-",
                                                QStringLiteral(ENCODER_CLI_PROGRAM)} +
                                        at(args));
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("encoder-cli: cannot write the output: standard output is closed\n"),
             qPrintable(r.err));
    QVERIFY2(!r.err.contains("Invalid argument"), qPrintable(r.err));
    // The line was used as ever: no port or file took the closed output's place.
    if (args.first() == QLatin1String("set"))
        QCOMPARE(m_sim->reg(0x07), uint16_t(2048));
}

void TestCliSession::aPortThisUserMayNotOpenNamesTheGroup()
{
    QString owners;
    const QStringList program =
        deniedProgram(m_sim->slavePath(), QStringLiteral(ENCODER_CLI_PROGRAM), &owners);
    QVERIFY2(!program.isEmpty(), "the port could not be denied");
    const CliOutcome r = runProgram(program.first(), program.mid(1) + at({"read"}));
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("cannot open %1: permission denied").arg(m_sim->slavePath())),
             qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("; members of the %1 group may open it: sudo usermod "
                                           "-aG %1 $USER, then log in again\n")
                                .arg(owners)),
             qPrintable(r.err));
    QVERIFY(m_sim->received().isEmpty());
}

QTEST_GUILESS_MAIN(TestCliSession)
#include "tst_cli_session.moc"
