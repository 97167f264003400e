// Two-wire RS485 adapters hand back every byte the tool sends: on a real
// pseudo-terminal the far side echoes each request in front of its reply.

#include "window_on_pty.h"

class TestEcho : public QObject {
    Q_OBJECT

private slots:
    void connectsAndShowsValues_data();
    void connectsAndShowsValues();
    void echoAloneIsNoReply();
    void echoedSaveIsNoAcknowledgement();
};

void TestEcho::connectsAndShowsValues_data()
{
    QTest::addColumn<bool>("echo");
    QTest::newRow("echoing adapter") << true;
    QTest::newRow("plain line") << false;
}

void TestEcho::connectsAndShowsValues()
{
    QFETCH(bool, echo);
    WindowOnPty t;
    t.sim.setEcho(echo);
    t.sim.setReg(0x1B, 21);
    t.sim.setPosition(987654);
    QVERIFY(t.start());
    Form1 &form = t.w;
    form.Text4->setText(QStringLiteral("1"));
    form.Combo2->setSelectedIndex(0);
    QVERIFY(t.openPort(t.sim.slavePath()));

    QTRY_VERIFY_WITH_TIMEOUT(form.Command2->isEnabled(), 10000);
    QCOMPARE(form.Label19->text(), QStringLiteral("Pass"));
    QCOMPARE(form.Text4->text(), QStringLiteral("3600"));
    QCOMPARE(form.Text2->text(), QStringLiteral("4096"));
    QCOMPARE(form.Combo2->currentText(), QStringLiteral("115200"));
    QTRY_COMPARE_WITH_TIMEOUT(form.Label20->text(), QStringLiteral("Ver0021"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(form.Text10->text(), QStringLiteral("987654"), 10000);
    t.sim.setPosition(5);
    QTRY_COMPARE_WITH_TIMEOUT(form.Text10->text(), QStringLiteral("5"), 10000);

    // A save goes out and its acknowledgement is recognised behind the echo too.
    form.Command3->click();
    QTRY_COMPARE_WITH_TIMEOUT(form.Label18->text(), QStringLiteral("保存配置参数成功"), 10000);
    QVERIFY(t.messages.isEmpty());
    form.Command1->click();
}

void TestEcho::echoAloneIsNoReply()
{
    // The adapter echoes but no encoder answers: the echo must not pass for
    // a reply, so the connect-load timeout comes as on a silent line.
    WindowOnPty t;
    t.sim.setEcho(true);
    SimFaults silent;
    silent.silent = true;
    QVERIFY(t.open(silent, 0));
    Form1 &form = t.w;
    QTRY_COMPARE_WITH_TIMEOUT(t.messages.size(), 1, 15000);
    QCOMPARE(t.messages.first(), QStringLiteral("配置参数加载失败，请检查设备后重试"));
    // The configuration read, repeated after each wait for its answer.
    QVERIFY(t.sim.received().size() >= 4);
    QVERIFY(!form.MSComm1->portOpen());
    QVERIFY(!form.Command2->isEnabled());
    QCOMPARE(form.Label18->text(), QStringLiteral("串口关闭"));
    QCOMPARE(form.Label19->text(), QStringLiteral("Fail"));
    QCOMPARE(form.Text10->text(), QStringLiteral("0"));
}

void TestEcho::echoedSaveIsNoAcknowledgement()
{
    // The echo of a save is itself a CRC-valid frame of function 0x10: taken
    // as a reply it would report a save that no encoder acknowledged.
    WindowOnPty t;
    t.sim.setEcho(true);
    QVERIFY(t.openConnected());
    Form1 &form = t.w;
    QTRY_COMPARE_WITH_TIMEOUT(form.module().PollState, uint8_t(StatePoll), 10000);

    SimFaults gone; // the encoder is gone, the adapter still echoes
    gone.silent = true;
    t.sim.setFaults(gone);
    form.Command3->click();
    QTRY_COMPARE_WITH_TIMEOUT(form.Label18->text(), QStringLiteral("保存配置中"), 10000);
    const qsizetype requests = t.sim.received().size();
    QTRY_VERIFY_WITH_TIMEOUT(t.sim.received().size() >= requests + 3, 10000);
    QCOMPARE(form.Label18->text(), QStringLiteral("保存配置中"));
    QVERIFY(t.messages.isEmpty());
    form.Command1->click();
}

QTEST_MAIN(TestEcho)
#include "tst_echo.moc"
