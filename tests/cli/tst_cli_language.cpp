// End to end: the encoder-cli program speaks the locale's language, Chinese or
// English, while what it gives programs (--json, exit statuses) stays the same.
#include "cli_process.h"
#include "encodersim.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {
// The locale variables a program reads for its messages, from the strongest.
const char *const kLocaleVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

// Sets the locale the next program started inherits; "" leaves a variable unset.
void setLocale(const QByteArray &all, const QByteArray &messages, const QByteArray &lang)
{
    const QByteArray values[] = {all, messages, lang};
    for (int i = 0; i < 3; ++i) {
        if (values[i].isEmpty())
            qunsetenv(kLocaleVariables[i]);
        else
            qputenv(kLocaleVariables[i], values[i]);
    }
}
} // namespace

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

private:
    QStringList at(const QStringList &args) const
    {
        return QStringList{"--port", m_sim->slavePath(), "--baud",
                           QString::number(m_sim->baudRate())} +
               args;
    }
    std::unique_ptr<EncoderSim> m_sim;
    QByteArray m_saved[3];
};

void TestCliLanguage::initTestCase()
{
    for (int i = 0; i < 3; ++i)
        m_saved[i] = qgetenv(kLocaleVariables[i]);
}

void TestCliLanguage::cleanupTestCase()
{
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
    QTest::addColumn<QByteArray>("all");
    QTest::addColumn<QByteArray>("messages");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<bool>("chinese");
    QTest::newRow("LANG=zh_CN.UTF-8") << QByteArray() << QByteArray() << QByteArray("zh_CN.UTF-8")
                                      << true;
    QTest::newRow("LANG=C") << QByteArray() << QByteArray() << QByteArray("C") << false;
    QTest::newRow("LANG=en_US.UTF-8") << QByteArray() << QByteArray() << QByteArray("en_US.UTF-8")
                                      << false;
    QTest::newRow("no locale") << QByteArray() << QByteArray() << QByteArray() << false;
    QTest::newRow("LC_MESSAGES over LANG")
        << QByteArray() << QByteArray("zh_CN.UTF-8") << QByteArray("en_US.UTF-8") << true;
    QTest::newRow("LC_ALL over LC_MESSAGES")
        << QByteArray("C") << QByteArray("zh_CN.UTF-8") << QByteArray("zh_CN.UTF-8") << false;
    QTest::newRow("LC_ALL=zh_CN") << QByteArray("zh_CN.UTF-8") << QByteArray("C")
                                  << QByteArray("C") << true;
}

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
    const QStringList lines = r.out.split('\n');
    for (const QString &line : chinese ? chineseLines : englishLines)
        QVERIFY2(lines.contains(line), qPrintable(line + "\nnot in:\n" + r.out));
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
    QVERIFY2(english.out.contains("\"address\":"), qPrintable(english.out));
    QCOMPARE(chinese.out.toUtf8(), english.out.toUtf8());
}

QTEST_GUILESS_MAIN(TestCliLanguage)
#include "tst_cli_language.moc"
