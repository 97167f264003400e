/*
 * Drives the in-memory serial control by itself, with no window and no real port. Each test builds
 * its own control, registers device names with addDevice and opens the port where traffic needs
 * it. Refusals arrive as thrown exceptions, which errorOf turns into values, so a test can compare
 * the code and then check that the open count, the sent list or the flush counts did not move. In
 * the other direction the test plays the line: it calls receive, raiseEvent or loseDevice and
 * reads the outcome through onComm, commEvent and input.
 */
#include "memoryserialcomm.h"
#include "platform_ports.h"
#include "serial_error_of.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

class TestMemorySerialComm : public QObject {
    Q_OBJECT
private slots:
    void openFailures_data();
    void openFailures();
    void openAndClose();
    void outputNeedsAnOpenPort();
    void outputIsRecorded();
    void failNextOutputFailsOnce();
    void receiveRaisesReceiveEvent();
    void inBufferCountZeroDiscardsInput();
    void bufferCountsOtherThanZeroAreRejected();
    void otherEvents();
    void loseDeviceClosesAndTells();
    void adaptersAndUnplugging();
};

void TestMemorySerialComm::openFailures_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("denied");
    QTest::addColumn<SerialError>("error");

    // Each row sets up at most one obstacle, so nothing here fixes which error wins when a port is
    // both busy and denied.
    QTest::newRow("missing") << false << false << false << SerialError::NotFound;
    QTest::newRow("busy") << true << true << false << SerialError::Busy;
    QTest::newRow("denied") << true << false << true << SerialError::PermissionDenied;
}

void TestMemorySerialComm::openFailures()
{
    QFETCH(bool, exists);
    QFETCH(bool, busy);
    QFETCH(bool, denied);
    QFETCH(SerialError, error);

    MemorySerialComm comm;
    if (exists)
        comm.addDevice(QStringLiteral("COM2"));
    comm.setBusy(QStringLiteral("COM2"), busy);
    comm.setDenied(QStringLiteral("COM2"), denied);
    // The port is chosen by number while the flags were set by name, so the busy and denied rows
    // also prove that 2 leads to "COM2".
    comm.setCommPort(2);
    QCOMPARE(errorOf([&] { comm.setPortOpen(true); }), error);
    QVERIFY(!comm.portOpen());
    // A refused open must not count as an open.
    QCOMPARE(comm.openCount(), 0);

    // Once the other program lets go, the same port opens.
    comm.addDevice(QStringLiteral("COM2"));
    // The same control is used again, so a failed open may leave nothing behind that blocks the
    // next one. Adding the device matters to the "missing" row; the other two rows name a device
    // that is already there.
    comm.setBusy(QStringLiteral("COM2"), false);
    comm.setDenied(QStringLiteral("COM2"), false);
    comm.setPortOpen(true);
    QVERIFY(comm.portOpen());
}

void TestMemorySerialComm::openAndClose()
{
    MemorySerialComm comm;
    comm.addDevice(QStringLiteral("/dev/ttyUSB0"));
    comm.setDevicePath(QStringLiteral("/dev/ttyUSB0"));
    comm.setPortOpen(true);
    QVERIFY(comm.portOpen());
    comm.setPortOpen(true); // already open: nothing happens
    // The count follows changes from closed to open, not calls: three calls with true in this test
    // end at 2.
    QCOMPARE(comm.openCount(), 1);
    comm.setPortOpen(false);
    QVERIFY(!comm.portOpen());
    comm.setPortOpen(true);
    QCOMPARE(comm.openCount(), 2);
}

void TestMemorySerialComm::outputNeedsAnOpenPort()
{
    MemorySerialComm comm;
    comm.addDevice(QStringLiteral("COM1"));
    // The length is given because the first byte is zero; without it QByteArray would stop there
    // and the array would be empty. No port is chosen in this test, so the later open relies on a
    // new control pointing at COM1.
    QCOMPARE(errorOf([&] { comm.output(QByteArray("\x00\x03", 2)); }), SerialError::NotOpen);
    QVERIFY(comm.sent().isEmpty());
    // A port that was open and closed again must refuse output just like one never opened.
    comm.setPortOpen(true);
    comm.setPortOpen(false);
    QCOMPARE(errorOf([&] { comm.output(QByteArray("\x00\x03", 2)); }), SerialError::NotOpen);
    QVERIFY(comm.sent().isEmpty());
}

void TestMemorySerialComm::outputIsRecorded()
{
    MemorySerialComm comm;
    comm.addDevice(QStringLiteral("COM1"));
    comm.setPortOpen(true);
    // fromHex skips the spaces, giving 8 and 3 bytes. Both frames start with a zero byte, so a
    // control that treated them as C strings would fail the comparison.
    const QByteArray a = QByteArray::fromHex("00 03 00 15 00 02 D4 1E");
    const QByteArray b = QByteArray::fromHex("00 00 FF");
    comm.output(a);
    comm.output(b);
    // Each output call stays a separate entry, in call order; the two writes are not joined.
    QCOMPARE(comm.sent(), (QList<QByteArray>{a, b}));
    QCOMPARE(comm.lastSent(), b);
    comm.clearSent();
    QVERIFY(comm.sent().isEmpty());
    // With nothing sent, lastSent gives an empty array.
    QVERIFY(comm.lastSent().isEmpty());
}

void TestMemorySerialComm::failNextOutputFailsOnce()
{
    MemorySerialComm comm;
    comm.addDevice(QStringLiteral("COM1"));
    comm.setPortOpen(true);
    comm.failNextOutput();
    QCOMPARE(errorOf([&] { comm.output("a"); }), SerialError::Io);
    QVERIFY(comm.sent().isEmpty());
    comm.output("b");
    // The failed "a" is neither recorded nor sent later, and the failure is used up by that one
    // call.
    QCOMPARE(comm.sent(), QList<QByteArray>{"b"});
}

void TestMemorySerialComm::receiveRaisesReceiveEvent()
{
    MemorySerialComm comm;
    comm.addDevice(QStringLiteral("COM1"));
    comm.setPortOpen(true);

    QList<CommEvent> events;
    QByteArray got;
    // Both objects live in one thread, so this runs directly when the signal is emitted and needs
    // no event loop. The event is read inside the handler because commEvent shows one event at a
    // time.
    connect(&comm, &SerialComm::onComm, this, [&] {
        events << comm.commEvent();
        got += comm.input();
    });
    QByteArray all;
    for (int v = 0; v < 256; ++v)
        all.append(char(v));
    // All 256 byte values arrive in pieces of 100 and 156 bytes, which must raise two events, one
    // for each piece and not for each byte.
    comm.receive(all.left(100));
    comm.receive(all.mid(100));
    QCOMPARE(events, (QList<CommEvent>{CommEvent::Receive, CommEvent::Receive}));
    QCOMPARE(got, all);
    // Reading input in the handler emptied the buffer.
    QCOMPARE(comm.inBufferCount(), 0);
    QVERIFY(comm.input().isEmpty());
}

void TestMemorySerialComm::inBufferCountZeroDiscardsInput()
{
    MemorySerialComm comm;
    comm.addDevice(QStringLiteral("COM1"));
    comm.setPortOpen(true);
    // No handler is connected here, so the three bytes stay in the buffer.
    comm.receive("abc");
    QCOMPARE(comm.inBufferCount(), 3);
    comm.setInBufferCount(0);
    QCOMPARE(comm.inBufferCount(), 0);
    QVERIFY(comm.input().isEmpty());
    comm.setOutBufferCount(0);
    // Checked after both calls, so a flush counted on the wrong side would show.
    QCOMPARE(comm.inFlushes(), 1);
    QCOMPARE(comm.outFlushes(), 1);

    // Closing drops what was not read, too.
    comm.receive("def");
    comm.setPortOpen(false);
    QVERIFY(comm.input().isEmpty());
}

void TestMemorySerialComm::bufferCountsOtherThanZeroAreRejected()
{
    MemorySerialComm comm;
    // Only the fact of a SerialException is tested, not its code. The port is closed, so the
    // refusal does not depend on an open one.
    QVERIFY(errorOf([&] { comm.setInBufferCount(1); }) != SerialError::None);
    QVERIFY(errorOf([&] { comm.setOutBufferCount(-1); }) != SerialError::None);
    QCOMPARE(comm.inFlushes(), 0);
    QCOMPARE(comm.outFlushes(), 0);
}

void TestMemorySerialComm::otherEvents()
{
    MemorySerialComm comm;
    QSignalSpy spy(&comm, &SerialComm::onComm);
    comm.raiseEvent(CommEvent::Overrun);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(comm.commEvent(), CommEvent::Overrun);
    // Fixes the number itself, so renumbering the enum fails here.
    QCOMPARE(int(CommEvent::Receive), 2);
}

void TestMemorySerialComm::loseDeviceClosesAndTells()
{
    MemorySerialComm comm;
    comm.addDevice(QStringLiteral("COM1"));
    comm.setPortOpen(true);
    comm.receive("x");
    QList<CommEvent> events;
    // Connected after receive, so the list holds only what loseDevice raises.
    connect(&comm, &SerialComm::onComm, this, [&] { events << comm.commEvent(); });
    comm.loseDevice();
    QCOMPARE(events, QList<CommEvent>{CommEvent::DeviceLost});
    QVERIFY(!comm.portOpen());
    QVERIFY(comm.input().isEmpty());
    // After the loss, output fails as on any closed port, with NotOpen and not Io.
    QCOMPARE(errorOf([&] { comm.output("a"); }), SerialError::NotOpen);
}

void TestMemorySerialComm::adaptersAndUnplugging()
{
    MemorySerialComm comm;
    // Added out of order on purpose: the expected lists put ttyUSB2 before ttyUSB10, where plain
    // string order would reverse them.
    for (const char *d : {"COM1", "/dev/ttyUSB10", "/dev/ttyUSB2", "/dev/ttyACM0", "/tmp/port"})
        comm.addDevice(QString::fromLatin1(d));
    comm.setBusy(QStringLiteral("/dev/ttyUSB2"));
    // Busy or not, an adapter is present; listing opens nothing.
    QCOMPARE(comm.adapterDevices(),
             onThisPlatform({"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB10"}));
    QCOMPARE(comm.openCount(), 0);

    comm.removeDevice(QStringLiteral("/dev/ttyUSB2"));
    QCOMPARE(comm.adapterDevices(), onThisPlatform({"/dev/ttyACM0", "/dev/ttyUSB10"}));
    comm.setDevicePath(QStringLiteral("/dev/ttyUSB2"));
    QCOMPARE(errorOf([&] { comm.setPortOpen(true); }), SerialError::NotFound);
    comm.addDevice(QStringLiteral("/dev/ttyUSB2"));
    // Cleared explicitly, so the open does not depend on whether removing a device also forgets
    // its busy flag.
    comm.setBusy(QStringLiteral("/dev/ttyUSB2"), false);
    comm.setPortOpen(true);
    QVERIFY(comm.portOpen());
}

QTEST_APPLESS_MAIN(TestMemorySerialComm)
#include "tst_memoryserialcomm.moc"
