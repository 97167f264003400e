// End to end: the line hangs up just before the window sends, so the real
// serial layer first sees it while flushing or writing, inside the send. The
// window must end exactly as after an unplug noticed anywhere else.

#include "closed_window.h"
#include "window_on_pty.h"

#include <QLabel>
#include <QTimer>

#include <functional>

namespace {
constexpr int kWait = 10000;
constexpr int kConfigReplyLength = 47;

void verifyUnplugged(WindowOnPty &t)
{
    QCOMPARE(t.messages, QStringList{QStringLiteral("串口错误")});
    verifyClosedWindow(t.w);
}

// Lets the loop run a while, then checks that nothing more happened.
void verifyStaysUnplugged(WindowOnPty &t)
{
    QTest::qWait(500);
    verifyUnplugged(t);
}

using Pending = std::function<void(Form1 &)>;
} // namespace

Q_DECLARE_METATYPE(Pending)

class TestUnplugInSend : public QObject {
    Q_OBJECT
private slots:
    void beforeATick_data();
    void beforeATick();
    void beforeAReplyIsHandled();
};

void TestUnplugInSend::beforeATick_data()
{
    QTest::addColumn<Pending>("pending");
    QTest::newRow("position poll") << Pending([](Form1 &) {});
    QTest::newRow("read") << Pending([](Form1 &w) { w.Command2->click(); });
    QTest::newRow("save") << Pending([](Form1 &w) { w.Command3->click(); });
    QTest::newRow("preset") << Pending([](Form1 &w) {
        w.Text9->setText(QStringLiteral("5"));
        w.Command4->click();
    });
}

void TestUnplugInSend::beforeATick()
{
    QFETCH(Pending, pending);
    WindowOnPty t;
    QVERIFY(t.openConnected());
    pending(t.w);
    QVERIFY(t.messages.isEmpty());

    // No event is handled between the hang-up and the tick.
    t.sim.close();
    t.w.Timer2_Timer();
    verifyUnplugged(t);
    verifyStaysUnplugged(t);
}

void TestUnplugInSend::beforeAReplyIsHandled()
{
    WindowOnPty t;
    // Once the configuration reply is in, the test takes over the end-of-reply
    // tick (and stops the scheduler, so no further reply comes in).
    bool replyIn = false;
    connect(t.w.MSComm1, &SerialComm::onComm, this, [&] {
        if (!replyIn && t.w.module().RxCount >= kConfigReplyLength) {
            t.w.Timer1->stop();
            t.w.Timer2->stop();
            replyIn = true;
        }
    });
    QVERIFY(t.open());
    QTRY_VERIFY_WITH_TIMEOUT(replyIn, kWait);
    QCOMPARE(int(t.w.module().RxCount), kConfigReplyLength);
    QCOMPARE(t.w.module().PollState, uint8_t(StateConnectLoad));

    // The reply is shown, then the check request meets the hang-up. The
    // scheduler runs again, as it would have, for the close to stop it.
    t.w.Timer2->start();
    t.sim.close();
    t.w.Timer1_Timer();
    verifyUnplugged(t);
    QCOMPARE(t.w.Text4->text(), QString::number(EncoderSim::defaultRegisters()[0x07]));
    verifyStaysUnplugged(t);
}

QTEST_MAIN(TestUnplugInSend)
#include "tst_unplug_in_send.moc"
