// End to end: every command the operator gives is carried out once or
// reported, and an open shows only what its own encoder said. The real
// window on a pseudo-terminal, the virtual encoder behind it, on lines
// without and with latency.

#include "register_map.h"
#include "ser2net_server.h"
#include "window_on_pty.h"

#include <QTimer>

namespace {
constexpr int kWait = 20000;

// Records every text a control shows, sampled often enough to see each.
struct TextHistory {
    QStringList seen;
    QTimer timer;
    template <typename Control> explicit TextHistory(Control *control)
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this, control] {
            if (seen.isEmpty() || seen.last() != control->text())
                seen << control->text();
        });
        timer.start();
    }
};

bool waitStatus(WindowOnPty &t, const QString &text, int ms = kWait)
{
    return QTest::qWaitFor([&] { return t.w.Label18->text() == text; }, ms);
}
} // namespace

class TestOperatorCommands : public QObject {
    Q_OBJECT
private slots:
    void clickAsTheButtonsComeOn_data();
    void clickAsTheButtonsComeOn();
    void twoClicksInOneTick();
    void closeSwapReopen_data();
    void closeSwapReopen();
    void ignoredWritesAreReported();
    void readsPerOpen_data();
    void readsPerOpen();
    void staleFromACloseUntilAnswered();
};

void TestOperatorCommands::clickAsTheButtonsComeOn_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("preset");
    QTest::newRow("undelayed line, save") << 0 << false;
    QTest::newRow("undelayed line, preset") << 0 << true;
    QTest::newRow("230 ms line, save") << 230 << false;
    QTest::newRow("230 ms line, preset") << 230 << true;
}

// The click comes the moment the buttons are on, while late answers to the
// connect's reads may still be on their way: it is sent, once, and answered.
void TestOperatorCommands::clickAsTheButtonsComeOn()
{
    QFETCH(int, delayMs);
    QFETCH(bool, preset);
    const QString name = preset ? QStringLiteral("preset") : QStringLiteral("save");
    SimFaults faults;
    faults.delayMs = delayMs;
    WindowOnPty t;
    QVERIFY(t.open(faults));
    for (int round = 1; round <= 2; ++round) {
        QVERIFY(QTest::qWaitFor([&] { return t.w.Command3->isEnabled(); }, kWait));
        t.w.Text9->setText(QString::number(100 * round));
        (preset ? t.w.Command4 : t.w.Command3)->click();
        QVERIFY2(waitStatus(t, QStringLiteral("保存配置参数成功")), qPrintable(t.w.Label18->text()));
        QCOMPARE(t.count(name), round);
        if (preset)
            QCOMPARE(t.sim.registers()[Reg::Preset + 1], uint16_t(100 * round));
        t.w.Command1->click();
        QVERIFY(t.openPort(t.sim.slavePath()));
    }
    QVERIFY(t.messages.isEmpty());
}

// "保存配置" then "置位" before the next tick: both go out, in that order.
void TestOperatorCommands::twoClicksInOneTick()
{
    SimFaults faults;
    faults.delayMs = 230;
    WindowOnPty t;
    QVERIFY(t.open(faults));
    QVERIFY(t.waitConnected());
    t.w.Text9->setText(QStringLiteral("4321"));
    t.w.Command3->click();
    t.w.Command4->click();
    QVERIFY(QTest::qWaitFor([&] { return t.count("save") == 1 && t.count("preset") == 1; }, kWait));
    const QStringList names = t.requestNames();
    QVERIFY(names.indexOf("save") < names.indexOf("preset"));
    QCOMPARE(t.sim.registers()[Reg::Preset + 1], uint16_t(4321));
    QVERIFY(waitStatus(t, QStringLiteral("保存配置参数成功")));
    QVERIFY(t.messages.isEmpty());
}

// Closed on a line of a second while answers are on their way, the encoder
// swapped for another, reopened: the window shows the second encoder alone,
// and nothing that came after the close changed it.
void TestOperatorCommands::closeSwapReopen_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("pty") << "pty";
    QTest::newRow("tcp://") << "raw";
    QTest::newRow("rfc2217://") << "rfc2217";
}

void TestOperatorCommands::closeSwapReopen()
{
    QFETCH(QString, line);
    if (line != "pty")
        REQUIRE_SER2NET();
    SimFaults faults;
    faults.delayMs = 1000;
    WindowOnPty t;
    Ser2NetServer server;
    QString port;
    if (line == "pty") {
        QVERIFY(t.start());
        port = t.sim.slavePath();
    } else {
        QVERIFY(t.start());
        QString why;
        QVERIFY2(server.start(t.sim.slavePath(),
                              line == "raw" ? Ser2NetServer::Kind::Raw
                                            : Ser2NetServer::Kind::Rfc2217,
                              &why),
                 qPrintable(why));
        port = server.url();
    }
    t.sim.setFaults(faults);
    QVERIFY(t.openPort(port));
    QVERIFY(QTest::qWaitFor([&] { return t.count("config") == 1; }, kWait));
    t.w.Command1->click(); // the configuration is on its way
    EncoderSim::Registers other = t.sim.registers();
    other[Reg::ConfigFirst] = 7; // its address
    other[Reg::Version] = 33;
    t.sim.setRegisters(other);
    t.w.Text1->clear();
    TextHistory address(t.w.Text1);
    QVERIFY(t.openPort(port));
    QVERIFY(QTest::qWaitFor([&] { return t.w.Label20->text() == QStringLiteral("Ver0033"); },
                            30000));
    QVERIFY(t.connected());
    QCOMPARE(address.seen, QStringList({QString(), QStringLiteral("7")}));
    QVERIFY(t.messages.isEmpty());

    // Closed again: the answers still on their way come, and go unshown. A
    // line of a second has delivered them all well within two.
    QVERIFY(QTest::qWaitFor([&] { return t.count("position") >= 3; }, kWait));
    t.w.Command1->click();
    TextHistory status(t.w.Label18);
    const QString position = t.w.Text10->text();
    QTest::qWait(2000);
    QCOMPARE(status.seen, QStringList{QStringLiteral("串口关闭")});
    QCOMPARE(t.w.Text10->text(), position);
}

void TestOperatorCommands::ignoredWritesAreReported()
{
    SimFaults faults;
    faults.dropWrites = true;
    WindowOnPty t;
    QVERIFY(t.open(faults));
    QVERIFY(t.waitConnected());
    TextHistory status(t.w.Label18);
    t.w.Command3->click();
    QVERIFY2(waitStatus(t, QStringLiteral("保存配置无应答")), qPrintable(t.w.Label18->text()));
    t.w.Command4->click();
    QVERIFY2(waitStatus(t, QStringLiteral("置位无应答")), qPrintable(t.w.Label18->text()));
    QVERIFY(!status.seen.contains(QStringLiteral("保存配置参数成功")));
    QCOMPARE(t.count("save"), 1);
    QCOMPARE(t.count("preset"), 1);
    // Polling goes on: the line itself still answers.
    const QString before = t.w.Text10->text();
    QVERIFY(QTest::qWaitFor([&] { return t.w.Text10->text() != before; }, kWait));
}

void TestOperatorCommands::readsPerOpen_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::newRow("230 ms line") << 230;
    QTest::newRow("1000 ms line") << 1000;
}

// One read at a time while connecting: on slow lines each connect read goes
// out once, and the check shows its answer, never "Unknow" before it.
void TestOperatorCommands::readsPerOpen()
{
    QFETCH(int, delayMs);
    SimFaults faults;
    faults.delayMs = delayMs;
    WindowOnPty t;
    QVERIFY(t.start());
    TextHistory check(t.w.Label19);
    t.sim.setFaults(faults);
    QVERIFY(t.openPort(t.sim.slavePath()));
    QVERIFY(t.waitConnected(30000));
    // Long enough for any repeat to have gone out.
    QVERIFY(QTest::qWaitFor([&] { return t.count("position") >= 8; }, kWait));
    QCOMPARE(t.count("config"), 1);
    QCOMPARE(t.count("check"), 1);
    QCOMPARE(t.count("version"), 1);
    QCOMPARE(check.seen.last(), QStringLiteral("Pass"));
    QVERIFY(!check.seen.contains(QStringLiteral("Unknow")));
}

// From a close, and through a reopen until its own answers come, the check,
// the version and the position are described as not current.
void TestOperatorCommands::staleFromACloseUntilAnswered()
{
    WindowOnPty t;
    QVERIFY(t.openConnected());
    QCOMPARE(t.w.Label19->accessibleDescription(), QStringLiteral("检测结果"));
    QCOMPARE(t.w.Label20->accessibleDescription(), QStringLiteral("版本"));
    QVERIFY(t.w.Text10->accessibleDescription().isEmpty());
    t.w.Command1->click();
    QCOMPARE(t.w.Label19->accessibleDescription(), QStringLiteral("检测结果未更新"));
    QCOMPARE(t.w.Label20->accessibleDescription(), QStringLiteral("版本未更新"));
    QCOMPARE(t.w.Text10->accessibleDescription(), QStringLiteral("位置未更新"));
    const QColor stale = t.w.Label19->palette().color(QPalette::WindowText);
    QCOMPARE(stale, t.w.palette().color(QPalette::Disabled, QPalette::WindowText));
    QVERIFY(t.openPort(t.sim.slavePath()));
    QCOMPARE(t.w.Label20->accessibleDescription(), QStringLiteral("版本未更新"));
    // The version is read last of all.
    QVERIFY(QTest::qWaitFor(
        [&] { return t.w.Label20->accessibleDescription() == QStringLiteral("版本"); }, kWait));
    QCOMPARE(t.w.Label19->accessibleDescription(), QStringLiteral("检测结果"));
    QVERIFY(t.w.Text10->accessibleDescription().isEmpty());
    QVERIFY(t.w.Label19->palette().color(QPalette::WindowText) != stale);
}

QTEST_MAIN(TestOperatorCommands)
#include "tst_operator_commands.moc"
