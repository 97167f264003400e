// Opening the port list opens no port: adapters plugged in or unplugged since
// start-up show up or go, the COM entries stay as the start-up probe found
// them, and what the operator typed or picked stays.

#include "form1.h"
#include "memoryserialcomm.h"
#include "selector.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QtTest>

namespace {
// Drives Form1 over an in-memory serial layer and compares the entries, text and selection of
// Combo1 after its popup has been opened. Rig loads the window with a starting set of devices; a
// test then changes that set through comm and calls openList(), which is what makes the window
// look again. Each test notes openCount() just before this and expects the same number afterwards,
// since a refresh that probed ports would raise it.
QStringList entries(const Selector *combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

struct Rig {
    MemorySerialComm *comm = new MemorySerialComm;
    Form1 w{std::unique_ptr<SerialComm>(comm)};
    QStringList boxes;

    explicit Rig(const QStringList &devices)
    {
        for (const QString &d : devices)
            comm->addDevice(d);
        w.setMessageBox([this](const QString &text, const QString &) { boxes << text; });
        w.Form_Load();
    }
    void openList()
    {
        w.Combo1->showPopup();
        // The adapters are looked for off the window's thread.
        QTRY_VERIFY_WITH_TIMEOUT(!w.listingPorts(), 10000);
        w.Combo1->hidePopup();
    }
};
} // namespace

class TestPortList : public QObject {
    Q_OBJECT
private slots:
    void newAdapterAppears();
    void keepsState_data();
    void keepsState();
    void busyPortStaysListed();
    void noRefreshWhileOpen();
    void slowLookLeavesTheWindowFree();
};

// Starts with COM3 and adds COM1 and /dev/ttyUSB0: the list becomes COM3, /dev/ttyUSB0, and the
// selection stays at index 0.
void TestPortList::newAdapterAppears()
{
    Rig r({QStringLiteral("COM3")});
    QCOMPARE(entries(r.w.Combo1), QStringList{QStringLiteral("COM3")});
    // Read after Form_Load(), so the opens made by the start-up probe are part of the baseline.
    const int opens = r.comm->openCount();
    r.comm->addDevice(QStringLiteral("COM1"));
    r.comm->addDevice(QStringLiteral("/dev/ttyUSB0"));
    r.openList();
    // The adapter is listed without being opened; COM1 would need a probe.
    QCOMPARE(entries(r.w.Combo1),
             (QStringList{QStringLiteral("COM3"), QStringLiteral("/dev/ttyUSB0")}));
    QCOMPARE(r.comm->openCount(), opens);
    QVERIFY(!r.comm->portOpen());
    QCOMPARE(r.w.Combo1->selectedIndex(), 0);
    QCOMPARE(r.w.Combo1->currentText(), QStringLiteral("COM3"));

    // The adapter just listed opens like any other.
    r.w.Combo1->setSelectedIndex(1);
    r.w.Command1_Click();
    QVERIFY(r.comm->portOpen());
    QCOMPARE(r.comm->device(), QStringLiteral("/dev/ttyUSB0"));
    QVERIFY(r.boxes.isEmpty());
}

void TestPortList::keepsState_data()
{
    QTest::addColumn<QString>("typed"); // empty: pick entry `pick` instead
    // Used only when `typed` is empty; the rows with typed text put -1 here.
    QTest::addColumn<int>("pick");
    QTest::addColumn<QStringList>("present"); // adapters there when the list opens
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selected");

    // At start-up: COM2, /dev/ttyUSB1 and /dev/ttyUSB5.
    const QStringList same{QStringLiteral("/dev/ttyUSB1"), QStringLiteral("/dev/ttyUSB5")};
    // Entry 2 is /dev/ttyUSB5. /dev/ttyUSB1 goes and /dev/ttyUSB0 comes, so the picked adapter
    // ends at index 2 again.
    QTest::newRow("picked adapter still there")
        << QString() << 2
        << QStringList{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB5")}
        << QStringList{QStringLiteral("COM2"), QStringLiteral("/dev/ttyUSB0"),
                       QStringLiteral("/dev/ttyUSB5")}
        << QStringLiteral("/dev/ttyUSB5") << 2;
    // The picked entry leaves the list, but its path stays as text with no selection (-1), so the
    // window does not jump to another port.
    QTest::newRow("picked adapter unplugged")
        << QString() << 2 << QStringList{QStringLiteral("/dev/ttyUSB1")}
        << QStringList{QStringLiteral("COM2"), QStringLiteral("/dev/ttyUSB1")}
        << QStringLiteral("/dev/ttyUSB5") << -1;
    // With no adapter left the list shrinks to COM2, which keeps index 0.
    QTest::newRow("picked COM entry")
        << QString() << 0 << QStringList{} << QStringList{QStringLiteral("COM2")}
        << QStringLiteral("COM2") << 0;
    QTest::newRow("typed port above the probe")
        << QStringLiteral("COM25") << -1 << same
        << QStringList{QStringLiteral("COM2"), QStringLiteral("/dev/ttyUSB1"),
                       QStringLiteral("/dev/ttyUSB5")}
        << QStringLiteral("COM25") << -1;
    // Typed text is not turned into a pick: selected stays -1 although COM2 is entry 0.
    QTest::newRow("typed text equal to an entry")
        << QStringLiteral("COM2") << -1 << same
        << QStringList{QStringLiteral("COM2"), QStringLiteral("/dev/ttyUSB1"),
                       QStringLiteral("/dev/ttyUSB5")}
        << QStringLiteral("COM2") << -1;
    // The same rule when the match appears only on refresh: /dev/ttyUSB3 becomes entry 1, yet the
    // index stays -1.
    QTest::newRow("typed path of an adapter that appears")
        << QStringLiteral("/dev/ttyUSB3") << -1 << QStringList{QStringLiteral("/dev/ttyUSB3")}
        << QStringList{QStringLiteral("COM2"), QStringLiteral("/dev/ttyUSB3")}
        << QStringLiteral("/dev/ttyUSB3") << -1;
}

void TestPortList::keepsState()
{
    QFETCH(QString, typed);
    QFETCH(int, pick);
    QFETCH(QStringList, present);
    QFETCH(QStringList, listed);
    QFETCH(QString, text);
    QFETCH(int, selected);

    Rig r({QStringLiteral("COM2"), QStringLiteral("/dev/ttyUSB1"), QStringLiteral("/dev/ttyUSB5")});
    if (typed.isEmpty()) {
        r.w.Combo1->setCurrentIndex(pick);
        // Qt sends activated() only for a choice made by the user, so the test sends it itself
        // after setting the index.
        emit r.w.Combo1->activated(pick);
    } else {
        r.w.Combo1->lineEdit()->clear();
        // Key events go through the line edit as an operator's typing does, unlike a call that
        // sets the text.
        QTest::keyClicks(r.w.Combo1->lineEdit(), typed);
    }

    // Unplug every adapter, then plug in those present now. COM2 is busy: the
    // list does not look at it.
    for (const QString &d : {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB1"),
                             QStringLiteral("/dev/ttyUSB3"), QStringLiteral("/dev/ttyUSB5")}) {
        if (present.contains(d))
            r.comm->addDevice(d);
        else
            r.comm->removeDevice(d);
    }
    r.comm->setBusy(QStringLiteral("COM2"));
    // Taken after the device changes, so the comparison at the end covers the opening of the list
    // alone.
    const int opens = r.comm->openCount();

    r.openList();
    QCOMPARE(entries(r.w.Combo1), listed);
    QCOMPARE(r.w.Combo1->currentText(), text);
    QCOMPARE(r.w.Combo1->selectedIndex(), selected);
    QCOMPARE(r.comm->openCount(), opens);
}

// A busy port differs from an unplugged adapter: COM2 keeps its place and its selection, so the
// later click opens it without picking it again.
void TestPortList::busyPortStaysListed()
{
    Rig r({QStringLiteral("COM2"), QStringLiteral("COM4")});
    const int opens = r.comm->openCount();
    // Another program takes COM2 for a moment: opening the list does not notice.
    r.comm->setBusy(QStringLiteral("COM2"));
    r.openList();
    QCOMPARE(entries(r.w.Combo1), (QStringList{QStringLiteral("COM2"), QStringLiteral("COM4")}));
    QCOMPARE(r.w.Combo1->currentText(), QStringLiteral("COM2"));
    QCOMPARE(r.w.Combo1->selectedIndex(), 0);
    QCOMPARE(r.comm->openCount(), opens);

    // Once it is free again, the entry opens.
    r.comm->setBusy(QStringLiteral("COM2"), false);
    r.w.Command1_Click();
    QVERIFY(r.comm->portOpen());
    QCOMPARE(r.comm->device(), QStringLiteral("COM2"));
    QVERIFY(r.boxes.isEmpty());
}

// While the port is open the list is left alone: the added /dev/ttyUSB0 does not appear, although
// newAdapterAppears() sees the same adapter listed when the port is closed.
void TestPortList::noRefreshWhileOpen()
{
    Rig r({QStringLiteral("COM3")});
    r.w.Command1_Click();
    QVERIFY(r.comm->portOpen());
    // Read after the click, so the open that the click itself made is not counted against the
    // list.
    const int opens = r.comm->openCount();
    r.comm->addDevice(QStringLiteral("/dev/ttyUSB0"));
    r.openList();
    QVERIFY(r.comm->portOpen());
    QCOMPARE(r.comm->openCount(), opens);
    QCOMPARE(r.comm->device(), QStringLiteral("COM3"));
    QCOMPARE(entries(r.w.Combo1), QStringList{QStringLiteral("COM3")});
    QVERIFY(r.boxes.isEmpty());
}

namespace {
// Adapters that take until the test lets them answer, as a paired Bluetooth
// port may take seconds.
struct SlowPorts : MemorySerialComm {
    QSemaphore *gate = nullptr;
    QStringList adapterDevices() const override
    {
        if (gate)
            gate->acquire();
        return MemorySerialComm::adapterDevices();
    }
};
} // namespace

void TestPortList::slowLookLeavesTheWindowFree()
{
    auto *comm = new SlowPorts;
    comm->addDevice(QStringLiteral("COM3"));
    Form1 w{std::unique_ptr<SerialComm>(comm)};
    w.setMessageBox([](const QString &, const QString &) {});
    w.Form_Load();
    QSemaphore gate;
    comm->gate = &gate;
    comm->addDevice(QStringLiteral("/dev/ttyUSB0"));
    // Would hang here if the look ran on the window's thread.
    w.Combo1->showPopup();
    QVERIFY(w.listingPorts());
    // The window goes on meanwhile: the operator types, a timer ticks.
    bool ticked = false;
    QTimer::singleShot(10, &w, [&ticked] { ticked = true; });
    QTRY_VERIFY_WITH_TIMEOUT(ticked, 5000);
    w.Combo1->hidePopup();
    w.Combo1->setEditText(QStringLiteral("COM9"));
    QVERIFY(w.listingPorts());
    gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(!w.listingPorts(), 10000);
    comm->gate = nullptr;
    QCOMPARE(entries(w.Combo1),
             (QStringList{QStringLiteral("COM3"), QStringLiteral("/dev/ttyUSB0")}));
    QCOMPARE(w.Combo1->currentText(), QStringLiteral("COM9"));
    QCOMPARE(w.Combo1->selectedIndex(), -1);
}

QTEST_MAIN(TestPortList)
#include "tst_portlist.moc"
