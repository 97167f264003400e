// The adapter goes away while the port is open: on a real pseudo-terminal
// with the real serial layer, the master side is closed under the tool.

#include "window_on_pty.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

namespace {
// Whether a descriptor of this process refers to `path`.
bool descriptorOpenOn(const QString &path)
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == path)
            return true;
    return false;
}

// Runs the event loop for a fixed span whatever happens in it.
void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

class TestUnplug : public QObject {
    Q_OBJECT

private slots:
    void masterClosedClosesPortOnce();
    void removedDeviceNodeDoesNotHang();
};

namespace {
void verifyClosedState(Form1 &form)
{
    QVERIFY(!form.MSComm1->portOpen());
    QCOMPARE(form.Command1->text(), QStringLiteral("打开串口"));
    QVERIFY(form.Combo1->isEnabled());
    QCOMPARE(form.Label18->text(), QStringLiteral("串口关闭"));
    QVERIFY(!form.Timer2->isActive());
    QVERIFY(!form.Timer3->isActive());
    QVERIFY(!form.Command2->isEnabled());
    QCOMPARE(form.module().PollState, uint8_t(StateIdle));
}
} // namespace

void TestUnplug::masterClosedClosesPortOnce()
{
    WindowOnPty t;
    t.sim.setPosition(12345);
    QVERIFY(t.openConnected());
    Form1 &form = t.w;
    QCOMPARE(form.Text10->text(), QStringLiteral("12345"));
    QVERIFY(t.messages.isEmpty());

    const QString device = t.sim.slavePath();
    QVERIFY2(descriptorOpenOn(device), qPrintable(device + QStringLiteral(" is not open")));
    t.sim.close(); // the adapter goes: its side of the line is closed
    QTRY_COMPARE_WITH_TIMEOUT(t.messages.size(), 1, 10000);
    QCOMPARE(t.messages.first(), QStringLiteral("串口错误"));
    verifyClosedState(form);

    // A descriptor left open on a hung-up line would keep the loop busy (its
    // cost is measured by bench-line): the window lets go of the device, and
    // the serial control reports nothing more while the loop runs on.
    QVERIFY2(!descriptorOpenOn(device), qPrintable(device + QStringLiteral(" is still open")));
    int events = 0;
    connect(form.MSComm1, &SerialComm::onComm, this, [&events] { ++events; });
    runEventLoopFor(1000);
    QCOMPARE(events, 0);
    QCOMPARE(t.messages.size(), 1);
    verifyClosedState(form);
    QCOMPARE(form.Text10->text(), QStringLiteral("12345")); // values stay shown

    // The adapter is back, on a new device: opening works as before.
    QString error;
    QVERIFY2(t.sim.open(&error), qPrintable(error));
    t.sim.setPosition(777);
    QVERIFY(t.openPort(t.sim.slavePath()));
    QTRY_VERIFY_WITH_TIMEOUT(form.Command2->isEnabled(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(form.Text10->text(), QStringLiteral("777"), 10000);
    QCOMPARE(t.messages.size(), 1);
    form.Command1->click();
    verifyClosedState(form);
}

void TestUnplug::removedDeviceNodeDoesNotHang()
{
    WindowOnPty t;
    QVERIFY(t.start());
    Form1 &form = t.w;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString node = dir.filePath(QStringLiteral("ttyUSB0"));
    QVERIFY(QFile::link(t.sim.slavePath(), node));
    QVERIFY(t.openPort(node));
    QVERIFY(t.waitConnected());

    // The node goes; the open descriptor still reaches the line.
    QVERIFY(QFile::remove(node));
    const int before = t.count(QStringLiteral("position"));
    t.sim.setPosition(4242);
    QTRY_COMPARE_WITH_TIMEOUT(form.Text10->text(), QStringLiteral("4242"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(t.count(QStringLiteral("position")) > before + 3, 10000);
    QVERIFY(t.messages.isEmpty());

    // Closing and reopening the vanished node fails cleanly.
    form.Command1->click();
    verifyClosedState(form);
    QVERIFY(!t.openPort(node));
    QCOMPARE(t.messages, QStringList{QStringLiteral("串口错误")});
    verifyClosedState(form);
}

QTEST_MAIN(TestUnplug)
#include "tst_unplug.moc"
