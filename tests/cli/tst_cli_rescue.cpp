// End to end: an encoder saved at 9600 baud and even parity is out of the
// window's reach; encoder-cli finds it and brings it back to 115200, no
// parity, where the window connects again. On the encoder's own device, and
// behind ser2net over RFC 2217, which sets each line setting on the box.

#include "cli_process.h"
#include "window_on_line.h"

#include <QLabel>

class TestCliRescue : public QObject {
    Q_OBJECT
private slots:
    void encoderSavedAtAnotherLineIsBroughtBack_data();
    void encoderSavedAtAnotherLineIsBroughtBack();
};

void TestCliRescue::encoderSavedAtAnotherLineIsBroughtBack_data()
{
    lineRows();
}

void TestCliRescue::encoderSavedAtAnotherLineIsBroughtBack()
{
    FETCH_LINE_ROW(remote);
    WindowOnLine t;
    QVERIFY(t.sim.setBaudRate(9600));
    t.sim.setReg(0x02, 2); // EVEN
    QString why;
    QVERIFY2(t.startOn(remote, &why), qPrintable(why));
    const QString port = t.port;

    // The window, always at 115200, gives up.
    QVERIFY(t.openPort(port));
    QTRY_COMPARE_WITH_TIMEOUT(
        t.messages, QStringList{QStringLiteral("配置参数加载失败，请检查设备后重试")}, 20000);
    QCOMPARE(t.w.Command1->text(), QStringLiteral("打开串口"));
    QVERIFY(t.sim.wrongSpeedRuns() > 0);

    // scan finds where it answers, and what it is set to.
    // Each try waits long enough that a stall of either process on a loaded
    // machine does not make the answer at 9600 late.
    const CliOutcome found = runCliProgram({"--port", port, "--timeout", "1000", "scan"});
    QVERIFY2(found.finished && found.exitCode == 0, qPrintable(found.err));
    QVERIFY2(found.out.startsWith(port + QStringLiteral("  9600 baud, ")), qPrintable(found.out));
    QVERIFY2(found.out.contains(QStringLiteral("set to 9600, EVEN")), qPrintable(found.out));

    // The rescue, as the README gives it.
    const CliOutcome rescued = runCliProgram({"--port", port, "--baud", "9600", "--parity", "even",
                                              "set", "baud=115200", "parity=none"});
    QVERIFY2(rescued.finished && rescued.exitCode == 0, qPrintable(rescued.err));
    QVERIFY(
        rescued.err.contains(QStringLiteral("the encoder now answers at 115200 baud, no parity")));
    QCOMPARE(t.sim.baudRate(), 115200);
    QCOMPARE(t.sim.reg(0x01), uint16_t(5));
    QCOMPARE(t.sim.reg(0x02), uint16_t(0));

    // And the window reaches it again, over the same line.
    t.messages.clear();
    QVERIFY(t.openPort(port));
    QVERIFY(t.waitConnected());
    QCOMPARE(t.w.Label18->text(), QStringLiteral("配置参数读取成功"));
    QCOMPARE(t.w.Combo2->currentText(), QStringLiteral("115200"));
    QCOMPARE(t.w.Combo8->currentText(), QStringLiteral("无校验"));
    QVERIFY(t.messages.isEmpty());
}

QTEST_MAIN(TestCliRescue)
#include "tst_cli_rescue.moc"
