// End to end: the encoder-cli program speaks the locale's language, Chinese or
// English, while what it gives programs (--json, exit statuses) stays the same.
#include "change_log.h"
#include "cli_process.h"
#include "denied_port.h"
#include "encodersim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {
// The locale variables a program reads for its messages, from the strongest.
const char *const kLocaleVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

// Sets the locale the next program started inherits; "" leaves a variable unset.
void setLocale(const QByteArray &all, const QByteArray &messages, const QByteArray &lang)
{
    // The order here must match kLocaleVariables, because the loop pairs the two arrays by index.
    const QByteArray values[] = {all, messages, lang};
    for (int i = 0; i < 3; ++i) {
        // Unsetting matters as much as setting: a stronger variable left from the previous call or
        // from the user's shell would decide instead. So setLocale({}, {}, "C") clears LC_ALL and
        // LC_MESSAGES and leaves LANG alone to choose. The change is made in this process's own
        // environment and stays until the next call or cleanupTestCase().
        if (values[i].isEmpty())
            qunsetenv(kLocaleVariables[i]);
        else
            qputenv(kLocaleVariables[i], values[i]);
    }
}

// The lines of a station's JSON output or log, byte for byte but for what
// differs from one run to the next: the time a unit answered and how long
// units took.
QList<QByteArray> withoutTimes(const QByteArray &jsonLines)
{
    // Two alternatives, each with its own capture group for the key: group 1 for "time" with a
    // quoted value, group 2 for "ms" or "median_ms" with a bare number.
    static const QRegularExpression times(
        QStringLiteral("(\"time\":)\"[^\"]*\"|(\"(?:median_)?ms\":)\\d+"));
    // Trimming drops the final newline, which would otherwise add an empty last line to the list.
    QString text = QString::fromUtf8(jsonLines.trimmed());
    // Only one group takes part in a match and the other expands to nothing, so writing both keeps
    // whichever key was found. For example "ms":37 becomes "ms":T, and "time":"08:15" becomes
    // "time":T. The key stays in the text, so a field missing from one language's output still
    // shows up as a difference.
    text.replace(times, QStringLiteral("\\1\\2T"));
    QList<QByteArray> lines;
    for (const QString &line : text.split('\n'))
        lines << line.toUtf8();
    return lines;
}

// A file that cannot be opened gives the same empty result as an empty file, so a caller has to
// check for expected content before comparing two results.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray kChinese = "zh_CN.UTF-8";
} // namespace

// Each test starts encoder-cli as a separate program against a simulated encoder and checks its
// output and exit status. Qt Test runs init() and cleanup() around every test function and every
// data row, so a simulator and the faults set on it never reach the next one. The environment is
// shared by the whole run: each test sets its own locale before it starts a program, and the
// user's values come back only in cleanupTestCase().
class TestCliLanguage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void helpFollowsTheLocale_data();
    void helpFollowsTheLocale();
    void readTableFollowsTheLocale_data();
    void readTableFollowsTheLocale();
    void errorFollowsTheLocale_data();
    void errorFollowsTheLocale();
    void jsonIsTheSameInEveryLanguage();
    void stationSpeaksTheLocaleAndLogsInEnglish();
    void failedWriteSpeaksTheLocaleAndRecordsInEnglish();
    void scanSpeaksTheLocale_data();
    void scanSpeaksTheLocale();
    void permissionErrorSpeaksTheLocale();
    void brokenFileSpeaksTheLocale();

private:
    // Puts the connection options before the command, so at({"read"}) gives --port, the
    // simulator's path, --baud, its rate, read. It needs the simulator that init() creates, so it
    // cannot be called from a _data function.
    QStringList at(const QStringList &args) const
    {
        return QStringList{"--port", m_sim->slavePath(), "--baud",
                           QString::number(m_sim->baudRate())} +
               args;
    }
    // A configuration file the encoder does not hold yet (its own with another
    // resolution), and the encoder set to refuse its write. Empty when the
    // encoder's own could not be read.
    QString configurationItRefuses(const QTemporaryDir &dir);

    // Exists only between init() and cleanup(). Qt Test calls a _data function before the init()
    // of its first row, so this is null there.
    std::unique_ptr<EncoderSim> m_sim;
    // The values found at the start, in the order of kLocaleVariables. A null entry means the
    // variable was not set.
    QByteArray m_saved[3];
};

// qgetenv() returns a null array for a variable that does not exist, which cleanupTestCase()
// relies on to tell unset from set.
void TestCliLanguage::initTestCase()
{
    for (int i = 0; i < 3; ++i)
        m_saved[i] = qgetenv(kLocaleVariables[i]);
}

void TestCliLanguage::cleanupTestCase()
{
    // Tests for null where setLocale() tests for empty: a variable that was set to an empty string
    // is put back as such, not removed.
    for (int i = 0; i < 3; ++i) {
        if (m_saved[i].isNull())
            qunsetenv(kLocaleVariables[i]);
        else
            qputenv(kLocaleVariables[i], m_saved[i]);
    }
}

void TestCliLanguage::init()
{
    m_sim = std::make_unique<EncoderSim>();
    // Set to no steps per second because jsonIsTheSameInEveryLanguage() compares two separate
    // reads byte for byte, and a position that moved between them would make them differ.
    m_sim->setStepPerSecond(0);
    QString error;
    QVERIFY2(m_sim->open(&error), qPrintable(error));
}

void TestCliLanguage::cleanup()
{
    m_sim.reset();
}

// The locales (LC_ALL, LC_MESSAGES, LANG) and whether they ask for Chinese:
// the first one set decides.
static void localeCases()
{
    // The column names and types must match the QFETCH lines of each test that uses these rows,
    // since Qt Test looks them up by name at run time.
    QTest::addColumn<QByteArray>("all");
    QTest::addColumn<QByteArray>("messages");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<bool>("chinese");
    QTest::newRow("LANG=zh_CN.UTF-8") << QByteArray() << QByteArray() << QByteArray("zh_CN.UTF-8")
                                      << true;
    QTest::newRow("LANG=C") << QByteArray() << QByteArray() << QByteArray("C") << false;
    QTest::newRow("LANG=en_US.UTF-8") << QByteArray() << QByteArray() << QByteArray("en_US.UTF-8")
                                      << false;
    // With all three variables unset the program is expected to fall back to English.
    QTest::newRow("no locale") << QByteArray() << QByteArray() << QByteArray() << false;
    // The two set variables disagree on purpose: LC_ALL is unset, LC_MESSAGES asks for Chinese and
    // LANG for English, so a Chinese result shows that LC_MESSAGES was consulted first.
    QTest::newRow("LC_MESSAGES over LANG")
        << QByteArray() << QByteArray("zh_CN.UTF-8") << QByteArray("en_US.UTF-8") << true;
    // Here both weaker variables ask for Chinese, so only LC_ALL=C can explain an English result.
    // The next row turns this round.
    QTest::newRow("LC_ALL over LC_MESSAGES")
        << QByteArray("C") << QByteArray("zh_CN.UTF-8") << QByteArray("zh_CN.UTF-8") << false;
    QTest::newRow("LC_ALL=zh_CN") << QByteArray("zh_CN.UTF-8") << QByteArray("C")
                                  << QByteArray("C") << true;
}

// Qt Test finds the rows of a test through the function of the same name with _data added, so each
// of the tests that share localeCases() needs its own small wrapper.
void TestCliLanguage::helpFollowsTheLocale_data()
{
    localeCases();
}

void TestCliLanguage::helpFollowsTheLocale()
{
    QFETCH(QByteArray, all);
    QFETCH(QByteArray, messages);
    QFETCH(QByteArray, lang);
    QFETCH(bool, chinese);
    setLocale(all, messages, lang);
    // Run without at(), as asking for help needs no port and no encoder.
    const CliOutcome r = runCliProgram({"--help"});
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
    const QStringList chineseLines = {
        "用法：encoder-cli [OPTIONS] COMMAND [ARGUMENTS]",
        "在脚本中配置 RS485 线路（MODBUS RTU）上的绝对值编码器。",
        "  read                 配置参数、检测结果、版本和位置",
        "退出状态：0 完成；1 串口或编码器失败；2 输入有误，未发送任何内容。",
    };
    const QStringList englishLines = {
        "Usage: encoder-cli [OPTIONS] COMMAND [ARGUMENTS]",
        "Configure an absolute encoder on an RS485 line (MODBUS RTU) from a script.",
        "  read                 the configuration, check result, version and position",
        "Exit status: 0 done; 1 the port or the encoder failed; 2 bad input, nothing sent.",
    };
    // Splitting first makes the checks below compare whole lines: contains() on a list wants an
    // equal element, not a part of one, so the column spacing of the help text counts too.
    const QStringList lines = r.out.split('\n');
    for (const QString &line : chinese ? chineseLines : englishLines)
        QVERIFY2(lines.contains(line), qPrintable(line + "\nnot in:\n" + r.out));
    // The other language's lines must be absent as well, so output that prints both languages
    // fails.
    for (const QString &line : chinese ? englishLines : chineseLines)
        QVERIFY2(!lines.contains(line), qPrintable(line));
    // The names a script types stay as they are.
    QVERIFY(r.out.contains("--port"));
    QVERIFY(r.out.contains("current_max"));
}

void TestCliLanguage::readTableFollowsTheLocale_data()
{
    localeCases();
}

void TestCliLanguage::readTableFollowsTheLocale()
{
    QFETCH(QByteArray, all);
    QFETCH(QByteArray, messages);
    QFETCH(QByteArray, lang);
    QFETCH(bool, chinese);
    setLocale(all, messages, lang);
    const CliOutcome r = runCliProgram(at({"read"}));
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    // In English the first four labels keep the Chinese name and add a translation in brackets,
    // while check and version have English text only. Values that the test does not fix, such as
    // the resolution, are matched by shape.
    const QStringList expected =
        chinese ? QStringList{"address +通讯地址 +1$", "baud +通讯波特率 +115200$",
                              "resolution +每圈分辨率 +\\d+$", "position +当前位置 +\\d+$",
                              "check +检测结果 +\\S+$", "version +版本 +Ver\\d+$"}
                : QStringList{"address +通讯地址 \\(communication address\\) +1$",
                              "baud +通讯波特率 \\(baud rate\\) +115200$",
                              "resolution +每圈分辨率 \\(resolution per turn\\) +\\d+$",
                              "position +当前位置 \\(current position\\) +\\d+$",
                              "check +pass/fail +\\S+$", "version +version +Ver\\d+$"};
    for (const QString &pattern : expected) {
        // With the ^ added here and the $ that ends each pattern, a whole line has to match. The
        // Chinese pattern for address allows only spaces between the label and 1, so the English
        // line with its bracketed translation does not satisfy it.
        const QRegularExpression re("^" + pattern);
        QVERIFY2(std::any_of(lines.begin(), lines.end(),
                             [&re](const QString &l) { return re.match(l).hasMatch(); }),
                 qPrintable(pattern + "\nnot in:\n" + r.out));
    }
}

void TestCliLanguage::errorFollowsTheLocale_data()
{
    localeCases();
}

void TestCliLanguage::errorFollowsTheLocale()
{
    QFETCH(QByteArray, all);
    QFETCH(QByteArray, messages);
    QFETCH(QByteArray, lang);
    QFETCH(bool, chinese);
    setLocale(all, messages, lang);
    // The address lacks the port number that the message asks for. The run fails on its arguments,
    // so it names no simulator and leaves out at().
    const CliOutcome r = runCliProgram({"--port", "tcp://nohost", "read"});
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 2); // bad input in every language
    const QString expected =
        chinese ? QStringLiteral("--port：\"tcp://nohost\" 不是网络地址：应为 tcp://HOST:PORT 或 "
                                 "rfc2217://HOST:PORT，端口 1 至 65535")
                : QStringLiteral("--port: \"tcp://nohost\" is no network address: tcp://HOST:PORT "
                                 "or rfc2217://HOST:PORT, the port from 1 to 65535");
    QVERIFY2(r.err.contains(expected), qPrintable(r.err));
}

void TestCliLanguage::jsonIsTheSameInEveryLanguage()
{
    setLocale({}, {}, "C");
    const CliOutcome english = runCliProgram(at({"read", "--json"}));
    QVERIFY2(english.finished && english.exitCode == 0, qPrintable(english.err));
    setLocale({}, {}, "zh_CN.UTF-8");
    const CliOutcome chinese = runCliProgram(at({"read", "--json"}));
    QVERIFY2(chinese.finished && chinese.exitCode == 0, qPrintable(chinese.err));
    // Without this check two outputs that were both empty would compare as equal below.
    QVERIFY2(english.out.contains("\"address\":"), qPrintable(english.out));
    QCOMPARE(chinese.out.toUtf8(), english.out.toUtf8());
}

QString TestCliLanguage::configurationItRefuses(const QTemporaryDir &dir)
{
    // Leaves the locale set to C on return, so callers choose their own language afterwards.
    setLocale({}, {}, "C");
    const CliOutcome read = runCliProgram(at({"read", "--json"}));
    // An empty string reports the failure because QVERIFY returns without a value and cannot be
    // used in a function that returns a QString. The callers verify the result instead.
    if (!read.finished || read.exitCode != 0)
        return QString();
    QJsonObject c = QJsonDocument::fromJson(read.out.toUtf8()).object();
    // The read output also carries what the encoder reports about itself. These keys are no
    // settings, so they are taken out before the object is saved as a configuration file.
    for (const char *key : {"position", "check", "version"})
        c.remove(QLatin1String(key));
    // Any starting value ends up different: 1024 becomes 2048, and everything else, say 4096,
    // becomes 1024. The file therefore always asks for a change, and the write that is to be
    // refused takes place.
    c[QStringLiteral("resolution")] =
        c.value(QStringLiteral("resolution")).toInt() == 1024 ? 2048 : 1024;
    const QString path = dir.filePath(QStringLiteral("config.json"));
    // The file is closed, and its buffer written out, when f goes out of scope at the return,
    // before a caller starts a program that reads it.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(c).toJson()) < 0)
        return QString();
    // Set after the read above has succeeded. It stays in force for all later runs of the same
    // test, until cleanup() destroys the simulator.
    SimFaults faults;
    faults.refuseConfigWrite = true;
    m_sim->setFaults(faults);
    return path;
}

// A unit whose write the encoder refuses: the station's lines and summary in
// the locale's language, its log and its --json output the same in each.
void TestCliLanguage::stationSpeaksTheLocaleAndLogsInEnglish()
{
    QTemporaryDir dir;
    const QString config = configurationItRefuses(dir);
    QVERIFY(!config.isEmpty());
    // Taken after the helper has only read from the encoder, so this is the state from before any
    // write. Every run below starts from it.
    const EncoderSim::Registers start = m_sim->registers();
    struct Run {
        CliOutcome lines, json;
        QByteArray log;
    };
    // Runs the station twice in one language, once for its lines and log and once for --json,
    // putting the registers back before each run. The runs then differ only in locale and output
    // format, and nothing an earlier write attempt left behind can alter a later result.
    const auto station = [&](const QByteArray &lang) {
        setLocale({}, {}, lang);
        Run run;
        // The language names the file (C.log and zh_CN.UTF-8.log), so each log holds the lines of
        // one run only.
        const QString log = dir.filePath(QString::fromLatin1(lang) + ".log");
        m_sim->setRegisters(start);
        // A count of 1 ends the station after one unit, which is what the summary expected below
        // reports: 1 unit, 0 OK, 1 failed.
        run.lines = runCliProgram(
            at({"--timeout", "500", "station", config, "--count", "1", "--log", log}));
        run.log = fileBytes(log);
        m_sim->setRegisters(start);
        run.json =
            runCliProgram(at({"--timeout", "500", "station", config, "--count", "1", "--json"}));
        return run;
    };
    const Run english = station("C");
    const Run chinese = station(kChinese);
    // A refused unit gives exit status 1 in all four runs, whatever the language or output format.
    for (const Run *run : {&english, &chinese}) {
        QVERIFY2(run->lines.finished && run->lines.exitCode == 1, qPrintable(run->lines.err));
        QVERIFY2(run->json.finished && run->json.exitCode == 1, qPrintable(run->json.err));
    }
    const QString port = m_sim->slavePath();
    // These texts are looked for on standard output, while the message about waiting for an
    // encoder is looked for on standard error further down. The leading \n of the summary makes
    // sure that it starts a line.
    const QStringList englishSaid = {
        QStringLiteral("#1  FAILED  the encoder at address 0 on %1, 115200 baud, no parity "
                       "reported a failure in the configuration write (server device failure), "
                       "so it may hold part of what was written; read afterwards, it holds what "
                       "it held before\n")
            .arg(port),
        QStringLiteral("\n1 unit: 0 OK, 1 failed"),
    };
    const QStringList chineseSaid = {
        QStringLiteral("#1  失败  编码器（地址 0，%1，115200 波特、无校验）报告配置参数的写入出错"
                       "（从站设备故障），因此它可能保存了部分写入的内容；之后读取，它保存的是与"
                       "之前相同的内容\n")
            .arg(port),
        QStringLiteral("\n1 个编码器：0 个成功，1 个失败"),
    };
    for (const QString &line : englishSaid)
        QVERIFY2(english.lines.out.contains(line), qPrintable(english.lines.out));
    for (const QString &line : chineseSaid)
        QVERIFY2(chinese.lines.out.contains(line), qPrintable(chinese.lines.out));
    QVERIFY2(
        english.lines.err.contains(
            QStringLiteral("waiting for an encoder on %1 at 115200 baud, no parity").arg(port)),
        qPrintable(english.lines.err));
    QVERIFY2(chinese.lines.err.contains(
                 QStringLiteral("正在 %1 上以 115200 波特、无校验 等待编码器").arg(port)),
             qPrintable(chinese.lines.err));
    // What programs read: the log and --json, the same but for the times.
    QVERIFY2(english.log.contains("reported a failure in the configuration write"), english.log);
    // The check just above has shown that the English log has content, so this comparison cannot
    // pass on two files that were both missing.
    QCOMPARE(withoutTimes(chinese.log), withoutTimes(english.log));
    QVERIFY2(english.json.out.contains("\"result\":\"FAILED\""), qPrintable(english.json.out));
    QCOMPARE(withoutTimes(chinese.json.out.toUtf8()), withoutTimes(english.json.out.toUtf8()));
}

// The write's failure for people in the locale's language; the record of the
// change, which the window reads too, in English.
void TestCliLanguage::failedWriteSpeaksTheLocaleAndRecordsInEnglish()
{
    QTemporaryDir dir;
    const QString config = configurationItRefuses(dir);
    QVERIFY(!config.isEmpty());
    const QByteArray dataWas = qgetenv("XDG_DATA_HOME");
    // Each language gets a data directory of its own, named after it inside the temporary one. The
    // change logs of the two runs stay apart, and the user's own is not written to.
    const auto write = [&](const QByteArray &lang) {
        setLocale({}, {}, lang);
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QString::fromLatin1(lang))));
        return runCliProgram(at({"write", config}));
    };
    const CliOutcome english = write("C");
    const CliOutcome chinese = write(kChinese);
    // Put back before the first check, because a failing QVERIFY or QCOMPARE returns from the
    // function at once and would leave the variable pointing into the temporary directory.
    qputenv("XDG_DATA_HOME", dataWas);
    QVERIFY(english.finished && chinese.finished);
    QCOMPARE(english.exitCode, 1);
    QCOMPARE(chinese.exitCode, 1);
    const QString port = m_sim->slavePath();
    // This ends by asking the user to read the encoder, unlike the station's message, which
    // already says what a read afterwards found.
    QVERIFY2(english.err.contains(
                 QStringLiteral("encoder-cli: the encoder at address 0 on %1, 115200 baud, no "
                                "parity reported a failure in the configuration write (server "
                                "device failure), so it may hold part of what was written: read "
                                "it to see\n")
                     .arg(port)),
             qPrintable(english.err));
    QVERIFY2(chinese.err.contains(
                 QStringLiteral("encoder-cli: 编码器（地址 0，%1，115200 波特、无校验）报告配置参数"
                                "的写入出错（从站设备故障），因此它可能保存了部分写入的内容：请读"
                                "取查看\n")
                     .arg(port)),
             qPrintable(chinese.err));
    // Gives the error text only if the log holds exactly one record and its error is a string. No
    // record, several records or a record without an error all give an empty string.
    const auto recordedError = [&](const char *lang) {
        const auto lines =
            ChangeLog(QDir(dir.filePath(QLatin1String(lang))).filePath("encoder-config")).readAll();
        return lines.size() == 1 && lines[0].value("error", nlohmann::json()).is_string()
                   ? QString::fromStdString(lines[0]["error"].get<std::string>())
                   : QString();
    };
    // Checked for its text first, since an empty result for both languages would satisfy the
    // comparison below.
    const QString englishRecord = recordedError("C");
    QVERIFY2(englishRecord.contains(QLatin1String("reported a failure in the configuration write")),
             qPrintable(englishRecord));
    QCOMPARE(recordedError(kChinese.constData()), englishRecord);
}

void TestCliLanguage::scanSpeaksTheLocale_data()
{
    // The options go before the scan command. The two texts keep %1 as a placeholder because no
    // simulator, and so no port path, exists yet when this function runs.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("english"); // %1: the port
    QTest::addColumn<QString>("chinese");
    QTest::newRow("found")
        << QStringList{} << 0
        << "%1  115200 baud, no parity (无校验)  set to 115200, 无校验, address 1\n"
        << "%1  115200 波特、无校验 (无校验)  设置为 115200、无校验，地址 1\n";
    // Nothing answers at an address the encoder does not have.
    QTest::newRow("nothing answers")
        << QStringList{"--address", "5", "--timeout", "30"} << 1
        << "encoder-cli: no encoder answered on %1 at any of its 18 line settings\n"
        << "encoder-cli: 没有编码器应答：%1：全部 18 种线路设置都已尝试\n";
}

// What scan found, or why nothing, for people in the locale's language; its
// --json output the same in each.
void TestCliLanguage::scanSpeaksTheLocale()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, english);
    QFETCH(QString, chinese);
    // Built by hand rather than with at(), which would add --baud: finding the line settings is
    // the scan's own task.
    const QStringList args = QStringList{"--port", m_sim->slavePath()} + options;
    const auto scan = [&](const QByteArray &lang, bool json) {
        setLocale({}, {}, lang);
        return runCliProgram(args + (json ? QStringList{"scan", "--json"} : QStringList{"scan"}));
    };
    const CliOutcome englishLines = scan("C", false);
    const CliOutcome chineseLines = scan(kChinese, false);
    const CliOutcome englishJson = scan("C", true);
    const CliOutcome chineseJson = scan(kChinese, true);
    // The exit status belongs to the row and must be the same for both languages, with and without
    // --json.
    for (const CliOutcome *r : {&englishLines, &chineseLines, &englishJson, &chineseJson}) {
        QVERIFY(r->finished);
        QCOMPARE(r->exitCode, exitCode);
    }
    const QString port = m_sim->slavePath();
    // The row does not say which stream its text belongs to, so both are joined and one check
    // serves the found line and the error message alike.
    const QString englishSaid = englishLines.out + englishLines.err;
    const QString chineseSaid = chineseLines.out + chineseLines.err;
    QVERIFY2(englishSaid.contains(english.arg(port)), qPrintable(englishSaid));
    QVERIFY2(chineseSaid.contains(chinese.arg(port)), qPrintable(chineseSaid));
    // Holds for both rows: even when no encoder answers, the JSON output is an array and not an
    // error text.
    QVERIFY2(englishJson.out.startsWith('['), qPrintable(englishJson.out));
    QCOMPARE(chineseJson.out.toUtf8(), englishJson.out.toUtf8());
}

// The port this user may not open, and how to be let in, in the locale's language.
void TestCliLanguage::permissionErrorSpeaksTheLocale()
{
    QString owners;
    // The result is a command to run, the program first and its first arguments after it, and an
    // empty list means that the port could not be denied. It also fills owners with the group name
    // that the advice in the message must contain.
    const QStringList program =
        deniedProgram(m_sim->slavePath(), QStringLiteral(ENCODER_CLI_PROGRAM), &owners);
    QVERIFY2(!program.isEmpty(), "the port could not be denied");
    const auto read = [&](const QByteArray &lang) {
        setLocale({}, {}, lang);
        // The encoder-cli arguments go after those that deniedProgram() already supplied, so the
        // order of this sum matters.
        return runProgram(program.first(), program.mid(1) + at({"read", "--json"}));
    };
    const CliOutcome english = read("C");
    const CliOutcome chinese = read(kChinese);
    QVERIFY(english.finished && chinese.finished);
    QCOMPARE(english.exitCode, 1);
    QCOMPARE(chinese.exitCode, 1);
    // Between the two, what the system said, in its own words.
    const QStringList englishSaid = {
        QStringLiteral("encoder-cli: cannot open %1: permission denied").arg(m_sim->slavePath()),
        QStringLiteral("; members of the %1 group may open it: sudo usermod -aG %1 $USER, then "
                       "log in again\n")
            .arg(owners)};
    const QStringList chineseSaid = {
        QStringLiteral("encoder-cli: 无法打开 %1：没有权限").arg(m_sim->slavePath()),
        QStringLiteral("；%1 组的成员可以打开它：sudo usermod -aG %1 $USER，然后重新登录\n")
            .arg(owners)};
    for (const QString &said : englishSaid)
        QVERIFY2(english.err.contains(said), qPrintable(english.err));
    for (const QString &said : chineseSaid)
        QVERIFY2(chinese.err.contains(said), qPrintable(chinese.err));
    // Although --json was asked for, a failure writes nothing to standard output, so a program
    // reading it never meets a message in place of JSON.
    QVERIFY(english.out.isEmpty() && chinese.out.isEmpty());
    QVERIFY(m_sim->received().isEmpty());
}

// Where a configuration file breaks, and why, in the locale's language; nothing is sent.
void TestCliLanguage::brokenFileSpeaksTheLocale()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.json"));
    QFile f(path);
    // The second line has two spaces and then 9600 where a key should be. Counted from 1 the
    // digits fill columns 3 to 6, and the expected message names column 6, the last character of
    // the number.
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write("{\"baud\": \"9600\",\n  9600}") > 0);
    // Closing writes out the buffered text. Unlike in configurationItRefuses(), f is still in
    // scope when the programs start, so without this they could find an empty file.
    f.close();
    const auto write = [&](const QByteArray &lang) {
        setLocale({}, {}, lang);
        return runCliProgram(at({"write", path}));
    };
    const CliOutcome english = write("C");
    const CliOutcome chinese = write(kChinese);
    QVERIFY(english.finished && chinese.finished);
    // Status 2 stands for bad input with nothing sent, as against 1 for a port or encoder that
    // failed. The last check of this test confirms it from the simulator's side.
    QCOMPARE(english.exitCode, 2);
    QCOMPARE(chinese.exitCode, 2);
    QVERIFY2(english.err.contains("not a JSON object: line 2, column 6: a key in double quotes "
                                  "was expected\nencoder-cli: nothing was sent\n"),
             qPrintable(english.err));
    QVERIFY2(chinese.err.contains("不是 JSON 对象：第 2 行，第 6 列：此处应为双引号中的键\n"
                                  "encoder-cli: 未发送任何内容\n"),
             qPrintable(chinese.err));
    QVERIFY(m_sim->received().isEmpty());
}

// Supplies a main() built on QCoreApplication, so the tests run without a display. The .moc file
// is included after it because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestCliLanguage)
#include "tst_cli_language.moc"
