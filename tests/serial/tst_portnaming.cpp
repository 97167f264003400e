// Port texts as the operator types them, and which system devices count as
// serial adapters.
#include "memoryserialcomm.h"
#include "platform_ports.h"
#include "port_naming.h"
#include "serial_error_of.h"

#include <QTest>

class TestPortNaming : public QObject {
    Q_OBJECT
private slots:
    void portNumberOfText_data();
    void portNumberOfText();
    void selectPort_data();
    void selectPort();
    void usbSerialPaths_data();
    void usbSerialPaths();
    void portDeviceName_data();
    void portDeviceName();
};

void TestPortNaming::portNumberOfText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port"); // 0: no port number

    QTest::newRow("COM3") << "COM3" << 3;
    QTest::newRow("trailing blank") << "COM3 " << 3;
    QTest::newRow("blank after COM") << "COM 3" << 3;
    QTest::newRow("blanks both sides") << "COM  3  " << 3;
    // A plus sign is taken as part of the number, while COM-3 further down is refused.
    QTest::newRow("plus sign") << "COM+3" << 3;
    QTest::newRow("leading zero") << "COM03" << 3;
    // A fraction is allowed as long as it is zero: COM3.0 and COM3. both give 3, but COM3.5 gives
    // no port.
    QTest::newRow("zero fraction") << "COM3.0" << 3;
    QTest::newRow("trailing point") << "COM3." << 3;
    QTest::newRow("above the probe") << "COM25" << 25;
    QTest::newRow("highest") << "COM255" << 255;
    // The first three characters are skipped whatever they are, so XYZ25 gives 25.
    QTest::newRow("first three unexamined") << "XYZ25" << 25;
    QTest::newRow("lower case") << "com7" << 7;
    // Leading blanks have to go before three characters are skipped; otherwise the blank, C and O
    // would be dropped and M3 left over.
    QTest::newRow("leading blank") << " COM3" << 3;
    QTest::newRow("blanks around") << "  COM12  " << 12;
    QTest::newRow("leading blank, blank after COM") << " COM 3" << 3;
    // Unescaped, the text is \\.\COM12. Whether this prefix is understood depends on the platform,
    // so windowsNamespacePort() supplies the expected number, and a 0 from it means that a refusal
    // is expected.
    QTest::newRow("device namespace") << "\\\\.\\COM12" << windowsNamespacePort(12);
    QTest::newRow("device namespace, one digit") << "\\\\.\\COM5" << windowsNamespacePort(5);
    QTest::newRow("device namespace, blanks around")
        << "  \\\\.\\COM12 " << windowsNamespacePort(12);
    QTest::newRow("device namespace, lower case") << "\\\\.\\com255" << windowsNamespacePort(255);

    QTest::newRow("empty") << "" << 0;
    QTest::newRow("two characters") << "CO" << 0;
    // Nothing is left to read as a number once the three letters are skipped.
    QTest::newRow("COM alone") << "COM" << 0;
    QTest::newRow("COM and a blank") << "COM " << 0;
    QTest::newRow("letters") << "COMx" << 0;
    QTest::newRow("digits then letters") << "COM3x" << 0;
    QTest::newRow("blank inside the number") << "COM3 4" << 0;
    QTest::newRow("blanks only") << "   " << 0;
    // Blanks are passed over, but a tab is not.
    QTest::newRow("tab") << "COM\t3" << 0;
    QTest::newRow("leading tab") << "\tCOM3" << 0;
    QTest::newRow("device namespace alone") << "\\\\.\\" << 0;
    // One prefix may be removed, not two, so this is refused on each platform.
    QTest::newRow("device namespace twice") << "\\\\.\\\\\\.\\COM5" << 0;
    QTest::newRow("blank inside the namespace") << "\\\\. \\COM5" << 0;
    // The limit of 255 holds behind the prefix too, so the expected value is a plain 0 on each
    // platform.
    QTest::newRow("namespace above the range") << "\\\\.\\COM256" << 0;
    QTest::newRow("path namespace") << "\\\\?\\COM5" << 0;
    QTest::newRow("a fraction is no port") << "COM3.5" << 0;
    QTest::newRow("a small fraction is no port") << "COM3.1" << 0;
    QTest::newRow("decimal comma") << "COM3,0" << 0;
    QTest::newRow("zero") << "COM0" << 0;
    QTest::newRow("negative") << "COM-3" << 0;
    QTest::newRow("above the control's range") << "COM256" << 0;
    // Larger than a 32-bit int can hold. It has to be refused and must not wrap round to a number
    // that looks valid.
    QTest::newRow("above int32") << "COM99999999999" << 0;
    // A digit in Unicode, but not one of the plain 0 to 9.
    QTest::newRow("full-width digit") << "COM３" << 0;
}

void TestPortNaming::portNumberOfText()
{
    QFETCH(QString, text);
    QFETCH(int, port);

    const std::optional<int> got = ::portNumberOfText(text);
    // 0 can mark a refusal in the column because the lowest port number is 1.
    QCOMPARE(got.has_value(), port != 0);
    if (got)
        QCOMPARE(*got, port);
}

void TestPortNaming::selectPort_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("device"); // empty: refused

    QTest::newRow("listed entry") << "COM3"
                                  << "COM3";
    // The device is written anew from the number that was read, so the blank in the typed text is
    // gone.
    QTest::newRow("blank after COM") << "COM 3"
                                     << "COM3";
    QTest::newRow("trailing blank") << "COM3 "
                                    << "COM3";
    QTest::newRow("typed above the probe") << "COM25"
                                           << "COM25";
    QTest::newRow("leading blank") << " COM5"
                                   << "COM5";
    QTest::newRow("blanks around") << "  COM5  "
                                   << "COM5";
    // Where windowsNamespacePort() gives 0, the row expects an empty device, which stands for a
    // refusal.
    QTest::newRow("device namespace")
        << "\\\\.\\COM12" << (windowsNamespacePort(12) ? "COM12" : "");
    QTest::newRow("device namespace, blanks around")
        << " \\\\.\\COM12  " << (windowsNamespacePort(12) ? "COM12" : "");
    // The expected device comes from devicePathOnThisPlatform(), because what a /dev path selects
    // depends on the system the test runs on.
    QTest::newRow("device path, blanks around")
        << "  /dev/ttyUSB0 " << devicePathOnThisPlatform("/dev/ttyUSB0");
    QTest::newRow("network line, blanks around") << " tcp://127.0.0.1:4001 "
                                                 << "tcp://127.0.0.1:4001";
    QTest::newRow("blanks only") << "   "
                                 << "";
    QTest::newRow("device path") << "/dev/ttyUSB0" << devicePathOnThisPlatform("/dev/ttyUSB0");
    // Only the outer blanks are removed; this one is part of the file name and stays.
    QTest::newRow("path with a blank") << "/dev/serial/by-id/usb-FTDI 1"
                                       << devicePathOnThisPlatform("/dev/serial/by-id/usb-FTDI 1");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("COM alone") << "COM"
                               << "";
    QTest::newRow("fraction") << "COM3.5"
                              << "";
    QTest::newRow("out of range") << "COM256"
                                  << "";
    // The NUL is joined on as a QChar, since a text converted from a plain C string would end
    // there. The same holds for a path passed on as a C string: it would name /dev/ttyS0 and not
    // the text given.
    QTest::newRow("path with NUL")
        << QStringLiteral("/dev/ttyS0") + QChar(0) + QStringLiteral("x") << "";
}

void TestPortNaming::selectPort()
{
    QFETCH(QString, text);
    QFETCH(QString, device);

    MemorySerialComm comm;
    comm.setCommPort(7);
    const SerialError error = errorOf([&] { ::selectPort(comm, text); });
    // An empty device marks a refusal, and the refused texts here share one error, BadPortNumber.
    if (device.isEmpty()) {
        QCOMPARE(error, SerialError::BadPortNumber);
        // A refused text leaves the selection as it was.
        QCOMPARE(comm.device(), QStringLiteral("COM7"));
    } else {
        QCOMPARE(error, SerialError::None);
        QCOMPARE(comm.device(), device);
    }
    // Selecting a port must not open it, whether the text was taken or refused.
    QVERIFY(!comm.portOpen());
}

void TestPortNaming::usbSerialPaths_data()
{
    QTest::addColumn<QStringList>("locations");
    QTest::addColumn<QStringList>("adapters");

    QTest::newRow("none") << QStringList{} << QStringList{};
    QTest::newRow("only built-in ports")
        << QStringList{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyAMA0"} << QStringList{};
    // Numbers are ordered by value, so ttyUSB2 comes before ttyUSB10, which plain text order would
    // reverse. ttyACM0 comes first, and the built-in ttyS0 is left out.
    QTest::newRow("USB and ACM, natural order")
        << QStringList{"/dev/ttyUSB10", "/dev/ttyS0", "/dev/ttyUSB2", "/dev/ttyACM0"}
        << QStringList{"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB10"};
    QTest::newRow("listed twice") << QStringList{"/dev/ttyACM1", "/dev/ttyACM1"}
                                  << QStringList{"/dev/ttyACM1"};
    // The directory and the name both have to fit: the first two lack /dev/, and /dev/pts/3 lacks
    // the ttyUSB or ttyACM name.
    QTest::newRow("not in /dev") << QStringList{"/tmp/ttyUSB0", "ttyUSB1", "/dev/pts/3"}
                                 << QStringList{};
    // The name has to follow /dev/ directly and end the path, so neither a further level nor a
    // by-id link counts.
    QTest::newRow("not below /dev itself")
        << QStringList{"/dev/ttyUSB0/x", "/dev/serial/by-id/usb-ttyUSB0"} << QStringList{};
}

void TestPortNaming::usbSerialPaths()
{
    QFETCH(QStringList, locations);
    QFETCH(QStringList, adapters);
    // The rows list the adapters by their /dev names, and onThisPlatform() turns them into what
    // this system should give.
    QCOMPARE(::usbSerialPaths(locations), onThisPlatform(adapters));
}

void TestPortNaming::portDeviceName_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("device");
#ifdef Q_OS_WIN
    // On Windows the name carries the port number unchanged.
    QTest::newRow("COM1") << 1 << "COM1";
    QTest::newRow("COM9") << 9 << "COM9";
    QTest::newRow("two digits") << 10 << "COM10";
    QTest::newRow("highest") << 255 << "COM255";
#else
    // COM1 is ttyS0.
    QTest::newRow("COM1") << 1 << "/dev/ttyS0";
    // The ttyS number is one below the port number: 9 - 1 = 8 here, and 255 gives ttyS254.
    QTest::newRow("COM9") << 9 << "/dev/ttyS8";
    QTest::newRow("two digits") << 11 << "/dev/ttyS10";
    QTest::newRow("highest") << 255 << "/dev/ttyS254";
#endif
}

void TestPortNaming::portDeviceName()
{
    QFETCH(int, port);
    QFETCH(QString, device);
    QCOMPARE(::portDeviceName(port), device);
}

// These tests need no event loop, so no application object is created.
QTEST_APPLESS_MAIN(TestPortNaming)
#include "tst_portnaming.moc"
