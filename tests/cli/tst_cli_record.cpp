// encoder-cli's write, set and preset leave a line in the record of changes
// the window keeps too, unless told not to; a record that cannot be written
// is said, and the change is made all the same. The program over a
// pseudo-terminal against the virtual encoder.

#include "change_log.h"
#include "cli_process.h"
#include "encodersim.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

// Runs encoder-cli against a simulated encoder and checks what the program said, what the encoder
// now holds and what stands in the change record. init() gives each test, and each data row, a new
// simulator and an empty data folder, and points XDG_DATA_HOME at it, so a program started
// afterwards keeps its record there; recorded() reads it back from the test's side. The variable
// belongs to the whole test process, so cleanup() has to put the old value back before the next
// test.
class TestCliRecord : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void eachChangeLeavesItsLine_data();
    void eachChangeLeavesItsLine();
    void noRecordLeavesNone();
    void recordThatCannotBeWrittenIsSaid();

private:
    QStringList at(const QStringList &args) const
    {
        // The line options go before the command, and args may open with more options:
        // {"--retries", "0", "preset", "5"} follows "--timeout 1000" unchanged.
        return QStringList{"--port", m_sim->slavePath(), "--timeout", "1000"} + args;
    }
    // The record in the data folder this test gave the program.
    std::vector<nlohmann::json> recorded() const
    {
        // A new ChangeLog on each call reads what the program has written by then. The folder name
        // must match the one the program makes, or the record would look empty.
        return ChangeLog(QDir(m_data->path()).filePath(QStringLiteral("encoder-config")))
            .readAll();
    }

    std::unique_ptr<EncoderSim> m_sim;
    std::unique_ptr<QTemporaryDir> m_data;
    QByteArray m_dataWas;
};

void TestCliRecord::init()
{
    m_sim = std::make_unique<EncoderSim>();
    // With no steps the position stays where a preset puts it, so exact values such as 321 can be
    // compared.
    m_sim->setStepPerSecond(0);
    QString error;
    QVERIFY2(m_sim->open(&error), qPrintable(error));
    m_data = std::make_unique<QTemporaryDir>();
    m_dataWas = qgetenv("XDG_DATA_HOME");
    // The program inherits the environment when it starts, so this has to come before the first
    // run.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_data->path()));
}

void TestCliRecord::cleanup()
{
    qputenv("XDG_DATA_HOME", m_dataWas);
    m_sim.reset();
    m_data.reset();
}

void TestCliRecord::eachChangeLeavesItsLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("refuseWrite");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("result");

    QTest::newRow("write") << QStringList{"write", "-"} << false << false << 0
                           << QStringLiteral("ACKNOWLEDGED");
    QTest::newRow("set") << QStringList{"set", "resolution=1024", "baud=115200"} << false << false
                         << 0 << QStringLiteral("ACKNOWLEDGED");
    QTest::newRow("preset") << QStringList{"preset", "1000"} << false << false << 0
                            << QStringLiteral("ACKNOWLEDGED");
    QTest::newRow("refused write") << QStringList{"write", "-"} << true << false << 1
                                   << QStringLiteral("REFUSED");
    QTest::newRow("unanswered preset") << QStringList{"--retries", "0", "preset", "5"} << false
                                       << true << 1 << QStringLiteral("UNANSWERED");
}

void TestCliRecord::eachChangeLeavesItsLine()
{
    QFETCH(QStringList, args);
    QFETCH(bool, refuseWrite);
    QFETCH(bool, silent);
    QFETCH(int, exitCode);
    QFETCH(QString, result);

    const CliOutcome config = runCliProgram(at({"read", "--json"}));
    QVERIFY2(config.exitCode == 0, qPrintable(config.err));
    QString written = config.out;
    // Changes one value in the text of a real read, so the rest of the configuration stays valid.
    // The check below catches a pattern that no longer matches, which would otherwise write 3600
    // back.
    written.replace("\"resolution\": 3600", "\"resolution\": 2048");
    QVERIFY(written != config.out);
    SimFaults f;
    f.refuseConfigWrite = refuseWrite;
    f.silent = silent;
    // Set only now: a silent encoder would already have failed the read above.
    m_sim->setFaults(f);
    // The second of slack admits a time cut to whole seconds: a change at 12:00:05.700 noted as
    // 12:00:05 is still later than 12:00:04.700.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const CliOutcome r = runCliProgram(at(args), written.toUtf8());
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, exitCode);
    // Refused and unanswered changes have to reach the record too, so this holds for failing rows
    // as well.
    QVERIFY2(!r.err.contains(QStringLiteral("not recorded")), qPrintable(r.err));

    const auto lines = recorded();
    // One line, although the program ran twice: the read before it changes nothing and leaves
    // none.
    QCOMPARE(lines.size(), std::size_t(1));
    const nlohmann::json &o = lines.front();
    QCOMPARE(o["change"].get<int>(), 1);
    QCOMPARE(QString::fromStdString(o["program"]), QStringLiteral("encoder-cli"));
    // The command is found by counting from the end, as options may precede it. "set" has two
    // arguments, so 3 - 3 = 0; the unanswered preset has one, so 4 - 2 = 2, past "--retries 0".
    QCOMPARE(QString::fromStdString(o["action"]), args.at(args.size() - (args.contains("set") ? 3 : 2)));
    QCOMPARE(QString::fromStdString(o["port"]), m_sim->slavePath());
    QCOMPARE(QString::fromStdString(o["result"]), result);
    const QDateTime time =
        QDateTime::fromString(QString::fromStdString(o["time"]), Qt::ISODateWithMs);
    QVERIFY2(time >= before && time <= QDateTime::currentDateTime(),
             o["time"].get<std::string>().c_str());

    const QString action = QString::fromStdString(o["action"]);
    if (action == QLatin1String("preset")) {
        QCOMPARE(o["preset"].get<int>(), args.last().toInt());
        QVERIFY(o["after"].is_null());
        if (result == QLatin1String("ACKNOWLEDGED")) {
            // The literal 1000 fits because only one preset row is acknowledged.
            QCOMPARE(o["read_back"]["preset"].get<int>(), 1000);
            QCOMPARE(o["read_back"]["position"].get<int>(), 1000);
            QVERIFY(o["error"].is_null());
        } else {
            QVERIFY(o["read_back"].is_null());
            QVERIFY(QString::fromStdString(o["error"]).contains(QStringLiteral("no answer")));
        }
        return;
    }
    // What was written, and what was held before where it was read.
    const int resolution = action == QLatin1String("set") ? 1024 : 2048;
    QCOMPARE(o["after"]["resolution"].get<int>(), resolution);
    QCOMPARE(o["after"]["baud"].get<std::string>(), "115200");
    if (action == QLatin1String("set"))
        QCOMPARE(o["before"]["resolution"].get<int>(), 3600);
    else
        QVERIFY(o["before"].is_null()); // a write reads nothing first
    if (result == QLatin1String("ACKNOWLEDGED")) {
        QCOMPARE(o["read_back"]["resolution"].get<int>(), resolution);
        QVERIFY(o["exception"].is_null());
        QCOMPARE(int(m_sim->reg(0x07)), resolution);
    } else {
        // A refusal is an answer and carries a code; the register below shows that the old
        // resolution survived it.
        QCOMPARE(o["exception"].get<int>(), 4);
        QVERIFY(o["read_back"].is_null());
        QVERIFY(!o["error"].is_null());
        QCOMPARE(int(m_sim->reg(0x07)), 3600);
    }
}

void TestCliRecord::noRecordLeavesNone()
{
    const CliOutcome r = runCliProgram(at({"--no-record", "preset", "12"}));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(m_sim->position(), uint32_t(12));
    QVERIFY(recorded().empty());
    // Not even an empty folder may be left behind.
    QVERIFY(!QFileInfo::exists(QDir(m_data->path()).filePath(QStringLiteral("encoder-config"))));
    // Only the three commands that change the encoder take it.
    const CliOutcome read = runCliProgram(at({"--no-record", "read"}));
    // A usage error gives 2, apart from the 1 of a change that failed.
    QCOMPARE(read.exitCode, 2);
    QVERIFY2(read.err.contains(QStringLiteral("--no-record")), qPrintable(read.err));
}

void TestCliRecord::recordThatCannotBeWrittenIsSaid()
{
    // The data folder is a file: no folder can be made in it.
    const QString file = QDir(m_data->path()).filePath(QStringLiteral("not-a-folder"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    qputenv("XDG_DATA_HOME", QFile::encodeName(file));
    const CliOutcome r = runCliProgram(at({"preset", "321"}));
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(m_sim->position(), uint32_t(321));
    QVERIFY2(r.err.contains(QStringLiteral("the change was made, but not recorded: cannot make "
                                           "the folder %1/encoder-config")
                                .arg(file)),
             qPrintable(r.err));
    // The complaint goes to the error output alone; scripts reading the standard output see the
    // usual two lines.
    QCOMPARE(r.out, QStringLiteral("preset    321\nposition  321\n"));
}

QTEST_GUILESS_MAIN(TestCliRecord)
#include "tst_cli_record.moc"
