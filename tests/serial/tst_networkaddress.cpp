// Network line texts as the operator types them into the port field or
// gives to --port.
#include "memoryserialcomm.h"
#include "network_address.h"
#include "port_naming.h"
#include "serial_error_of.h"

#include <QTest>

// Lets the kind column store the enum. The macro stands at global scope, so it needs the full
// name.
Q_DECLARE_METATYPE(NetworkAddress::Kind)

class TestNetworkAddress : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void selectPort_data();
    void selectPort();
};

void TestNetworkAddress::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<NetworkAddress::Kind>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    // The text expected from hostAndPort(), which leaves the scheme out.
    QTest::addColumn<QString>("shown");
    using K = NetworkAddress::Kind;

    QTest::newRow("raw") << "tcp://192.168.1.10:4001" << true << K::Raw << "192.168.1.10" << 4001
                         << "192.168.1.10:4001";
    QTest::newRow("RFC 2217") << "rfc2217://127.0.0.1:4001" << true << K::Rfc2217 << "127.0.0.1"
                              << 4001 << "127.0.0.1:4001";
    QTest::newRow("host name") << "rfc2217://box-7.plant.example:23" << true << K::Rfc2217
                               << "box-7.plant.example" << 23 << "box-7.plant.example:23";
    // The scheme is matched in either case, and 1 is the lowest port taken.
    QTest::newRow("scheme in capitals") << "TCP://box:1" << true << K::Raw << "box" << 1 << "box:1";
    // The brackets set the colons of the address apart from the one before the port. They are
    // dropped from the host and put back in the shown text.
    QTest::newRow("IPv6 in brackets")
        << "tcp://[::1]:65535" << true << K::Raw << "::1" << 65535 << "[::1]:65535";

    // From here on the texts are refused, and the kind, host and port columns hold fillers.
    QTest::newRow("no port") << "tcp://box" << false << K::Raw << "" << 0 << "";
    QTest::newRow("empty port") << "tcp://box:" << false << K::Raw << "" << 0 << "";
    QTest::newRow("no host") << "rfc2217://:4001" << false << K::Raw << "" << 0 << "";
    // Ports run from 1 to 65535, so this 0 and the 65536 in the next row lie just outside.
    QTest::newRow("port 0") << "tcp://box:0" << false << K::Raw << "" << 0 << "";
    QTest::newRow("port too high") << "tcp://box:65536" << false << K::Raw << "" << 0 << "";
    QTest::newRow("port not a number") << "tcp://box:telnet" << false << K::Raw << "" << 0 << "";
    // Refused although +23 would read as a number in range.
    QTest::newRow("signed port") << "tcp://box:+23" << false << K::Raw << "" << 0 << "";
    QTest::newRow("path after the port") << "tcp://box:23/x" << false << K::Raw << "" << 0 << "";
    QTest::newRow("blank in the host") << "tcp://my box:23" << false << K::Raw << "" << 0 << "";
    // Without brackets, the colons of the address cannot be told from the one before the port.
    QTest::newRow("IPv6 without brackets") << "tcp://::1:23" << false << K::Raw << "" << 0 << "";
    QTest::newRow("unclosed bracket") << "tcp://[::1:23" << false << K::Raw << "" << 0 << "";
    QTest::newRow("other scheme") << "udp://box:23" << false << K::Raw << "" << 0 << "";
    QTest::newRow("COM port") << "COM3" << false << K::Raw << "" << 0 << "";
}

void TestNetworkAddress::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto a = parseNetworkAddress(text);
    QCOMPARE(a.has_value(), valid);
    // Leaves before a is dereferenced, since a refused text gives an empty optional.
    if (!valid)
        return;
    QFETCH(NetworkAddress::Kind, kind);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, shown);
    QCOMPARE(a->kind, kind);
    QCOMPARE(a->host, host);
    QCOMPARE(int(a->port), port);
    QCOMPARE(a->hostAndPort(), shown);
}

void TestNetworkAddress::selectPort_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<SerialError>("error");
    QTest::newRow("raw") << "tcp://127.0.0.1:4001" << SerialError::None;
    QTest::newRow("RFC 2217") << "rfc2217://box:4001" << SerialError::None;
    // A known scheme with a faulty rest gives BadAddress. A text with neither scheme is judged as
    // a port text and gives BadPortNumber.
    QTest::newRow("no port") << "rfc2217://box" << SerialError::BadAddress;
    QTest::newRow("bad port") << "tcp://box:99999" << SerialError::BadAddress;
    // Only the two schemes change what a text means.
    QTest::newRow("another scheme") << "udp://box:4001" << SerialError::BadPortNumber;
}

void TestNetworkAddress::selectPort()
{
    QFETCH(QString, text);
    QFETCH(SerialError, error);
    MemorySerialComm comm;
    // Gives the device() check below a known earlier selection to find.
    comm.setCommPort(7);
    // errorOf() runs the call and hands its error back as a value. The :: reaches the free
    // function past the slot of the same name.
    QCOMPARE(errorOf([&] { ::selectPort(comm, text); }), error);
    // The text is the device as it stands; a refused one leaves the selection.
    QCOMPARE(comm.device(), error == SerialError::None ? text : QStringLiteral("COM7"));
    QCOMPARE(isNetworkAddress(text), !text.startsWith(QLatin1String("udp")));
}

QTEST_GUILESS_MAIN(TestNetworkAddress)
#include "tst_networkaddress.moc"
