// QtSerialComm on a real pseudo-terminal: the tool's side opens the slave
// device, the test plays the line on the master side.
#include "qtserialcomm.h"
#include "serial_error_of.h"
#include "wire_bytes.h"

#include "pty_pair.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QTest>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// Records every onComm event; on a receive event takes the input unless told not to.
struct Listener {
    explicit Listener(SerialComm &c) : comm(c)
    {
        QObject::connect(&comm, &SerialComm::onComm, [this] {
            events << comm.commEvent();
            if (comm.commEvent() == CommEvent::Receive && takeInput)
                received += comm.input();
        });
    }
    int count(CommEvent e) const { return static_cast<int>(events.count(e)); }

    SerialComm &comm;
    QList<CommEvent> events;
    QByteArray received;
    bool takeInput = true;
};

constexpr int kWaitMs = 5000;
} // namespace

class TestQtSerialComm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensByPathAtFixedSettings();
    void everyByteValueReachesTheTool();
    void everyByteValueReachesTheLine();
    void outputIsHandedToTheDriverAtOnce();
    void inBufferCountZeroDiscardsPendingInput();
    void arrivedBytesAreAnnouncedBeforeADiscard();
    void outputWhenClosedThrows();
    void missingDeviceIsNotFound();
    void secondOpenOfTheSameDeviceFails();
    void closeAndReopen();
    void hangupOnTheMasterSide();

private:
    void openTool();
    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<QtSerialComm> m_comm;
};

void TestQtSerialComm::init()
{
    m_pty = std::make_unique<PtyPair>();
    QVERIFY(m_pty->isValid());
    m_comm = std::make_unique<QtSerialComm>();
}

void TestQtSerialComm::cleanup()
{
    m_comm.reset();
    m_pty.reset();
}

void TestQtSerialComm::openTool()
{
    m_comm->setDevicePath(m_pty->slavePath());
    m_comm->setSettings(QStringLiteral("115200,n,8,1"));
    m_comm->setPortOpen(true);
}

void TestQtSerialComm::opensByPathAtFixedSettings()
{
    QVERIFY(!m_comm->portOpen());
    openTool();
    QVERIFY(m_comm->portOpen());
    QCOMPARE(m_comm->device(), m_pty->slavePath());
    QCOMPARE(m_comm->inBufferCount(), 0);
    QCOMPARE(m_comm->outBufferCount(), 0);
    // Opening an open port changes nothing.
    m_comm->setPortOpen(true);
    QVERIFY(m_comm->portOpen());
}

void TestQtSerialComm::everyByteValueReachesTheTool()
{
    openTool();
    Listener l(*m_comm);
    const QByteArray all = allByteValues();
    QVERIFY(m_pty->write(all));
    QTRY_COMPARE_WITH_TIMEOUT(l.received.size(), all.size(), kWaitMs);
    QCOMPARE(l.received.toHex(' '), all.toHex(' '));
    QVERIFY(l.count(CommEvent::Receive) >= 1);
    QCOMPARE(l.count(CommEvent::Receive), int(l.events.size()));
}

void TestQtSerialComm::everyByteValueReachesTheLine()
{
    openTool();
    const QByteArray all = allByteValues();
    m_comm->output(all);
    QByteArray atMaster;
    QTRY_COMPARE_WITH_TIMEOUT((atMaster += m_pty->read(), atMaster.size()), all.size(), kWaitMs);
    QCOMPARE(atMaster.toHex(' '), all.toHex(' '));
    QTRY_COMPARE_WITH_TIMEOUT(m_comm->outBufferCount(), 0, kWaitMs);
}

void TestQtSerialComm::outputIsHandedToTheDriverAtOnce()
{
    openTool();
    const QByteArray frame = QByteArray::fromHex("00 03 00 15 00 02 D4 1E");
    m_comm->output(frame);
    // Nothing is left for the event loop: no byte waits in the control.
    QCOMPARE(m_comm->outBufferCount(), 0);
    // The master side sees the frame without the tool's event loop running.
    QByteArray atMaster = m_pty->read(kWaitMs);
    for (int i = 0; i < 50 && atMaster.size() < frame.size(); ++i)
        atMaster += m_pty->read(100);
    QCOMPARE(atMaster.toHex(' '), frame.toHex(' '));
}

void TestQtSerialComm::inBufferCountZeroDiscardsPendingInput()
{
    openTool();
    Listener l(*m_comm);
    l.takeInput = false;
    QVERIFY(m_pty->write("stale"));
    // The receive event means the bytes sit in the control's own buffer.
    QTRY_VERIFY_WITH_TIMEOUT(l.count(CommEvent::Receive) >= 1 && m_comm->inBufferCount() == 5,
                             kWaitMs);
    m_comm->setInBufferCount(0);
    QCOMPARE(m_comm->inBufferCount(), 0);
    QVERIFY(m_comm->input().isEmpty());

    l.takeInput = true;
    QVERIFY(m_pty->write("fresh"));
    QTRY_COMPARE_WITH_TIMEOUT(l.received, QByteArray("fresh"), kWaitMs);
    m_comm->setOutBufferCount(0);
    QVERIFY(errorOf([&] { m_comm->setInBufferCount(1); }) != SerialError::None);
}

// Bytes in the driver whose receive event has not come: taken and announced
// at once, before a discard could lose them.
void TestQtSerialComm::arrivedBytesAreAnnouncedBeforeADiscard()
{
    // The line's queue is looked at through a descriptor of its own, opened
    // before the port is: once open, the port holds the line exclusively,
    // and only root may open it beside.
    const int peek = ::open(qPrintable(m_pty->slavePath()), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    QVERIFY2(peek >= 0, strerror(errno));
    const auto closePeek = qScopeGuard([peek] { ::close(peek); });
    openTool();
    QVERIFY(m_comm->portOpen());
    Listener l(*m_comm);
    m_comm->takeArrived(); // nothing there: no event, no error
    QCOMPARE(l.events.size(), 0);
    QVERIFY(m_pty->write("answer"));
    // Without handling events, so that the receive event has not come: the
    // bytes are in the driver once the line's queue holds them.
    int queued = 0;
    QElapsedTimer clock;
    clock.start();
    while (queued < 6 && clock.elapsed() < kWaitMs)
        ::ioctl(peek, FIONREAD, &queued);
    QCOMPARE(queued, 6);
    QCOMPARE(l.events.size(), 0);
    m_comm->takeArrived();
    QCOMPARE(l.received, QByteArray("answer"));
    QCOMPARE(l.count(CommEvent::Receive), 1);
    m_comm->setInBufferCount(0);
    QVERIFY(m_pty->write("next"));
    QTRY_COMPARE_WITH_TIMEOUT(l.received, QByteArray("answernext"), kWaitMs);
    QCOMPARE(l.count(CommEvent::DeviceLost), 0);
}

void TestQtSerialComm::outputWhenClosedThrows()
{
    QCOMPARE(errorOf([&] { m_comm->output("x"); }), SerialError::NotOpen);
    QVERIFY(m_comm->input().isEmpty());
    QCOMPARE(m_comm->inBufferCount(), 0);
    // Flushing a closed port is harmless, as SendFrame may do it.
    m_comm->setInBufferCount(0);
    m_comm->setOutBufferCount(0);
}

void TestQtSerialComm::missingDeviceIsNotFound()
{
    m_comm->setDevicePath(QStringLiteral("/dev/no-such-serial-device"));
    m_comm->setSettings(QStringLiteral("115200,n,8,1"));
    QCOMPARE(errorOf([&] { m_comm->setPortOpen(true); }), SerialError::NotFound);
    QVERIFY(!m_comm->portOpen());
}

void TestQtSerialComm::secondOpenOfTheSameDeviceFails()
{
    openTool();
    QtSerialComm second;
    second.setDevicePath(m_pty->slavePath());
    second.setSettings(QStringLiteral("115200,n,8,1"));
    QCOMPARE(errorOf([&] { second.setPortOpen(true); }), SerialError::Busy);
    QVERIFY(!second.portOpen());
    QVERIFY(m_comm->portOpen());

    // Once the first lets go, the second gets the device.
    m_comm->setPortOpen(false);
    second.setPortOpen(true);
    QVERIFY(second.portOpen());
}

void TestQtSerialComm::closeAndReopen()
{
    openTool();
    Listener l(*m_comm);
    m_comm->setPortOpen(false);
    QVERIFY(!m_comm->portOpen());
    QCOMPARE(errorOf([&] { m_comm->output("x"); }), SerialError::NotOpen);

    m_comm->setPortOpen(true);
    QVERIFY(m_comm->portOpen());
    QVERIFY(m_pty->write(QByteArray::fromHex("00 83 02 C0 F1")));
    QTRY_COMPARE_WITH_TIMEOUT(l.received, QByteArray::fromHex("00 83 02 C0 F1"), kWaitMs);
    m_comm->output(QByteArray::fromHex("00 03 00 15 00 02 D4 1E"));
    QByteArray atMaster;
    QTRY_COMPARE_WITH_TIMEOUT((atMaster += m_pty->read(), atMaster),
                              QByteArray::fromHex("00 03 00 15 00 02 D4 1E"), kWaitMs);
}

void TestQtSerialComm::hangupOnTheMasterSide()
{
    openTool();
    Listener l(*m_comm);
    m_pty->closeMaster();
    QTRY_VERIFY_WITH_TIMEOUT(l.count(CommEvent::DeviceLost) == 1, kWaitMs);
    QVERIFY(!m_comm->portOpen());
    QCOMPARE(errorOf([&] { m_comm->output("x"); }), SerialError::NotOpen);
}

QTEST_GUILESS_MAIN(TestQtSerialComm)
#include "tst_qtserialcomm.moc"
