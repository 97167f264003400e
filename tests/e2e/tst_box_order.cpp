// End to end: what happens while the connect-load timeout's box is up. The
// box is held open with the event loop running, as a modal box does.

#include "closed_window.h"
#include "held_boxes.h"
#include "window_on_pty.h"

#include <QLabel>

namespace {
constexpr int kWait = 10000;
const QString kTimeout = QStringLiteral("配置参数加载失败，请检查设备后重试");

// The window against an encoder that does not answer, its boxes held.
struct SilentDevice {
    WindowOnPty t;
    HeldBoxes boxes{t.w};

    SilentDevice()
    {
        SimFaults silent;
        silent.silent = true;
        t.sim.setFaults(silent);
    }
};
} // namespace

class TestBoxOrder : public QObject {
    Q_OBJECT
private slots:
    void unplugDuringTimeoutBox();
    void deviceAnswersDuringTimeoutBox();
    void deviceStaysSilentDuringTimeoutBox();
};

// The port closes at once; its error box waits for the timeout box.
void TestBoxOrder::unplugDuringTimeoutBox()
{
    SilentDevice d;
    WindowOnPty &t = d.t;
    HeldBoxes &boxes = d.boxes;
    bool closedWhileUp = false;
    QStringList shownWhileUp;
    boxes.whileUp = [&](const QString &text) {
        if (text != kTimeout)
            return;
        t.sim.close();
        closedWhileUp = QTest::qWaitFor([&] { return !t.w.MSComm1->portOpen(); }, kWait) &&
                        t.w.Label18->text() == QStringLiteral("串口关闭");
        // Ticks and line events keep coming while the box is up.
        QTest::qWait(500);
        shownWhileUp = boxes.shown;
    };
    QVERIFY(t.open());
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.shown.isEmpty(), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.shown.size(), 2, kWait);
    QVERIFY(closedWhileUp);
    QCOMPARE(shownWhileUp, QStringList{kTimeout});
    QCOMPARE(boxes.shown, (QStringList{kTimeout, QStringLiteral("串口错误")}));
    QCOMPARE(boxes.most, 1);
    verifyClosedWindow(t.w);
    // Dismissing the timeout box did not toggle the closed port open again.
    QTest::qWait(500);
    QCOMPARE(boxes.shown.size(), 2);
    verifyClosedWindow(t.w);
}

// The configuration loads behind the box: OK leaves the window connected.
void TestBoxOrder::deviceAnswersDuringTimeoutBox()
{
    SilentDevice d;
    WindowOnPty &t = d.t;
    HeldBoxes &boxes = d.boxes;
    t.sim.setStepPerSecond(1000);
    bool loadedWhileUp = false;
    boxes.whileUp = [&](const QString &) {
        t.sim.setFaults(SimFaults());
        loadedWhileUp = QTest::qWaitFor([&] { return t.connected(); }, kWait);
        const QString position = t.w.Text10->text();
        loadedWhileUp =
            loadedWhileUp && QTest::qWaitFor([&] { return t.w.Text10->text() != position; }, kWait);
    };
    QVERIFY(t.open());
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.shown.isEmpty(), 15000);
    QVERIFY(loadedWhileUp);
    QCOMPARE(boxes.shown, QStringList{kTimeout});
    QVERIFY(t.w.MSComm1->portOpen());
    QCOMPARE(t.w.Command1->text(), QStringLiteral("关闭串口"));
    QVERIFY(t.w.Command2->isEnabled());
    QCOMPARE(t.w.Label19->text(), QStringLiteral("Pass"));
    QVERIFY(t.w.Timer2->isActive());
    QVERIFY(!t.w.Timer3->isActive());
    // Still polling: the position keeps moving, and no box comes later.
    const QString position = t.w.Text10->text();
    QTRY_VERIFY_WITH_TIMEOUT(t.w.Text10->text() != position, kWait);
    QCOMPARE(t.w.module().PollState, uint8_t(StatePoll));
    QCOMPARE(boxes.shown.size(), 1);
    QVERIFY(t.w.MSComm1->portOpen());
}

// Nothing comes while the box is up: OK closes the port, as ever.
void TestBoxOrder::deviceStaysSilentDuringTimeoutBox()
{
    SilentDevice d;
    WindowOnPty &t = d.t;
    HeldBoxes &boxes = d.boxes;
    bool askedWhileUp = false;
    bool openWhileUp = false;
    boxes.whileUp = [&](const QString &) {
        // The scheduler keeps asking while the box is up.
        const int before = t.count(QStringLiteral("config"));
        askedWhileUp =
            QTest::qWaitFor([&] { return t.count(QStringLiteral("config")) >= before + 3; }, kWait);
        openWhileUp = t.w.MSComm1->portOpen();
    };
    QVERIFY(t.open());
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.shown.isEmpty(), 15000);
    QVERIFY(askedWhileUp);
    QVERIFY(openWhileUp);
    QCOMPARE(boxes.shown, QStringList{kTimeout});
    QCOMPARE(boxes.most, 1);
    verifyClosedWindow(t.w);
}

QTEST_MAIN(TestBoxOrder)
#include "tst_box_order.moc"
