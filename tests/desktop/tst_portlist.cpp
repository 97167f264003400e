// Opening the port list probes again while the port is closed, so an adapter
// plugged in after start-up appears; what the operator typed or picked stays.

#include "form1.h"
#include "memoryserialcomm.h"
#include "selector.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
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
    void busyPortLeavesList();
    void noProbeWhileOpen();
};

void TestPortList::newAdapterAppears()
{
    Rig r({QStringLiteral("COM3")});
    QCOMPARE(entries(r.w.Combo1), QStringList{QStringLiteral("COM3")});
    r.comm->addDevice(QStringLiteral("COM1"));
    r.comm->addDevice(QStringLiteral("COM7"));
    r.openList();
    QCOMPARE(entries(r.w.Combo1),
             (QStringList{QStringLiteral("COM1"), QStringLiteral("COM3"), QStringLiteral("COM7")}));
    // COM3 was selected and is still there: it stays selected, not COM1.
    QCOMPARE(r.w.Combo1->selectedIndex(), 1);
    QCOMPARE(r.w.Combo1->currentText(), QStringLiteral("COM3"));
    // The port probe closes every port it tried.
    QVERIFY(!r.comm->portOpen());
}

void TestPortList::keepsState_data()
{
    QTest::addColumn<QString>("typed"); // empty: pick entry `pick` instead
    QTest::addColumn<int>("pick");
    QTest::addColumn<QStringList>("after"); // devices present at the second probe
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selected");

    const QStringList both{QStringLiteral("COM2"), QStringLiteral("COM5")};
    QTest::newRow("picked entry still there")
        << QString() << 1 << QStringList{QStringLiteral("COM1"), QStringLiteral("COM5")}
        << QStringLiteral("COM5") << 1;
    QTest::newRow("picked entry gone")
        << QString() << 1 << QStringList{QStringLiteral("COM2")} << QStringLiteral("COM5") << -1;
    QTest::newRow("typed port above the probe")
        << QStringLiteral("COM25") << -1 << both << QStringLiteral("COM25") << -1;
    QTest::newRow("typed text equal to an entry")
        << QStringLiteral("COM2") << -1 << both << QStringLiteral("COM2") << -1;
    QTest::newRow("typed path") << QStringLiteral("/dev/ttyUSB3") << -1 << QStringList{}
                                << QStringLiteral("/dev/ttyUSB3") << -1;
}

void TestPortList::keepsState()
{
    QFETCH(QString, typed);
    QFETCH(int, pick);
    QFETCH(QStringList, after);
    QFETCH(QString, text);
    QFETCH(int, selected);

    auto *comm = new MemorySerialComm;
    comm->addDevice(QStringLiteral("COM2"));
    comm->addDevice(QStringLiteral("COM5"));
    Form1 w{std::unique_ptr<SerialComm>(comm)};
    w.Form_Load();
    if (typed.isEmpty()) {
        w.Combo1->setCurrentIndex(pick);
        emit w.Combo1->activated(pick);
    } else {
        w.Combo1->lineEdit()->clear();
        QTest::keyClicks(w.Combo1->lineEdit(), typed);
    }

    // A port that is busy now, or unplugged, is not listed again.
    for (const QString &d :
         {QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM5")}) {
        comm->addDevice(d);
        comm->setBusy(d, !after.contains(d));
    }

    w.Combo1->showPopup();
    w.Combo1->hidePopup();
    QCOMPARE(entries(w.Combo1), after);
    QCOMPARE(w.Combo1->currentText(), text);
    QCOMPARE(w.Combo1->selectedIndex(), selected);
}

void TestPortList::busyPortLeavesList()
{
    Rig r({QStringLiteral("COM2"), QStringLiteral("COM4")});
    r.comm->setBusy(QStringLiteral("COM2"));
    r.openList();
    QCOMPARE(entries(r.w.Combo1), QStringList{QStringLiteral("COM4")});
    // The selected COM2 is gone: its text stays, nothing is selected.
    QCOMPARE(r.w.Combo1->currentText(), QStringLiteral("COM2"));
    QCOMPARE(r.w.Combo1->selectedIndex(), -1);
}

void TestPortList::noProbeWhileOpen()
{
    Rig r({QStringLiteral("COM3")});
    r.w.Command1_Click();
    QVERIFY(r.comm->portOpen());
    const int opens = r.comm->openCount();
    r.comm->addDevice(QStringLiteral("COM4"));
    r.openList();
    QVERIFY(r.comm->portOpen());
    QCOMPARE(r.comm->openCount(), opens);
    QCOMPARE(r.comm->device(), QStringLiteral("COM3"));
    QCOMPARE(entries(r.w.Combo1), QStringList{QStringLiteral("COM3")});
    QVERIFY(r.boxes.isEmpty());
}

QTEST_MAIN(TestPortList)
#include "tst_portlist.moc"
