// The device goes away inside a send (the serial control reports the hang-up
// while flushing or writing): the window ends as after any other unplug.

#include "closed_window.h"
#include "form1_rig.h"

#include <QtTest>

using rig::Window;

namespace {
enum class Step { InFlush, OutFlush, OutputThrows, OutputReturns };

// Loses the device at one step of the next send it is armed for.
class LosingComm : public MemorySerialComm {
public:
    void arm(Step step) { m_armed = step, m_isArmed = true; }

    void setInBufferCount(int count) override
    {
        MemorySerialComm::setInBufferCount(count);
        loseIf(Step::InFlush);
    }
    void setOutBufferCount(int count) override
    {
        MemorySerialComm::setOutBufferCount(count);
        loseIf(Step::OutFlush);
    }
    // OutputThrows loses the device and then reports the failure by exception. OutputReturns loses
    // it too but returns normally, without passing the bytes to the base class, so the call itself
    // gives its caller no error. The first loseIf leaves the loss armed when the step differs,
    // which lets the second one still match.
    void output(const QByteArray &bytes) override
    {
        if (loseIf(Step::OutputThrows))
            throw SerialException(SerialError::Io, QStringLiteral("hung up"));
        if (!loseIf(Step::OutputReturns))
            MemorySerialComm::output(bytes);
    }

private:
    // Disarms before calling loseDevice, so a call that re-enters this object during the loss
    // finds nothing armed and cannot lose the device twice.
    bool loseIf(Step step)
    {
        if (!m_isArmed || m_armed != step)
            return false;
        m_isArmed = false;
        loseDevice();
        return true;
    }

    Step m_armed = Step::InFlush;
    bool m_isArmed = false;
};

// Brings the window to where the send happens, arms the loss, sends.
using Trigger = std::function<void(Window &, LosingComm &, Step)>;

// The loss is armed after connecting and forcing the state, so that only the tick's own send can
// use it up. Timer2_Timer is called directly, with no wait for the real timer.
void tickIn(Window &r, uint8_t state, LosingComm &comm, Step step)
{
    r.connectWith();
    r.m().PollState = state;
    comm.arm(step);
    r.w.Timer2_Timer();
}
} // namespace

// Lets the two types travel through QTest's data columns, which hold QVariants. The macro has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Trigger)
Q_DECLARE_METATYPE(Step)

class TestForm1SendLoss : public QObject {
    Q_OBJECT
private slots:
    void endsAsAnUnplug_data();
    void endsAsAnUnplug();
};

void TestForm1SendLoss::endsAsAnUnplug_data()
{
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<Step>("step");

    const struct {
        const char *name;
        Trigger trigger;
    } triggers[] = {
        {"tick while connecting",
         [](Window &r, LosingComm &comm, Step step) {
             r.open();
             comm.arm(step);
             r.w.Timer2_Timer();
         }},
        {"poll tick", [](Window &r, LosingComm &c, Step s) { tickIn(r, StatePoll, c, s); }},
        {"read tick", [](Window &r, LosingComm &c, Step s) { tickIn(r, StateReadRequest, c, s); }},
        {"save tick", [](Window &r, LosingComm &c, Step s) { tickIn(r, StateSaveRequest, c, s); }},
        {"preset tick",
         [](Window &r, LosingComm &c, Step s) { tickIn(r, StatePresetRequest, c, s); }},
        {"check request after a configuration reply",
         [](Window &r, LosingComm &comm, Step step) {
             // The first tick runs unarmed, so the loss falls in the send that Timer1_Timer makes
             // while handling the received reply.
             r.open();
             r.tick();
             comm.receive(rig::EncoderConfig().reply());
             comm.arm(step);
             r.w.Timer1_Timer();
         }},
    };
    const struct {
        const char *name;
        Step step;
    } steps[] = {
        {"input flush", Step::InFlush},
        {"output flush", Step::OutFlush},
        {"write that fails", Step::OutputThrows},
        {"write that returns", Step::OutputReturns},
    };
    // Crosses 6 triggers with 4 steps into 24 rows, each named after both.
    for (const auto &t : triggers)
        for (const auto &s : steps)
            QTest::addRow("%s, lost in the %s", t.name, s.name) << t.trigger << s.step;
}

void TestForm1SendLoss::endsAsAnUnplug()
{
    QFETCH(Trigger, trigger);
    QFETCH(Step, step);
    auto *comm = new LosingComm;
    Window r(comm, {QStringLiteral("COM3")});
    QStringList statusDuringBox;
    // Runs while the message box is up, so the label text it stores shows what the window had
    // already done by then.
    r.duringMessage = [&] { statusDuringBox << r.w.Label18->text(); };

    trigger(r, *comm, step);
    QCOMPARE(r.texts, QStringList{QStringLiteral("串口错误")});
    QCOMPARE(r.informative.size(), 1);
    // Closed before the box, and nothing written after it.
    QCOMPARE(statusDuringBox, QStringList{QStringLiteral("串口关闭")});
    verifyClosedWindow(r.w);
}

QTEST_MAIN(TestForm1SendLoss)
#include "tst_form1_sendloss.moc"
