// The start-up probe and how the list follows adapters afterwards, on the
// in-memory serial control.
#include "memoryserialcomm.h"
#include "platform_ports.h"
#include "portprobe.h"

#include <QTest>

#include <memory>

namespace {
// Builds the control a test probes, adding the devices before any of them is marked busy or
// denied. The denied list may be left out, as the refresh test does. The caller owns the result.
std::unique_ptr<MemorySerialComm> commWith(const QStringList &devices, const QStringList &busy,
                                           const QStringList &denied = {})
{
    auto comm = std::make_unique<MemorySerialComm>();
    for (const QString &d : devices)
        comm->addDevice(d);
    for (const QString &d : busy)
        comm->setBusy(d);
    for (const QString &d : denied)
        comm->setDenied(d);
    return comm;
}
} // namespace

class TestPortProbe : public QObject {
    Q_OBJECT
private slots:
    void probe_data();
    void probe();
    void refresh_data();
    void refresh();
    void adaptersNamedByNumber();
};

// Device names go to the control as written here, while the expected entries pass through
// onThisPlatform first. Entries are compared as lists, so their order counts as much as their
// content.
void TestPortProbe::probe_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QStringList>("busy");
    QTest::addColumn<QStringList>("denied");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("no ports") << QStringList{} << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("a busy port between free ones")
        << QStringList{"COM3", "COM4", "COM5"} << QStringList{"COM4"} << QStringList{}
        << QStringList{"COM3", "COM5"};
    QTest::newRow("no permission") << QStringList{"COM1", "COM2"} << QStringList{}
                                   << QStringList{"COM1"} << QStringList{"COM2"};
    // COM20 is the last number tried. The devices are added as COM21, COM20, COM1, and the list
    // must come out as COM1, COM20, so the order of adding plays no part either.
    QTest::newRow("ports above 20 are not tried")
        << QStringList{"COM21", "COM20", "COM1"} << QStringList{} << QStringList{}
        << QStringList{"COM1", "COM20"};
    // Natural order compares the digits as a number: 2 comes before 10. Plain text order would put
    // ttyUSB10 ahead of ttyUSB2, because "1" sorts before "2".
    QTest::newRow("adapters after COM ports, natural order")
        << QStringList{"/dev/ttyUSB10", "COM2", "/dev/ttyUSB2", "/dev/ttyACM0"} << QStringList{}
        << QStringList{} << QStringList{"COM2", "/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB10"};
    QTest::newRow("a busy adapter")
        << QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1"} << QStringList{"/dev/ttyUSB0"}
        << QStringList{} << QStringList{"/dev/ttyUSB1"};
}

void TestPortProbe::probe()
{
    QFETCH(QStringList, devices);
    QFETCH(QStringList, busy);
    QFETCH(QStringList, denied);
    QFETCH(QStringList, entries);

    const auto comm = commWith(devices, busy, denied);
    PortProbe ports;
    ports.probe(*comm);
    // Converted in place, because the list also gives the expected number of opens and the start
    // of the second expectation. With COM4 busy among COM3 to COM5, both the list and the count
    // come to two, so a failed attempt must not be counted.
    entries = onThisPlatform(entries);
    QCOMPARE(ports.entries(), entries);
    // Each listed port was opened once and closed again.
    QCOMPARE(comm->openCount(), entries.size());
    QVERIFY(!comm->portOpen());

    // Probing again starts from an empty list.
    comm->setBusy(QStringLiteral("COM2"));
    comm->setBusy(QStringLiteral("/dev/ttyACM0"));
    ports.probe(*comm);
    // Rows without these two names keep their list, since removeAll does nothing when there is no
    // match. In the "no permission" row COM1 is still denied and COM2 is now busy, which leaves an
    // empty list.
    QStringList again = entries;
    again.removeAll(QStringLiteral("COM2"));
    again.removeAll(QStringLiteral("/dev/ttyACM0"));
    QCOMPARE(ports.entries(), again);
}

// Each inner list of "looks" stands for one refresh. Only the state after the last one is
// compared, so a row with two looks shows the middle state through its effect on the end result.
void TestPortProbe::refresh_data()
{
    QTest::addColumn<QStringList>("devices");      // at the probe
    QTest::addColumn<QStringList>("busy");         // at the probe
    QTest::addColumn<QList<QStringList>>("looks"); // adapters present at each refresh
    QTest::addColumn<QStringList>("entries");      // after the last

    const QStringList start{"COM1", "COM4", "/dev/ttyUSB0"};
    QTest::newRow("nothing changed")
        << start << QStringList{} << QList<QStringList>{{"/dev/ttyUSB0"}}
        << QStringList{"COM1", "COM4", "/dev/ttyUSB0"};
    QTest::newRow("adapter plugged in")
        << start << QStringList{} << QList<QStringList>{{"/dev/ttyUSB0", "/dev/ttyUSB1"}}
        << QStringList{"COM1", "COM4", "/dev/ttyUSB0", "/dev/ttyUSB1"};
    // The inner braces make one look that finds no adapter, not a row without looks, so refresh
    // does run once.
    QTest::newRow("adapter unplugged")
        << start << QStringList{} << QList<QStringList>{{}} << QStringList{"COM1", "COM4"};
    QTest::newRow("unplugged and plugged again")
        << start << QStringList{} << QList<QStringList>{{}, {"/dev/ttyUSB0"}}
        << QStringList{"COM1", "COM4", "/dev/ttyUSB0"};
    // The looks name adapters only. A COM entry found by the probe is therefore missing from each
    // look here, and refresh must not take that for unplugging.
    QTest::newRow("COM entries stay whatever their port does")
        << start << QStringList{} << QList<QStringList>{{}, {}} << QStringList{"COM1", "COM4"};
    QTest::newRow("a COM port busy at the probe stays out")
        << start << QStringList{"COM4"} << QList<QStringList>{{"/dev/ttyUSB0"}}
        << QStringList{"COM1", "/dev/ttyUSB0"};
    // ttyACM0 appears after the probe yet goes ahead of ttyUSB2: a new adapter takes its place
    // from the look and is not appended.
    QTest::newRow("in the order of the enumeration")
        << QStringList{"/dev/ttyUSB2"} << QStringList{}
        << QList<QStringList>{{"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB10"}}
        << QStringList{"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB10"};
    // Presence in a look is not enough to be listed: ttyUSB0 was there at the probe and was passed
    // over, so it must not count as newly plugged in.
    QTest::newRow("busy at the probe and still there")
        << QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1"} << QStringList{"/dev/ttyUSB0"}
        << QList<QStringList>{{"/dev/ttyUSB0", "/dev/ttyUSB1"}} << QStringList{"/dev/ttyUSB1"};
    // The first look lacks ttyUSB0, which ends its exclusion. When the second look shows it again,
    // it counts as new and is listed.
    QTest::newRow("busy at the probe, then plugged again")
        << QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1"} << QStringList{"/dev/ttyUSB0"}
        << QList<QStringList>{{"/dev/ttyUSB1"}, {"/dev/ttyUSB0", "/dev/ttyUSB1"}}
        << QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1"};
    QTest::newRow("appeared, then gone again")
        << start << QStringList{}
        << QList<QStringList>{{"/dev/ttyUSB0", "/dev/ttyACM3"}, {"/dev/ttyUSB0"}}
        << QStringList{"COM1", "COM4", "/dev/ttyUSB0"};
}

void TestPortProbe::refresh()
{
    QFETCH(QStringList, devices);
    QFETCH(QStringList, busy);
    QFETCH(QList<QStringList>, looks);
    QFETCH(QStringList, entries);

    PortProbe ports;
    // The control is a temporary that is destroyed at the end of this statement. The refreshes
    // below must manage with what the probe kept and the names they are given.
    ports.probe(*commWith(devices, busy));
    // What the control reports as present at each look.
    for (const QStringList &present : looks)
        ports.refresh(onThisPlatform(present));
    QCOMPARE(ports.entries(), onThisPlatform(entries));
}

namespace {
// Windows names an adapter by a COM number, as its device map lists it.
struct NumberedAdapters : MemorySerialComm {
    QStringList present;
    // Lets a COM name be reported as an adapter too, so that the probe meets COM3 both as a
    // numbered port and in the enumeration.
    QStringList adapterDevices() const override { return present; }
};
} // namespace

// An adapter named by a number the probe lists already is listed once; one
// plugged in later joins the list without being opened.
void TestPortProbe::adaptersNamedByNumber()
{
    NumberedAdapters comm;
    comm.addDevice(QStringLiteral("COM3"));
    comm.present = {QStringLiteral("COM3")};
    PortProbe ports;
    ports.probe(comm);
    QCOMPARE(ports.entries(), QStringList{QStringLiteral("COM3")});
    const int opens = comm.openCount();
    // COM21 lies above the numbers the probe tries and was never added to the control, so it can
    // enter the list only through this look.
    ports.refresh({QStringLiteral("COM3"), QStringLiteral("COM21")});
    // The extra parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    QCOMPARE(ports.entries(), (QStringList{QStringLiteral("COM3"), QStringLiteral("COM21")}));
    ports.refresh({QStringLiteral("COM3")});
    QCOMPARE(ports.entries(), QStringList{QStringLiteral("COM3")});
    QCOMPARE(comm.openCount(), opens);
}

QTEST_APPLESS_MAIN(TestPortProbe)
#include "tst_portprobe.moc"
