// The parts of the serial control shared by every implementation: port
// selection and line settings. Exercised through the in-memory control.
#include "memoryserialcomm.h"
#include "serial_error_of.h"

#include <QTest>

#include <functional>

class TestSerialComm : public QObject {
    Q_OBJECT
private slots:
    void commPortRange_data();
    void commPortRange();
    void defaults();
    void settings();
    void badSettingsKeepTheOldOnes_data();
    void badSettingsKeepTheOldOnes();
    void portCannotChangeWhileOpen();
};

// Both ends of the range are tested from either side: 0 and 1, 255 and 256. 25 is accepted here
// although the probe stops at 20, since that limit belongs to the probe and not to the control.
void TestSerialComm::commPortRange_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<SerialError>("error");

    QTest::newRow("-1") << -1 << SerialError::BadPortNumber;
    QTest::newRow("0") << 0 << SerialError::BadPortNumber;
    QTest::newRow("1") << 1 << SerialError::None;
    QTest::newRow("3") << 3 << SerialError::None;
    QTest::newRow("20") << 20 << SerialError::None;
    QTest::newRow("25") << 25 << SerialError::None;
    QTest::newRow("255") << 255 << SerialError::None;
    QTest::newRow("256") << 256 << SerialError::BadPortNumber;
    QTest::newRow("65536") << 65536 << SerialError::BadPortNumber;
}

void TestSerialComm::commPortRange()
{
    QFETCH(int, port);
    QFETCH(SerialError, error);

    MemorySerialComm comm;
    // 7 is neither the default nor the number of any row, so both a change and a refusal can be
    // seen.
    comm.setCommPort(7);
    QCOMPARE(errorOf([&] { comm.setCommPort(port); }), error);
    if (error == SerialError::None) {
        QCOMPARE(comm.commPort(), port);
        QCOMPARE(comm.device(), QStringLiteral("COM%1").arg(port));
    } else {
        // A rejected number leaves the selection as it was.
        QCOMPARE(comm.commPort(), 7);
        QCOMPARE(comm.device(), QStringLiteral("COM7"));
    }
}

void TestSerialComm::defaults()
{
    MemorySerialComm comm;
    QVERIFY(!comm.portOpen());
    QCOMPARE(comm.commPort(), 1);
    QCOMPARE(comm.device(), QStringLiteral("COM1"));
    QCOMPARE(comm.settings(), QStringLiteral("9600,n,8,1"));
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(comm.lineSettings(), (LineSettings{9600, 'n', 8, 1}));
    QCOMPARE(comm.commEvent(), CommEvent::None);
}

void TestSerialComm::settings()
{
    MemorySerialComm comm;
    comm.setSettings(QStringLiteral("115200,n,8,1"));
    QCOMPARE(comm.settings(), QStringLiteral("115200,n,8,1"));
    QCOMPARE(comm.lineSettings(), (LineSettings{115200, 'n', 8, 1}));
    // An upper-case parity letter is accepted and comes back as 'e', so readers of lineSettings()
    // can compare with lower case.
    comm.setSettings(QStringLiteral("9600,E,7,2"));
    QCOMPARE(comm.lineSettings(), (LineSettings{9600, 'e', 7, 2}));
}

// Each row breaks a different rule: no fields at all, one field missing, an unknown parity letter,
// and a baud rate that is a number but not a usable one.
void TestSerialComm::badSettingsKeepTheOldOnes_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("three fields") << QStringLiteral("115200,n,8");
    QTest::newRow("bad parity") << QStringLiteral("115200,q,8,1");
    QTest::newRow("zero baud") << QStringLiteral("0,n,8,1");
}

void TestSerialComm::badSettingsKeepTheOldOnes()
{
    QFETCH(QString, text);
    MemorySerialComm comm;
    // Differs from the default 9600, so a setter that fell back to the defaults on bad text would
    // be noticed. The text and the parsed values are both checked below, as one could change
    // without the other.
    comm.setSettings(QStringLiteral("115200,n,8,1"));
    QCOMPARE(errorOf([&] { comm.setSettings(text); }), SerialError::BadSettings);
    QCOMPARE(comm.settings(), QStringLiteral("115200,n,8,1"));
    QCOMPARE(comm.lineSettings(), (LineSettings{115200, 'n', 8, 1}));
}

void TestSerialComm::portCannotChangeWhileOpen()
{
    MemorySerialComm comm;
    comm.addDevice(QStringLiteral("COM3"));
    comm.setCommPort(3);
    comm.setPortOpen(true);
    QVERIFY(comm.portOpen());

    // 4 is a valid number, so the refusal can only come from the port being open.
    QCOMPARE(errorOf([&] { comm.setCommPort(4); }), SerialError::AlreadyOpen);
    QCOMPARE(errorOf([&] { comm.setDevicePath(QStringLiteral("/dev/ttyUSB0")); }),
             SerialError::AlreadyOpen);
    QCOMPARE(comm.commPort(), 3);
    QCOMPARE(comm.device(), QStringLiteral("COM3"));
    QVERIFY(comm.portOpen());

    comm.setPortOpen(false);
    // COM4 was never added as a device: selecting a port does not require that it exists.
    comm.setCommPort(4);
    QCOMPARE(comm.device(), QStringLiteral("COM4"));
}

QTEST_APPLESS_MAIN(TestSerialComm)
#include "tst_serialcomm.moc"
