// End to end: encoder-cli station against the virtual encoder's batch of
// units, both as programs on a pseudo-terminal, with real timers.

#include "log_schema.h"
#include "reference_crc.h"
#include "ser2net_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>

namespace {
// Generous: CI runs on a loaded machine.
constexpr int kUnitMs = 60000;

// The configuration every unit gets: the virtual encoder's start-up one with
// the direction, resolution, cycle and lower limit changed.
const QByteArray kConfig = R"({"address": 1, "baud": "115200", "parity": "none",
  "protocol": "active", "turn_mode": "多圈", "work_mode": "往复", "direction": "逆时针",
  "resolution": 4096, "gear": "6组", "current_max": 3276, "current_min": 0, "cycle": 8192,
  "reciprocating": 4096, "upper_limit": 4096, "lower_limit": 100})";

// The write of registers 0x00-0x12 that kConfig is, as the encoder's trace shows it.
QByteArray configWriteTrace()
{
    // One value per register, 0x00 first, so a value's index is its register number: index 7 is
    // the resolution 4096, 11 and 12 are the cycle 8192, high word first, and 18 is the lower
    // limit 100. A change to kConfig has to be repeated here by hand, or the trace counts no
    // longer match.
    const QList<int> regs = {1, 5, 0,    3, 1,    0, 1,    4096, 0,  3276,
                             0, 0, 8192, 0, 4096, 0, 4096, 0,    100};
    // Modbus header: address 00, function 10 (write several registers), first register 0000, count
    // 0013 (19), then 26 hex, the 38 data bytes that 19 registers take. It must agree with the
    // length of regs.
    QByteArray frame = QByteArray::fromHex("00100000001326");
    // High byte first, as Modbus sends registers: 3276 goes out as 0C CC.
    for (int v : regs)
        frame.append(char(v >> 8)).append(char(v & 0xFF));
    // Taken over the header and data, before the checksum itself is appended. Unlike the registers
    // it goes low byte first.
    const uint16_t crc = referenceCrc16(frame, frame.size());
    frame.append(char(crc & 0xFF)).append(char(crc >> 8));
    // The result is searched for as text, so the two spaces after rx, the single spaces between
    // bytes and the capitals have to match the trace exactly.
    return "rx  " + frame.toHex(' ').toUpper();
}

// The start of any configuration write in the encoder's trace.
const QByteArray kAnyConfigWrite = "rx  00 10 00 00 00 13";

// A program the test starts and ends, with what it printed so far.
class Program {
public:
    Program(const QString &program, const QStringList &args)
    {
        m_p.setProgram(program);
        m_p.setArguments(args);
        m_p.start();
    }
    ~Program()
    {
        if (m_p.state() != QProcess::NotRunning) {
            m_p.kill();
            m_p.waitForFinished(10000);
        }
    }
    bool started() { return m_p.waitForStarted(10000); }
    qint64 pid() const { return m_p.processId(); }
    // Everything on standard output so far.
    const QByteArray &out()
    {
        m_out += m_p.readAllStandardOutput();
        return m_out;
    }
    QByteArray err()
    {
        m_err += m_p.readAllStandardError();
        return m_err;
    }
    bool waitFor(const QByteArray &text, int ms = kUnitMs)
    {
        return QTest::qWaitFor([&] { return out().contains(text); }, ms);
    }
    bool waitForCount(const QByteArray &text, qsizetype n, int ms = kUnitMs)
    {
        return QTest::qWaitFor([&] { return out().count(text) >= n; }, ms);
    }
    void signal(int s) { ::kill(pid_t(m_p.processId()), s); }
    void write(const QByteArray &bytes) { m_p.write(bytes); }
    // Ends it by its id and waits; false when it did not end.
    bool finished(int ms = kUnitMs)
    {
        return QTest::qWaitFor([&] { return m_p.state() == QProcess::NotRunning; }, ms);
    }
    int exitCode() const { return m_p.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_p.exitStatus(); }

private:
    QProcess m_p;
    QByteArray m_out;
    QByteArray m_err;
};

// One entry of the batch startSim() writes. Its place in the list decides the order in which the
// units are plugged in.
struct Unit {
    // One register per line, its number in hex and its value in decimal: "0x1B 31" gives the
    // version shown as Ver0031. Registers left out keep the virtual encoder's start-up values.
    QByteArray registers; // a register file
    // Settings for this unit alone, such as refuse-write or leave-after=2500; empty for a unit
    // that behaves normally.
    QByteArray words;     // after the path in the batch file
};

// Every line of a log that breaks the documented schema, with why.
QStringList schemaProblems(const QList<QJsonObject> &lines)
{
    QFile f(QStringLiteral(STATION_LOG_SCHEMA));
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read %1").arg(f.fileName())};
    const LogSchema schema(QJsonDocument::fromJson(f.readAll()).object());
    QStringList problems;
    for (const QJsonObject &line : lines)
        problems << schema.problems(line);
    return problems;
}

// Reads a log of one JSON object per line. Lines that don't parse are added to bad, which is not
// cleared first.
QList<QJsonObject> logLines(const QString &path, QStringList *bad)
{
    QFile f(path);
    QList<QJsonObject> lines;
    // A log that can't be opened gives an empty list and nothing in bad, so callers check the
    // number of lines as well as bad.
    if (!f.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &line : f.readAll().split('\n')) {
        // The newline that ends the last line leaves an empty piece after the split.
        if (line.isEmpty())
            continue;
        QJsonParseError e{};
        const QJsonDocument d = QJsonDocument::fromJson(line, &e);
        if (e.error != QJsonParseError::NoError || !d.isObject())
            *bad << QString::fromUtf8(line);
        // A bad line still adds an empty object, so that the index in the list stays the line's
        // place in the log.
        lines << d.object();
    }
    return lines;
}
} // namespace

class TestStation : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void threeUnitsEndHoldingTheConfiguration();
    void refusedWriteIsFailedAndTheStationGoesOn();
    void unitLeftPluggedInIsNotConfiguredTwice();
    void interruptInTheMiddleOfAUnit_data();
    void interruptInTheMiddleOfAUnit();
    void signalDuringAMatchingReadBackIsOk();
    void logSurvivesKillNineAndIsContinued();
    void unitAtOtherLineSettingsIsNamedNotConfigured();
    void unitAtOtherSettingsSwappedIsNotWritten();
    void quickSwapIsSeen_data();
    void quickSwapIsSeen();
    void unitStillPluggedInAfterARestartIsAlreadyConfigured();
    void lostLineIsWaitedFor_data();
    void lostLineIsWaitedFor();
    void lostDeviceServerIsWaitedFor();
    void stationBehindADeviceServer_data();
    void stationBehindADeviceServer();
    void unitSwappedInHoldingTheSameIsSeen_data();
    void unitSwappedInHoldingTheSameIsSeen();
    void secondStationOnOneLogIsRefused();
    void fullDiskStopsTheStation();
    void tagsAndOnResult();
    void failingOnResult_data();
    void failingOnResult();
    void failedUnitIsTriedAgainWhereItStands();
    void failedUnitIsTriedAgainOnEnter();
    void remoteStationNamesAndStopsInTime();
    void readmeBatchExampleWorksAsWritten();

private:
    // Starts the virtual encoder with one unit per entry; false when it did not start.
    bool startSim(const QList<Unit> &units, const QStringList &options);
    // The same, with the device also at the link `link` (the port from then on).
    bool startSimAt(const QString &link, const QList<Unit> &units, const QStringList &options);
    std::unique_ptr<Program> startStation(const QStringList &options);
    // A station that waits long for each answer, logging, with --json; null
    // unless it started and the encoder got its configuration write.
    std::unique_ptr<Program> startSlowStation();
    QString logPath() const { return m_dir->filePath(QStringLiteral("station.log")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Program> m_sim;
    // What the next station gets as --port: the encoder's device, a link to it, or the URL of a
    // device server that a test put in between.
    QString m_port;
};

void TestStation::init()
{
    // A new directory before each test and each data row, so no log or batch file carries over.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QFile config(m_dir->filePath(QStringLiteral("config.json")));
    QVERIFY(config.open(QIODevice::WriteOnly) && config.write(kConfig) == kConfig.size());
}

void TestStation::cleanup()
{
    // The trace is the only record of what went over the line, and it is lost with m_sim. The
    // pointer is null when a test ended its encoder itself.
    if (QTest::currentTestFailed() && m_sim)
        qInfo("the encoder's trace:\n%s", m_sim->out().constData());
    // The encoder goes before the directory that holds its batch and register files.
    m_sim.reset();
    m_dir.reset();
}

bool TestStation::startSim(const QList<Unit> &units, const QStringList &options)
{
    QByteArray batch;
    for (int i = 0; i < units.size(); ++i) {
        const QString name = QStringLiteral("unit%1.txt").arg(i + 1);
        QFile f(m_dir->filePath(name));
        // f closes at the end of each round, so each register file is complete on disk before the
        // encoder starts.
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(units[i].registers) != units[i].registers.size())
            return false;
        // A batch line is the file name, a space and the unit's words: "unit2.txt refuse-write".
        // With no words the line ends in the space.
        batch += name.toUtf8() + ' ' + units[i].words + '\n';
    }
    QFile f(m_dir->filePath(QStringLiteral("batch")));
    if (!f.open(QIODevice::WriteOnly) || f.write(batch) != batch.size())
        return false;
    // This file object lives on past the start of the encoder, so without the close the batch
    // could still sit in its buffer when the encoder reads it.
    f.close();
    m_sim = std::make_unique<Program>(
        QStringLiteral(ENCODER_SIM_PROGRAM),
        QStringList{"--units", f.fileName(), "--step", "0", "--trace"} + options);
    // The first line the encoder prints is its device path, so a whole line must have arrived
    // before the port can be taken from it.
    if (!m_sim->started() || !m_sim->waitFor("\n", 10000))
        return false;
    m_port = QString::fromUtf8(m_sim->out().left(m_sim->out().indexOf('\n')));
    // Catches a first line that is something else, such as a message, before it is used as a port.
    return m_port.startsWith(QLatin1String("/dev/"));
}

bool TestStation::startSimAt(const QString &link, const QList<Unit> &units,
                             const QStringList &options)
{
    if (!startSim(units, QStringList{"--link", link} + options))
        return false;
    // Replaces the path the encoder printed. The link keeps its name when another encoder is
    // started, while the pseudo-terminal behind it may get a new one.
    m_port = link;
    return true;
}

// A lost answer on a loaded machine is tried again; two polls of 2 x 300 ms
// unanswered (the unit gone) fit well into the encoder's 3 s away.
std::unique_ptr<Program> TestStation::startStation(const QStringList &options)
{
    // The options before the word station are general ones; what a test adds comes after the
    // configuration file and belongs to the station command.
    auto p = std::make_unique<Program>(QStringLiteral(ENCODER_CLI_PROGRAM),
                                       QStringList{"--port", m_port, "--timeout", "300",
                                                   "--retries", "1", "station",
                                                   m_dir->filePath(QStringLiteral("config.json"))} +
                                           options);
    return p->started() ? std::move(p) : nullptr;
}

std::unique_ptr<Program> TestStation::startSlowStation()
{
    auto p = std::make_unique<Program>(
        QStringLiteral(ENCODER_CLI_PROGRAM),
        QStringList{"--port", m_port, "--timeout", "5000", "station",
                    m_dir->filePath(QStringLiteral("config.json")), "--log", logPath(), "--json"});
    return p->started() && m_sim->waitFor(kAnyConfigWrite) ? std::move(p) : nullptr;
}

// In milliseconds. The absence has to stay longer than two unanswered polls, 2 x 600 ms with
// startStation()'s timeout and one retry, for a gap to be seen as one.
const QStringList kBatchTiming = {"--unplug-after", "1500", "--absent", "3000"};

void TestStation::threeUnitsEndHoldingTheConfiguration()
{
    // The third is new and unconfigured: baud-rate index 6 and protocol code 6
    // are outside their lists (it listens at the encoder's --baud, 115200).
    QVERIFY(startSim({{"0x1B 31\n", ""},
                      {"0x1B 32\n0x06 1\n0x07 1024\n0x0C 100\n", ""},
                      {"0x1B 33\n0x01 6\n0x03 6\n", ""}},
                     kBatchTiming));
    QElapsedTimer wall;
    wall.start();
    auto station = startStation({"--count", "3", "--log", logPath()});
    QVERIFY(station);
    QVERIFY2(station->waitFor("3 units"), station->err().constData());
    QVERIFY(station->finished());
    const qint64 wallMs = wall.elapsed();
    QCOMPARE(station->exitCode(), 0);
    const QList<QByteArray> lines = station->out().trimmed().split('\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QByteArray("#1  OK  Ver0031  Pass  4 fields changed: direction, "
                                  "resolution, cycle, lower_limit"));
    QCOMPARE(lines[1], QByteArray("#2  OK  Ver0032  Pass  3 fields changed: resolution, cycle, "
                                  "lower_limit"));
    QCOMPARE(lines[2],
             QByteArray("#3  OK  Ver0033  Pass  6 fields changed: baud (register 6)→115200, "
                        "protocol, direction, resolution, cycle, lower_limit"));
    QVERIFY2(lines[3].startsWith("3 units: 3 OK, 0 failed; "), lines[3].constData());
    QVERIFY(!station->err().contains('\a'));

    // Each unit got the configuration's write once, and nothing else was written.
    QCOMPARE(m_sim->out().count(configWriteTrace()), 3);
    QCOMPARE(m_sim->out().count(kAnyConfigWrite), 3);
    QCOMPARE(m_sim->out().count("rx  00 10"), 3);

    QStringList bad;
    const QList<QJsonObject> log = logLines(logPath(), &bad);
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join('\n')));
    QCOMPARE(log.size(), 3);
    QCOMPARE(schemaProblems(log), QStringList());
    const QJsonObject config = QJsonDocument::fromJson(kConfig).object();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(log[i].value("unit").toInt(), i + 1);
        QCOMPARE(log[i].value("result").toString(), QStringLiteral("OK"));
        QCOMPARE(log[i].value("port").toString(), m_port);
        QCOMPARE(log[i].value("version").toInt(), 31 + i);
        QVERIFY(log[i].value("error").isNull());
        QVERIFY(
            QDateTime::fromString(log[i].value("time").toString(), Qt::ISODateWithMs).isValid());
        // The read-back, in read --json's words.
        const QJsonObject after = log[i].value("after").toObject();
        QCOMPARE(after.value("direction").toString(), QStringLiteral("逆时针"));
        QCOMPARE(after.value("resolution").toInt(), 4096);
        QCOMPARE(after.value("cycle").toInt(), 8192);
        QCOMPARE(after.value("lower_limit").toInt(), 100);
        QCOMPARE(after.size(), config.size());
    }
    QCOMPARE(log[1].value("before").toObject().value("resolution").toInt(), 1024);
    // The unconfigured unit: no configuration to show, its raw registers kept.
    QVERIFY(log[2].value("before").isNull());
    const QJsonArray raw = log[2].value("before_registers").toArray();
    QCOMPARE(raw.size(), 21);
    QCOMPARE(raw.at(1).toInt(), 6);
    QCOMPARE(raw.at(3).toInt(), 6);
    // Each unit's time is a whole number of milliseconds within its own part
    // of the run: the units come one after another, so together they take
    // no longer than the whole station did. The summary's time is the median
    // of the units' own.
    QList<int> ms;
    qint64 sum = 0;
    for (const QJsonObject &unit : log) {
        const QJsonValue v = unit.value("ms");
        QVERIFY2(v.isDouble() && v.toDouble() == double(v.toInt()) && v.toInt() >= 0,
                 qPrintable(QJsonDocument(unit).toJson(QJsonDocument::Compact)));
        ms << v.toInt();
        sum += v.toInt();
    }
    QVERIFY2(sum <= wallMs, qPrintable(QStringLiteral("the units took %1 ms together, the "
                                                      "station %2 ms")
                                           .arg(sum)
                                           .arg(wallMs)));
    std::sort(ms.begin(), ms.end());
    QCOMPARE(lines[3], QByteArray("3 units: 3 OK, 0 failed; ") + QByteArray::number(ms[1]) +
                           " ms per unit (median)");
}

void TestStation::refusedWriteIsFailedAndTheStationGoesOn()
{
    QVERIFY(startSim({{"0x1B 41\n", ""}, {"0x1B 42\n", "refuse-write"}, {"0x1B 43\n", ""}},
                     kBatchTiming));
    auto station = startStation({"--count", "3", "--log", logPath(), "--preset", "1000"});
    QVERIFY(station);
    QVERIFY2(station->waitFor("3 units"), station->err().constData());
    QVERIFY(station->finished());
    QCOMPARE(station->exitCode(), 1);
    const QList<QByteArray> lines = station->out().trimmed().split('\n');
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines[0].startsWith("#1  OK  Ver0041") && lines[0].endsWith("  preset 1000"),
             lines[0].constData());
    QVERIFY2(lines[1].startsWith("#2  FAILED  ") &&
                 lines[1].contains("reported a failure in the configuration write (server "
                                   "device failure), so it may hold part of what was written") &&
                 lines[1].endsWith("; read afterwards, it holds what it held before"),
             lines[1].constData());
    QVERIFY2(lines[2].startsWith("#3  OK  Ver0043") && lines[2].endsWith("  preset 1000"),
             lines[2].constData());
    QVERIFY2(lines[3].startsWith("3 units: 2 OK, 1 failed"), lines[3].constData());
    QCOMPARE(station->err().count('\a'), 1); // the bell, for the failed unit only
    // The preset of 1000, after the configuration, for the units that took it.
    QCOMPARE(m_sim->out().count("rx  00 10 00 13 00 02 04 00 00 03 E8 B6 F4"), 2);
    QCOMPARE(m_sim->out().count("rx  00 10"), 3 + 2);

    QStringList bad;
    const QList<QJsonObject> log = logLines(logPath(), &bad);
    QVERIFY(bad.isEmpty());
    QCOMPARE(log.size(), 3);
    QCOMPARE(schemaProblems(log), QStringList());
    QCOMPARE(log[1].value("result").toString(), QStringLiteral("FAILED"));
    QCOMPARE(log[1].value("version").toInt(), 42);
    // The refused write changed nothing, and the log says so.
    QCOMPARE(log[1].value("changed"), QJsonValue(QJsonArray()));
    QCOMPARE(log[1].value("after"), log[1].value("before"));
    QCOMPARE(log[0].value("changed").toArray().size(), 4);
    QVERIFY(log[1].value("error").toString().contains("server device failure"));
    QCOMPARE(log[2].value("result").toString(), QStringLiteral("OK"));
    QCOMPARE(log[2].value("preset").toInt(), 1000);
    QVERIFY(log[1].value("preset").isNull());
}

void TestStation::unitLeftPluggedInIsNotConfiguredTwice()
{
    // Without --unplug-after the first unit stays; a second one waits behind it.
    QVERIFY(startSim({{"0x1B 51\n", ""}, {"0x1B 52\n", ""}}, {}));
    auto station = startStation({"--count", "2", "--log", logPath()});
    QVERIFY(station);
    QVERIFY2(station->waitFor("#1  OK"), station->err().constData());
    // The station keeps polling the unit it configured: twenty more polls.
    const qsizetype polls = m_sim->out().count("rx  00 03 00 15");
    // The traced request is a read from register 0x15 on. Counting from the polls already seen
    // makes sure that the twenty come after the unit was configured, where a second write would
    // show.
    QVERIFY(m_sim->waitForCount("rx  00 03 00 15", polls + 20));
    QCOMPARE(m_sim->out().count(kAnyConfigWrite), 1);
    QVERIFY(!station->out().contains("#2"));
    station->signal(SIGTERM);
    QVERIFY(station->finished());
    QCOMPARE(station->exitStatus(), QProcess::NormalExit);
    QCOMPARE(station->exitCode(), 0);
    // The newline in front ties the match to the start of a line, so a larger number ending in 1
    // can't pass for it.
    QVERIFY2(station->out().contains("\n1 unit: 1 OK, 0 failed; "), station->out().constData());
    QCOMPARE(m_sim->out().count(kAnyConfigWrite), 1);
    QStringList bad;
    QCOMPARE(logLines(logPath(), &bad).size(), 1);
}

void TestStation::interruptInTheMiddleOfAUnit_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

void TestStation::interruptInTheMiddleOfAUnit()
{
    QFETCH(int, signal);
    // Every reply comes 1.5 s late, so the signal comes while the unit is in progress.
    QVERIFY(startSim({{"0x1B 61\n", ""}}, {"--delay", "1500"}));
    auto station = startSlowStation();
    QVERIFY(station);
    station->signal(signal);
    QVERIFY(station->finished());
    QCOMPARE(station->exitStatus(), QProcess::NormalExit);
    QCOMPARE(station->exitCode(), 1);
    // With --json the unit's line is its log line, and the summary one object more.
    const QList<QByteArray> lines = station->out().trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    const QJsonObject unit = QJsonDocument::fromJson(lines[0]).object();
    QCOMPARE(unit.value("result").toString(), QStringLiteral("INTERRUPTED"));
    QVERIFY(unit.value("error").toString().startsWith("interrupted after the configuration write"));
    const QJsonObject summary = QJsonDocument::fromJson(lines[1]).object();
    QCOMPARE(summary.value("units").toInt(), 1);
    QCOMPARE(summary.value("ok").toInt(), 0);
    QCOMPARE(summary.value("failed").toInt(), 1);
    QStringList bad;
    const QList<QJsonObject> log = logLines(logPath(), &bad);
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0], unit);
    // The write in flight was finished, not cut off.
    QVERIFY(m_sim->waitFor("tx  00 10 00 00 00 13"));
}

void TestStation::signalDuringAMatchingReadBackIsOk()
{
    // Every reply comes 1.5 s late: the signal comes while the read-back is on its way.
    QVERIFY(startSim({{"0x1B 62\n", ""}}, {"--delay", "1500"}));
    auto station = startSlowStation();
    QVERIFY(station);
    // The read-back: the configuration read after the write.
    const QByteArray read = "rx  00 03 00 00 00 15 85 D4";
    QVERIFY(QTest::qWaitFor(
        [&] { return m_sim->out().indexOf(read, m_sim->out().indexOf(kAnyConfigWrite)) > 0; },
        kUnitMs));
    station->signal(SIGTERM);
    QVERIFY(station->finished());
    QCOMPARE(station->exitStatus(), QProcess::NormalExit);
    QCOMPARE(station->exitCode(), 0);
    const QList<QByteArray> lines = station->out().trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    const QJsonObject unit = QJsonDocument::fromJson(lines[0]).object();
    QCOMPARE(unit.value("result").toString(), QStringLiteral("OK"));
    QVERIFY(unit.value("error").isNull());
    QCOMPARE(QJsonDocument::fromJson(lines[1]).object().value("ok").toInt(), 1);
}

void TestStation::logSurvivesKillNineAndIsContinued()
{
    QVERIFY(startSim({{"0x1B 71\n", ""}, {"0x1B 72\n", ""}, {"0x1B 73\n", ""}, {"0x1B 74\n", ""}},
                     kBatchTiming));
    auto station = startStation({"--log", logPath()});
    QVERIFY(station);
    QVERIFY2(station->waitFor("#2  "), station->err().constData());
    station->signal(SIGKILL);
    QVERIFY(station->finished());
    QCOMPARE(station->exitStatus(), QProcess::CrashExit);
    QStringList bad;
    QList<QJsonObject> log = logLines(logPath(), &bad);
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join('\n')));
    QCOMPARE(log.size(), 2);
    QCOMPARE(log[1].value("unit").toInt(), 2);

    // As a power cut in the middle of a line leaves it.
    const QByteArray fragment = R"({"time": "2026-12-19T10:00:00.000+01:00", "unit": 3, "po)";
    {
        QFile f(logPath());
        QVERIFY(f.open(QIODevice::Append) && f.write(fragment) == fragment.size());
    }

    // A new station on the same log goes on after the cut-off unit 3, once
    // unit 2 has left.
    QVERIFY(m_sim->waitFor("unit 3 of 4 plugged in"));
    auto again = startStation({"--log", logPath(), "--count", "1"});
    QVERIFY(again);
    QVERIFY2(again->waitFor("1 unit:"), again->err().constData());
    QVERIFY(again->finished());
    QCOMPARE(again->exitCode(), 0);
    QVERIFY2(again->out().startsWith("#4  OK  "), again->out().constData());
    QVERIFY2(again->err().contains("the log " + logPath().toUtf8() + ": its last line was cut off"),
             again->err().constData());
    // Every line reads as JSON, the cut-off one with its text kept.
    log = logLines(logPath(), &bad);
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join('\n')));
    QCOMPARE(log.size(), 4);
    QCOMPARE(log[2].value("cut_off").toString(), QString::fromUtf8(fragment));
    QCOMPARE(schemaProblems(log), QStringList());
    QCOMPARE(log[3].value("unit").toInt(), 4);
    QCOMPARE(log[3].value("version").toInt(), 73);
}

void TestStation::unitAtOtherLineSettingsIsNamedNotConfigured()
{
    // The first unit listens at 9600 baud and leaves on its own; the second is right.
    QVERIFY(startSim({{"0x1B 81\n0x01 1\n", "leave-after=2500"}, {"0x1B 82\n", ""}}, kBatchTiming));
    auto station = startStation({"--count", "2"});
    QVERIFY(station);
    QVERIFY2(station->waitFor("2 units"), station->err().constData());
    QVERIFY(station->finished());
    // A unit that was only named still counts against the run, so the code is 1 although nothing
    // was written to it.
    QCOMPARE(station->exitCode(), 1);
    const QList<QByteArray> lines = station->out().trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QByteArray("#1  NOT CONFIGURED  answers at 9600 baud, no parity, not at "
                                  "the station's 115200 baud, no parity; set it with "
                                  "encoder-cli set, or see encoder-cli scan"));
    QVERIFY2(lines[1].startsWith("#2  OK  Ver0082"), lines[1].constData());
    // The one write is the second unit's.
    QCOMPARE(m_sim->out().count(kAnyConfigWrite), 1);
}

void TestStation::unitAtOtherSettingsSwappedIsNotWritten()
{
    // Both listen at 9600 baud; the second takes the first one's place 700 ms
    // after it left, where the station waits for the first.
    QVERIFY(startSim({{"0x1B 83\n0x01 1\n", "leave-after=2500"}, {"0x1B 84\n0x01 1\n", ""}},
                     {"--unplug-after", "1500", "--absent", "700"}));
    auto station = startStation({"--count", "2"});
    QVERIFY(station);
    QVERIFY2(station->waitFor("2 units"), station->err().constData());
    QVERIFY(station->finished());
    const QList<QByteArray> lines = station->out().trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].startsWith("#1  NOT CONFIGURED  answers at 9600 baud"), lines[0].constData());
    QVERIFY2(lines[1].startsWith("#2  NOT CONFIGURED  answers at 9600 baud"), lines[1].constData());
    QVERIFY2(lines[2].startsWith("2 units: 0 OK, 0 failed, 2 not configured"), lines[2].constData());
    QCOMPARE(m_sim->out().count("rx  00 10"), 0);
}

void TestStation::quickSwapIsSeen_data()
{
    QTest::addColumn<QString>("absent");
    // A poll is every 200 ms: the line is never quiet for two polls in a row.
    QTest::newRow("no gap") << "0";
    QTest::newRow("100 ms apart") << "100";
}

void TestStation::quickSwapIsSeen()
{
    QFETCH(QString, absent);
    QVERIFY(startSim({{"0x1B 21\n", ""}, {"0x1B 22\n0x07 1024\n", ""}, {"0x1B 23\n", ""}},
                     {"--unplug-after", "1500", "--absent", absent}));
    auto station = startStation({"--count", "3", "--log", logPath()});
    QVERIFY(station);
    // A missed swap would leave the station short of three units, and this wait would run out.
    QVERIFY2(station->waitFor("3 units"), station->err().constData());
    QVERIFY(station->finished());
    QCOMPARE(station->exitCode(), 0);
    const QList<QByteArray> lines = station->out().trimmed().split('\n');
    QCOMPARE(lines.size(), 4);
    // The version is what tells the units apart, so these lines also prove the order and that no
    // unit was taken twice.
    QVERIFY2(lines[0].startsWith("#1  OK  Ver0021"), lines[0].constData());
    QVERIFY2(lines[1].startsWith("#2  OK  Ver0022"), lines[1].constData());
    QVERIFY2(lines[2].startsWith("#3  OK  Ver0023"), lines[2].constData());
    QCOMPARE(m_sim->out().count(configWriteTrace()), 3);
}

void TestStation::unitStillPluggedInAfterARestartIsAlreadyConfigured()
{
    // Without --unplug-after the first unit stays on the line.
    QVERIFY(startSim({{"0x1B 55\n", ""}, {"0x1B 56\n", ""}}, {}));
    auto station = startStation({"--log", logPath()});
    QVERIFY(station);
    QVERIFY2(station->waitFor("#1  OK"), station->err().constData());
    station->signal(SIGKILL);
    QVERIFY(station->finished());

    auto again = startStation({"--log", logPath(), "--json"});
    QVERIFY(again);
    QVERIFY2(again->waitFor("ALREADY CONFIGURED"), again->err().constData());
    // Polled as any unit is, and never written again.
    const qsizetype polls = m_sim->out().count("rx  00 03 00 15");
    QVERIFY(m_sim->waitForCount("rx  00 03 00 15", polls + 10));
    again->signal(SIGINT);
    QVERIFY(again->finished());
    QCOMPARE(again->exitStatus(), QProcess::NormalExit);
    QCOMPARE(again->exitCode(), 0);
    QCOMPARE(m_sim->out().count(kAnyConfigWrite), 1);
    QVERIFY(!again->err().contains('\a')); // nothing to look at
    const QList<QByteArray> lines = again->out().trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    const QJsonObject unit = QJsonDocument::fromJson(lines[0]).object();
    // The unit was numbered when it was configured: the restart takes no number.
    QVERIFY(unit.value("unit").isNull());
    QCOMPARE(unit.value("result").toString(), QStringLiteral("ALREADY CONFIGURED"));
    QCOMPARE(unit.value("version").toInt(), 55);
    QCOMPARE(unit.value("changed"), QJsonValue(QJsonArray()));
    QCOMPARE(unit.value("after"), unit.value("before"));
    const QJsonObject summary = QJsonDocument::fromJson(lines[1]).object();
    QCOMPARE(summary.value("units").toInt(), 1);
    QCOMPARE(summary.value("ok").toInt(), 0);
    QCOMPARE(summary.value("failed").toInt(), 0);
    QCOMPARE(summary.value("already_configured").toInt(), 1);
    QStringList bad;
    const QList<QJsonObject> log = logLines(logPath(), &bad);
    QCOMPARE(log.size(), 2);
    QCOMPARE(log[1], unit);
    QCOMPARE(log[0].value("unit").toInt(), 1);
    QCOMPARE(schemaProblems(log), QStringList());

    // For people: counted apart.
    auto third = startStation({});
    QVERIFY(third);
    QVERIFY2(third->waitFor("ALREADY CONFIGURED  Ver0055  Pass  holds the configuration; "
                            "not written again\n"),
             third->out().constData());
    QVERIFY2(third->out().startsWith("ALREADY CONFIGURED"), third->out().constData());
    third->signal(SIGTERM);
    QVERIFY(third->finished());
    QVERIFY2(third->out().endsWith("\n1 unit: 0 OK, 0 failed, 1 already configured\n"),
             third->out().constData());
}

void TestStation::lostLineIsWaitedFor_data()
{
    QTest::addColumn<bool>("comesBack");
    QTest::newRow("the encoder comes back") << true;
    QTest::newRow("interrupted while waiting") << false;
}

void TestStation::lostLineIsWaitedFor()
{
    QFETCH(bool, comesBack);
    const QString link = m_dir->filePath(QStringLiteral("encoder"));
    QVERIFY(startSimAt(link, {{"0x1B 91\n", ""}}, {}));
    auto station = startStation({"--log", logPath(), "--count", "2"});
    QVERIFY(station);
    QVERIFY2(station->waitFor("#1  OK"), station->err().constData());
    // The pseudo-terminal goes with the encoder, as a USB adapter pulled out does.
    m_sim.reset();
    const QByteArray lost = "the line to " + link.toUtf8() + " was lost";
    // The message goes to standard error, which Program::waitFor() does not read.
    QVERIFY2(QTest::qWaitFor([&] { return station->err().contains("waiting for the line"); },
                             kUnitMs),
             station->err().constData());
    QVERIFY2(station->err().contains(lost), station->err().constData());
    if (comesBack) {
        // A new encoder on the same device path.
        QVERIFY(startSimAt(link, {{"0x1B 92\n", ""}}, {}));
        QVERIFY2(station->waitFor("2 units"), station->err().constData());
        QVERIFY(station->finished());
        QCOMPARE(station->exitCode(), 0);
        QVERIFY2(station->out().contains("\n#2  OK  Ver0092"), station->out().constData());
        QVERIFY2(station->err().contains("the line to " + link.toUtf8() + " is back"),
                 station->err().constData());
    } else {
        station->signal(SIGINT);
        QVERIFY(station->finished());
        QCOMPARE(station->exitStatus(), QProcess::NormalExit);
        // Ending by a signal before --count is reached is no failure: the one unit seen was
        // configured.
        QCOMPARE(station->exitCode(), 0);
        QVERIFY2(station->out().contains("\n1 unit: 1 OK, 0 failed; "), station->out().constData());
    }
    // Said once, however many times it was tried.
    QCOMPARE(station->err().count("waiting for the line"), 1);
    QStringList bad;
    QCOMPARE(logLines(logPath(), &bad).size(), comesBack ? 2 : 1);
}

void TestStation::lostDeviceServerIsWaitedFor()
{
    REQUIRE_SER2NET();
    QVERIFY(startSim({{"0x1B 97\n", ""}, {"0x1B 98\n", ""}}, kBatchTiming));
    Ser2NetServer server;
    QString why;
    QVERIFY2(server.start(m_port, Ser2NetServer::Kind::Raw, &why), qPrintable(why));
    m_port = server.url();
    auto station = startStation({"--count", "2"});
    QVERIFY(station);
    QVERIFY2(station->waitFor("#1  OK"), station->err().constData());
    server.stop();
    const QByteArray lost = "the line to 127.0.0.1:" + QByteArray::number(server.port()) +
                            " was lost";
    QVERIFY2(QTest::qWaitFor([&] { return station->err().contains("waiting for the line"); },
                             kUnitMs),
             station->err().constData());
    QVERIFY2(station->err().contains(lost), station->err().constData());
    QVERIFY2(server.restart(&why), qPrintable(why));
    QVERIFY2(station->waitFor("2 units"), station->err().constData());
    QVERIFY(station->finished());
    QCOMPARE(station->exitCode(), 0);
    QVERIFY2(station->out().contains("\n#2  OK  Ver0098"), station->out().constData());
    QCOMPARE(station->err().count("waiting for the line"), 1);
}

void TestStation::stationBehindADeviceServer_data()
{
    QTest::addColumn<int>("kind");
    // Passed as int, a type QTest columns already know, and turned back into a Kind in the test.
    QTest::newRow("tcp://") << int(Ser2NetServer::Kind::Raw);
    QTest::newRow("rfc2217://") << int(Ser2NetServer::Kind::Rfc2217);
}

void TestStation::stationBehindADeviceServer()
{
    QFETCH(int, kind);
    REQUIRE_SER2NET();
    QVERIFY(startSim({{"0x1B 95\n", ""}, {"0x1B 96\n", ""}}, kBatchTiming));
    // Declared before the station, so it is destroyed after it, and before cleanup() ends the
    // encoder it serves.
    Ser2NetServer server;
    QString why;
    QVERIFY2(server.start(m_port, Ser2NetServer::Kind(kind), &why), qPrintable(why));
    m_port = server.url();
    auto station = startStation({"--count", "2", "--log", logPath()});
    QVERIFY(station);
    QVERIFY2(station->waitFor("2 units"), station->err().constData());
    QVERIFY(station->finished());
    QCOMPARE(station->exitCode(), 0);
    const QList<QByteArray> lines = station->out().trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].startsWith("#1  OK  Ver0095"), lines[0].constData());
    QVERIFY2(lines[1].startsWith("#2  OK  Ver0096"), lines[1].constData());
    // The same frames reach the encoder as on a direct line, whichever of the two protocols the
    // server speaks.
    QCOMPARE(m_sim->out().count(configWriteTrace()), 2);
    QStringList bad;
    const QList<QJsonObject> log = logLines(logPath(), &bad);
    QCOMPARE(log.size(), 2);
    // The log names the port as the station was given it, not the device behind the server.
    QCOMPARE(log[0].value("port").toString(), server.url());
}

void TestStation::unitSwappedInHoldingTheSameIsSeen_data()
{
    QTest::addColumn<QByteArray>("first");  // its words in the batch
    QTest::addColumn<QByteArray>("second"); // its register file
    QTest::addColumn<QByteArray>("line");   // the first unit's line begins so
    QTest::addColumn<QByteArray>("changed");
    // It holds what the station writes, and the same version as the one before.
    QTest::newRow("after an OK one")
        << QByteArray() << QByteArray("0x1B 24\n0x06 1\n0x07 4096\n0x0C 8192\n0x12 100\n")
        << QByteArray("#1  OK  Ver0024  Pass  4 fields changed") << QByteArray("no field changed");
    // It holds what the one before still holds, whose write was refused.
    QTest::newRow("after a FAILED one")
        << QByteArray("refuse-write") << QByteArray("0x1B 24\n")
        << QByteArray("#1  FAILED  ") << QByteArray("4 fields changed: direction, resolution, "
                                                    "cycle, lower_limit");
}

void TestStation::unitSwappedInHoldingTheSameIsSeen()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, changed);
    // Nothing it holds tells the second unit from the first: only its absence
    // between the two does. Away for 700 ms, longer than a poll's two tries
    // of 300 ms, shorter than two polls.
    QVERIFY(startSim({{"0x1B 24\n", first}, {second, ""}},
                     {"--unplug-after", "1500", "--absent", "700"}));
    auto station = startStation({"--count", "2", "--log", logPath()});
    QVERIFY(station);
    QVERIFY2(station->waitFor("2 units"), station->err().constData());
    QVERIFY(station->finished());
    QCOMPARE(station->exitCode(), first.isEmpty() ? 0 : 1);
    const QList<QByteArray> lines = station->out().trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].startsWith(line), lines[0].constData());
    QCOMPARE(lines[1], "#2  OK  Ver0024  Pass  " + changed);
    QCOMPARE(m_sim->out().count(kAnyConfigWrite), 2);
    QVERIFY(m_sim->out().contains("unit 2 of 2 plugged in"));
}

void TestStation::secondStationOnOneLogIsRefused()
{
    QVERIFY(startSim({{"0x1B 25\n", ""}}, {}));
    auto first = startStation({"--log", logPath()});
    QVERIFY(first);
    QVERIFY2(first->waitFor("#1  OK"), first->err().constData());
    auto second = startStation({"--log", logPath()});
    QVERIFY(second);
    QVERIFY(second->finished());
    QCOMPARE(second->exitCode(), 2);
    QVERIFY2(second->err().contains("cannot open the log " + logPath().toUtf8() +
                                    ": another program is writing to it"),
             second->err().constData());
    QVERIFY(second->out().isEmpty());
    first->signal(SIGTERM);
    QVERIFY(first->finished());
    QCOMPARE(first->exitCode(), 0);
    // Once the first has ended, the log is free and goes on after its unit.
    auto third = startStation({"--log", logPath(), "--json"});
    QVERIFY(third);
    QVERIFY2(third->waitFor("ALREADY CONFIGURED"), third->err().constData());
    third->signal(SIGTERM);
    QVERIFY(third->finished());
    QStringList bad;
    const QList<QJsonObject> log = logLines(logPath(), &bad);
    QCOMPARE(log.size(), 2);
    QCOMPARE(log[0].value("unit").toInt(), 1);
    QVERIFY(log[1].value("unit").isNull());
}

void TestStation::fullDiskStopsTheStation()
{
    // A file system of its own, filled up, in a mount namespace of the test's own.
    if (QProcess::execute(QStringLiteral("unshare"),
                          {"--user", "--map-root-user", "--mount", "true"}) != 0)
        QFAIL("unshare cannot make a user and mount namespace here, so no small file system "
              "can be filled");
    QVERIFY(startSim({{"0x1B 26\n", ""}, {"0x1B 27\n", ""}}, kBatchTiming));
    const QString disk = m_dir->filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkpath(disk));
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=8k tmpfs \"$1\" && head -c 8192 /dev/zero > \"$1/fill\" 2>/dev/null; "
        "shift; exec \"$@\"");
    Program station(QStringLiteral("unshare"),
                    {"--user", "--map-root-user", "--mount", "sh", "-c", script, "sh", disk,
                     QStringLiteral(ENCODER_CLI_PROGRAM), "--port", m_port, "--timeout", "300",
                     "--retries", "1", "station", m_dir->filePath(QStringLiteral("config.json")),
                     "--log", disk + "/station.log"});
    QVERIFY(station.started());
    QVERIFY(station.finished());
    QCOMPARE(station.exitCode(), 1);
    QVERIFY2(station.err().contains("cannot write the log " + disk.toUtf8() +
                                    "/station.log: No space left on device; the station stops"),
             station.err().constData());
    const QList<QByteArray> lines = station.out().trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith("#1  OK  Ver0026"), lines[0].constData());
    QVERIFY2(lines[1].startsWith("1 unit: 1 OK, 0 failed, 1 not logged"), lines[1].constData());
    // It stopped: the second unit was never written.
    QCOMPARE(m_sim->out().count(kAnyConfigWrite), 1);
}

void TestStation::tagsAndOnResult()
{
    QVERIFY(startSim({{"0x1B 28\n", ""}, {"0x1B 29\n", "refuse-write"}}, kBatchTiming));
    // The program gets its words as given, a shell's characters included, and
    // the unit's log line on its standard input.
    const QString hook = m_dir->filePath(QStringLiteral("hook.sh"));
    {
        QFile f(hook);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("printf '%s|' \"$@\" >> \"$0.args\"; echo >> \"$0.args\"; cat >> \"$0.in\"\n");
    }
    auto station = startStation({"--count", "2", "--log", logPath(), "--tag", "operator=李",
                                 "--tag", "batch=B 7", "--on-result",
                                 "sh " + hook + " \"a;b\" \"$HOME\" \"two words\""});
    QVERIFY(station);
    QVERIFY2(station->waitFor("2 units"), station->err().constData());
    QVERIFY(station->finished());
    QCOMPARE(station->exitCode(), 1);
    QFile args(hook + ".args");
    QVERIFY(args.open(QIODevice::ReadOnly));
    QCOMPARE(args.readAll(), QByteArray("a;b|$HOME|two words|\na;b|$HOME|two words|\n"));
    QFile in(hook + ".in");
    QVERIFY(in.open(QIODevice::ReadOnly));
    QFile log(logPath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Each unit's line, as the log has it.
    QCOMPARE(in.readAll(), log.readAll());
    QStringList bad;
    const QList<QJsonObject> lines = logLines(logPath(), &bad);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(schemaProblems(lines), QStringList());
    for (const QJsonObject &l : lines)
        QCOMPARE(QJsonDocument(l.value("tags").toObject()).toJson(QJsonDocument::Compact),
                 QByteArray("{\"batch\":\"B 7\",\"operator\":\"李\"}"));
}

void TestStation::failingOnResult_data()
{
    QTest::addColumn<bool>("stops");
    QTest::newRow("reported, the station goes on") << false;
    QTest::newRow("--on-result-stops") << true;
}

void TestStation::failingOnResult()
{
    QFETCH(bool, stops);
    QVERIFY(startSim({{"0x1B 30\n", ""}, {"0x1B 31\n", ""}}, kBatchTiming));
    QStringList options = {"--count", "2", "--on-result", "false"};
    if (stops)
        options << "--on-result-stops";
    auto station = startStation(options);
    QVERIFY(station);
    QVERIFY2(station->waitFor(stops ? "1 unit" : "2 units"), station->err().constData());
    QVERIFY(station->finished());
    QCOMPARE(station->exitCode(), stops ? 1 : 0);
    QVERIFY2(station->err().contains("--on-result false failed for unit #1: it ended with exit "
                                     "status 1"),
             station->err().constData());
    QCOMPARE(station->err().count("--on-result false failed"), stops ? 1 : 2);
    QCOMPARE(m_sim->out().count(kAnyConfigWrite), stops ? 1 : 2);
}

void TestStation::failedUnitIsTriedAgainWhereItStands()
{
    // Its writes are refused: tried twice more where it stands, under one number.
    QVERIFY(startSim({{"0x1B 32\n", "refuse-write"}, {"0x1B 33\n", ""}}, kBatchTiming));
    auto station = startStation({"--count", "2", "--log", logPath(), "--retry-failed", "2"});
    QVERIFY(station);
    QVERIFY2(station->waitFor("2 units"), station->err().constData());
    QVERIFY(station->finished());
    QCOMPARE(station->exitCode(), 1);
    const QList<QByteArray> lines = station->out().trimmed().split('\n');
    QCOMPARE(lines.size(), 5);
    QVERIFY2(lines[0].startsWith("#1  FAILED  "), lines[0].constData());
    QVERIFY2(lines[1].startsWith("#1  FAILED  try 2  "), lines[1].constData());
    QVERIFY2(lines[2].startsWith("#1  FAILED  try 3  "), lines[2].constData());
    QVERIFY2(lines[3].startsWith("#2  OK  Ver0033"), lines[3].constData());
    QVERIFY2(lines[4].startsWith("2 units: 1 OK, 1 failed"), lines[4].constData());
    QCOMPARE(m_sim->out().count(kAnyConfigWrite), 4);
    QStringList bad;
    const QList<QJsonObject> log = logLines(logPath(), &bad);
    QCOMPARE(log.size(), 4);
    QCOMPARE(schemaProblems(log), QStringList());
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(log[i].value("unit").toInt(), 1);
        QCOMPARE(log[i].value("tries").toInt(), i + 1);
    }
    QCOMPARE(log[3].value("unit").toInt(), 2);
}

void TestStation::failedUnitIsTriedAgainOnEnter()
{
    QVERIFY(startSim({{"0x1B 36\n", "refuse-write"}}, {}));
    // On a terminal of its own (script(1) gives it one), as an operator runs it.
    // exec: the shell between would take the Ctrl+C too, and may end by it.
    const QString command = QStringLiteral("exec '%1' --port '%2' --timeout 300 --retries 1 station '%3'")
                                .arg(QStringLiteral(ENCODER_CLI_PROGRAM), m_port,
                                     m_dir->filePath(QStringLiteral("config.json")));
    Program station(QStringLiteral("script"), {"-qfec", command, "/dev/null"});
    QVERIFY(station.started());
    QVERIFY2(station.waitFor("#1  FAILED  "), station.out().constData());
    const qsizetype polls = m_sim->out().count("rx  00 03 00 15");
    QVERIFY(m_sim->waitForCount("rx  00 03 00 15", polls + 3));
    QVERIFY(!station.out().contains("try 2"));
    station.write("\n");
    QVERIFY2(station.waitFor("#1  FAILED  try 2  "), station.out().constData());
    QCOMPARE(m_sim->out().count(kAnyConfigWrite), 2);
    // Ctrl+C at the terminal ends it with its summary.
    station.write("\x03");
    QVERIFY(station.finished());
    QVERIFY2(station.out().contains("1 unit: 0 OK, 1 failed"), station.out().constData());
    QVERIFY2(station.exitCode() == 1, station.out().constData());
}

void TestStation::remoteStationNamesAndStopsInTime()
{
    REQUIRE_SER2NET();
    // At 9600 baud: found only by trying the other settings, each through the device server.
    QVERIFY(startSim({{"0x1B 34\n0x01 1\n", ""}}, {}));
    Ser2NetServer server;
    QString why;
    QVERIFY2(server.start(m_port, Ser2NetServer::Kind::Rfc2217, &why), qPrintable(why));
    QElapsedTimer clock;
    clock.start();
    // The station's own timing, as a line engineer runs it.
    Program station(QStringLiteral(ENCODER_CLI_PROGRAM),
                    {"--port", server.url(), "station",
                     m_dir->filePath(QStringLiteral("config.json"))});
    QVERIFY(station.started());
    QVERIFY2(station.waitFor("#1  NOT CONFIGURED  answers at 9600 baud"), station.err().constData());
    // Locally it takes about 5 s; the device server's margin per setting made it 55 s.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    // Waited for where it answers; a stop cuts the poll's wait short.
    QVERIFY(m_sim->waitForCount("rx  00 03 00 15", m_sim->out().count("rx  00 03 00 15") + 3));
    clock.restart();
    station.signal(SIGINT);
    QVERIFY(station.finished());
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(station.out().endsWith("1 unit: 0 OK, 0 failed, 1 not configured\n"),
             station.out().constData());
    QCOMPARE(station.exitCode(), 1);
}

void TestStation::readmeBatchExampleWorksAsWritten()
{
    // The README's batch on the virtual encoder, its commands run as written
    // (with the build's programs and a link of the test's own), from a
    // standard.json read off a virtual encoder at its start-up configuration.
    QFile readme(QStringLiteral(ENCODER_SOURCE_DIR "/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype at = text.indexOf(QLatin1String("The virtual encoder can be such a batch"));
    QVERIFY(at >= 0);
    const qsizetype start = text.indexOf(QLatin1String("```sh\n"), at) + 6;
    const qsizetype end = text.indexOf(QLatin1String("```"), start);
    QVERIFY(start > 6 && end > start);
    QString block = text.mid(start, end - start);
    const QString link = m_dir->filePath(QStringLiteral("encoder"));
    block.replace(QLatin1String("build/tools/encoder-sim/encoder-sim"),
                  QStringLiteral(ENCODER_SIM_PROGRAM))
        .replace(QLatin1String("build/src/cli/encoder-cli"), QStringLiteral(ENCODER_CLI_PROGRAM))
        .replace(QLatin1String("/tmp/encoder"), link);
    QVERIFY2(block.contains(QLatin1String(ENCODER_CLI_PROGRAM)) && block.contains(link),
             qPrintable(block));
    {
        Program sim(QStringLiteral(ENCODER_SIM_PROGRAM), {});
        QVERIFY(sim.started() && sim.waitFor("\n", 10000));
        const QString port = QString::fromUtf8(sim.out().left(sim.out().indexOf('\n')));
        QProcess read;
        read.setStandardOutputFile(m_dir->filePath(QStringLiteral("standard.json")));
        read.start(QStringLiteral(ENCODER_CLI_PROGRAM), {"--port", port, "read", "--json"});
        QVERIFY(read.waitForFinished(kUnitMs));
        QCOMPARE(read.exitCode(), 0);
    }
    // In a session of its own, so that its background encoder ends with it.
    Program example(QStringLiteral("setsid"),
                    {"sh", "-c", "cd \"$1\" || exit 9\n" + block + "status=$?; kill $!; exit $status",
                     "sh", m_dir->path()});
    QVERIFY(example.started());
    struct GroupEnd {
        qint64 pid;
        ~GroupEnd() { ::kill(-pid_t(pid), SIGKILL); }
    } groupEnd{example.pid()};
    QVERIFY2(example.waitFor("2 units"), example.err().constData());
    QVERIFY(example.finished());
    QCOMPARE(example.exitCode(), 0);
    QVERIFY2(example.out().contains("#1  OK  Ver0031") && example.out().contains("#2  OK  Ver0032"),
             example.out().constData());
}

// Runs the tests under a QCoreApplication: QProcess and qWaitFor need its event loop, but no
// display is needed.
QTEST_GUILESS_MAIN(TestStation)
#include "tst_station.moc"
