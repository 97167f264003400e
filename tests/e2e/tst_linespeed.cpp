// End to end: the window always opens its port at 115200 baud; an encoder set
// to another speed does not understand it.

#include "window_on_pty.h"

#include <QLabel>

namespace {
constexpr int kWait = 10000;
} // namespace

// Both tests tell the speeds apart by two simulator counts: requests it understood, and runs that
// came in at the wrong speed.
class TestLineSpeed : public QObject {
    Q_OBJECT
private slots:
    void encoderAtAnotherSpeedTimesOut();
    void savedSpeedTakesEffectAfterTheAcknowledgement_data();
    void savedSpeedTakesEffectAfterTheAcknowledgement();
};

void TestLineSpeed::encoderAtAnotherSpeedTimesOut()
{
    WindowOnPty t;
    // Set before the open, so that even the first configuration request arrives at the wrong
    // speed.
    QVERIFY(t.sim.setBaudRate(9600));
    QVERIFY(t.open());
    // The window gives up after 5000 ms, so 15000 leaves slack; comparing the whole list also
    // rules out a second box.
    QTRY_COMPARE_WITH_TIMEOUT(
        t.messages, QStringList{QStringLiteral("配置参数加载失败，请检查设备后重试")}, 15000);
    QCOMPARE(t.w.Label18->text(), QStringLiteral("串口关闭"));
    QCOMPARE(t.w.Command1->text(), QStringLiteral("打开串口"));
    QVERIFY(!t.w.Command2->isEnabled());
    // The tool did ask, again and again; none of it was understood.
    QVERIFY(t.sim.wrongSpeedRuns() >= 2);
    QVERIFY(t.sim.received().isEmpty());
}

void TestLineSpeed::savedSpeedTakesEffectAfterTheAcknowledgement_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("encoder follows the save") << false;
    QTest::newRow("encoder keeps its speed") << true;
}

void TestLineSpeed::savedSpeedTakesEffectAfterTheAcknowledgement()
{
    QFETCH(bool, keep);
    WindowOnPty t;
    t.sim.setKeepBaud(keep);
    // A moving position makes a change in Text10 proof that a poll was answered.
    t.sim.setStepPerSecond(1000);
    QVERIFY(t.openConnected());

    t.w.Combo2->setSelectedIndex(1); // 9600
    t.w.Command3->click();
    QTRY_COMPARE_WITH_TIMEOUT(t.w.Label18->text(), QStringLiteral("保存配置参数成功"), kWait);
    // The register holds the selector's index, not the speed: choosing 9600 stores 1.
    QCOMPARE(t.sim.reg(0x01), uint16_t(1));
    QCOMPARE(t.sim.baudRate(), keep ? 115200 : 9600);

    // Counted once the encoder's speed is settled, so with 9600 in force this number must not
    // grow.
    const int polls = t.count(QStringLiteral("position"));
    if (keep) {
        const QString before = t.w.Text10->text();
        QTRY_VERIFY_WITH_TIMEOUT(t.count(QStringLiteral("position")) >= polls + 3, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(t.w.Text10->text() != before, kWait);
        QCOMPARE(t.sim.wrongSpeedRuns(), 0);
    } else {
        // The polls go on at 115200 and are no longer understood.
        QTRY_VERIFY_WITH_TIMEOUT(t.sim.wrongSpeedRuns() >= 1, kWait);
        // Read after one misunderstood poll, which gives an earlier answer time to show; three
        // more such runs must leave the text unchanged.
        const QString shown = t.w.Text10->text();
        QTRY_VERIFY_WITH_TIMEOUT(t.sim.wrongSpeedRuns() >= 4, kWait);
        QCOMPARE(t.w.Text10->text(), shown);
        QCOMPARE(t.count(QStringLiteral("position")), polls);
    }
    QVERIFY(t.messages.isEmpty());
}

QTEST_MAIN(TestLineSpeed)
#include "tst_linespeed.moc"
