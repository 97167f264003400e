// The transport chooser: the port text picks the local control or a network
// line at each open, and what the chosen one does is passed on as its own.
#include "memoryserialcomm.h"
#include "port_naming.h"
#include "serial_error_of.h"
#include "transportchooser.h"

#include <QTcpServer>
#include <QTest>

namespace {
// Drives a TransportChooser over an in-memory local control and, for network text, over a real
// loopback TCP server. Each test builds its own Rig, which records the chooser's events and
// collects the input they announce, so a test acts on one end and checks what shows at the
// chooser. The port text is selected first and takes effect when the port is opened. Local events
// arrive within the call that causes them, while network ones need the event loop and are waited
// for, up to this limit.
constexpr int kWaitMs = 10000;

struct Rig {
    // The chooser owns this control through the unique_ptr below; the plain pointer only lets
    // tests reach it. It must be declared before the chooser, because members are initialised in
    // order of declaration.
    MemorySerialComm *local = new MemorySerialComm;
    TransportChooser chooser{std::unique_ptr<SerialComm>(local)};
    QList<CommEvent> events;
    QByteArray input;

    Rig()
    {
        local->addDevice(QStringLiteral("COM3"));
        // The lambda holds this, so a Rig must stay where it was built and not be copied or moved.
        QObject::connect(&chooser, &SerialComm::onComm, [this] {
            events << chooser.commEvent();
            // Reading at each Receive event appends to input, so data that arrives in several
            // parts adds up.
            if (chooser.commEvent() == CommEvent::Receive)
                input += chooser.input();
        });
    }
};
} // namespace

class TestTransportChooser : public QObject {
    Q_OBJECT
private slots:
    void localPortStaysLocal();
    void networkTextOpensTheNetworkLine();
    void localLossIsPassedOn();
    void closedChooserBehavesClosed();
};

void TestTransportChooser::localPortStaysLocal()
{
    Rig r;
    selectPort(r.chooser, QStringLiteral("COM3"));
    r.chooser.setSettings(QStringLiteral("115200,n,8,1"));
    QCOMPARE(r.chooser.device(), QStringLiteral("COM3"));
    QVERIFY(r.chooser.setsLineSettings());
    r.chooser.setPortOpen(true);
    // A local port is ready as soon as it is open, and the exact event list below shows that no
    // Ready event is raised for it.
    QVERIFY(r.chooser.portOpen() && r.chooser.portReady());
    QCOMPARE(r.chooser.chosen(), r.local);
    QCOMPARE(r.local->device(), QStringLiteral("COM3"));
    QCOMPARE(r.local->settings(), QStringLiteral("115200,n,8,1"));
    r.chooser.output("\x01\x02");
    QCOMPARE(r.local->lastSent(), QByteArray("\x01\x02"));
    r.local->receive("\x03");
    QCOMPARE(r.events, QList<CommEvent>{CommEvent::Receive});
    QCOMPARE(r.input, QByteArray("\x03"));
    r.chooser.setPortOpen(false);
    QVERIFY(!r.local->portOpen() && !r.chooser.portOpen());

    // A device missing on the local control fails the open as it did.
    selectPort(r.chooser, QStringLiteral("COM4"));
    QCOMPARE(errorOf([&] { r.chooser.setPortOpen(true); }), SerialError::NotFound);
    QVERIFY(!r.chooser.portOpen());
}

void TestTransportChooser::networkTextOpensTheNetworkLine()
{
    QTcpServer server;
    // Port 0 lets the system pick a free port, which the URL then takes from serverPort().
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    Rig r;
    const QString url = QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort());
    selectPort(r.chooser, url);
    QVERIFY(!r.chooser.setsLineSettings());
    r.chooser.setPortOpen(true);
    // Open comes before ready here: the connection is completed later by the event loop and
    // announced by one Ready event.
    QVERIFY(r.chooser.portOpen());
    QVERIFY(r.chooser.chosen() != r.local);
    QVERIFY(!r.local->portOpen());
    QCOMPARE(r.local->openCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(r.chooser.portReady(), kWaitMs);
    QCOMPARE(r.events, QList<CommEvent>{CommEvent::Ready});
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), kWaitMs);
    QTcpSocket *peer = server.nextPendingConnection();
    peer->write(QByteArray("\xFF\x00", 2));
    QTRY_COMPARE_WITH_TIMEOUT(r.input, QByteArray("\xFF\x00", 2), kWaitMs);

    // The box ends the connection: the chooser reports why and where.
    peer->close();
    // Receive events come before the loss and their number depends on how the data arrived, so the
    // list is searched, not compared whole.
    QTRY_VERIFY_WITH_TIMEOUT(r.events.contains(CommEvent::DeviceLost), kWaitMs);
    QVERIFY(!r.chooser.portOpen());
    QCOMPARE(r.chooser.lostError(), SerialError::ConnectionLost);
    QCOMPARE(r.chooser.lostDetail(), QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));

    // The next open of a local port uses the local control again.
    selectPort(r.chooser, QStringLiteral("COM3"));
    // No closing call is needed after a loss: the chooser already counts as closed, and this open
    // chooses anew.
    r.chooser.setPortOpen(true);
    QCOMPARE(r.chooser.chosen(), r.local);
    QVERIFY(r.local->portOpen());
}

void TestTransportChooser::localLossIsPassedOn()
{
    Rig r;
    selectPort(r.chooser, QStringLiteral("COM3"));
    r.chooser.setPortOpen(true);
    // The loss is passed on within this call, so nothing is waited for. A local loss is reported
    // as DeviceLost, a network one as ConnectionLost.
    r.local->loseDevice();
    QCOMPARE(r.events, QList<CommEvent>{CommEvent::DeviceLost});
    QCOMPARE(r.chooser.lostError(), SerialError::DeviceLost);
    QVERIFY(!r.chooser.portOpen());
}

void TestTransportChooser::closedChooserBehavesClosed()
{
    Rig r;
    QCOMPARE(errorOf([&] { r.chooser.output("x"); }), SerialError::NotOpen);
    QCOMPARE(r.chooser.input(), QByteArray());
    QCOMPARE(r.chooser.inBufferCount(), 0);
    QCOMPARE(errorOf([&] { r.chooser.setInBufferCount(0); }), SerialError::None);
    // A count other than zero is refused, while the zero above is accepted even with nothing open.
    QCOMPARE(errorOf([&] { r.chooser.setOutBufferCount(3); }), SerialError::Unknown);
    // Device lists and port names come without an open port, the list being that of the local
    // control.
    QCOMPARE(r.chooser.adapterDevices(), r.local->adapterDevices());
    QCOMPARE(r.chooser.deviceForPort(5), QStringLiteral("COM5"));
    // With nothing open, an event of the local control is not the chooser's.
    r.local->raiseEvent(CommEvent::Receive);
    QVERIFY(r.events.isEmpty());
}

QTEST_GUILESS_MAIN(TestTransportChooser)
#include "tst_transportchooser.moc"
