// The adapter goes away while the port is open: on a real pseudo-terminal
// with the real serial layer, the master side is closed under the tool.

#include "form1.h"
#include "line_responder.h"
#include "pty_pair.h"
#include "selector.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <ctime>

namespace {
double processCpuSeconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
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
    void init();
    void cleanup();
    void masterClosedClosesPortOnce();
    void removedDeviceNodeDoesNotHang();

private:
    bool openOn(const QString &path);
    void verifyClosedState();

    std::unique_ptr<Form1> m_form;
    QStringList m_boxes;
};

void TestUnplug::init()
{
    m_boxes.clear();
    m_form = std::make_unique<Form1>();
    m_form->setMessageBox([this](const QString &text, const QString &) { m_boxes << text; });
    m_form->Form_Load();
}

void TestUnplug::cleanup()
{
    m_form.reset();
}

bool TestUnplug::openOn(const QString &path)
{
    m_form->Combo1->setEditText(path);
    m_form->Command1->click();
    return m_form->MSComm1->portOpen();
}

void TestUnplug::verifyClosedState()
{
    QVERIFY(!m_form->MSComm1->portOpen());
    QCOMPARE(m_form->Command1->text(), QStringLiteral("打开串口"));
    QVERIFY(m_form->Combo1->isEnabled());
    QCOMPARE(m_form->Label18->text(), QStringLiteral("串口关闭"));
    QVERIFY(!m_form->Timer2->isActive());
    QVERIFY(!m_form->Timer3->isActive());
    QVERIFY(!m_form->Command2->isEnabled());
    QCOMPARE(m_form->module().PollState, uint8_t(StateIdle));
}

void TestUnplug::masterClosedClosesPortOnce()
{
    auto pty = std::make_unique<PtyPair>();
    QVERIFY(pty->isValid());
    auto responder = std::make_unique<LineResponder>(pty->masterFd());
    QVERIFY(openOn(pty->slavePath()));
    QTRY_VERIFY_WITH_TIMEOUT(m_form->Command2->isEnabled(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_form->Text10->text(), QStringLiteral("12345"), 10000);
    QVERIFY(m_boxes.isEmpty());

    responder->detach();
    pty->closeMaster();
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes.size(), 1, 10000);
    QCOMPARE(m_boxes.first(), QStringLiteral("串口错误"));
    verifyClosedState();

    // A descriptor left open on a hung-up line would keep the loop busy.
    const double cpuBefore = processCpuSeconds();
    runEventLoopFor(2000);
    const double cpuUsed = processCpuSeconds() - cpuBefore;
    qInfo("CPU time in the 2 s after the unplug: %.3f s", cpuUsed);
    QVERIFY2(cpuUsed < 0.5, qPrintable(QStringLiteral("%1 s CPU in 2 s").arg(cpuUsed)));
    QCOMPARE(m_boxes.size(), 1);
    verifyClosedState();
    QCOMPARE(m_form->Text10->text(), QStringLiteral("12345")); // values stay shown

    // The adapter is back: opening works as before.
    pty = std::make_unique<PtyPair>();
    QVERIFY(pty->isValid());
    responder = std::make_unique<LineResponder>(pty->masterFd());
    responder->setPosition(777);
    QVERIFY(openOn(pty->slavePath()));
    QCOMPARE(m_form->Command1->text(), QStringLiteral("关闭串口"));
    QTRY_VERIFY_WITH_TIMEOUT(m_form->Command2->isEnabled(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_form->Text10->text(), QStringLiteral("777"), 10000);
    QCOMPARE(m_boxes.size(), 1);
    responder->detach();
    m_form->Command1->click();
    verifyClosedState();
}

void TestUnplug::removedDeviceNodeDoesNotHang()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    LineResponder responder(pty.masterFd());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString node = dir.filePath(QStringLiteral("ttyUSB0"));
    QVERIFY(QFile::link(pty.slavePath(), node));
    QVERIFY(openOn(node));
    QTRY_VERIFY_WITH_TIMEOUT(m_form->Command2->isEnabled(), 10000);

    // The node goes; the open descriptor still reaches the line.
    QVERIFY(QFile::remove(node));
    const int before = responder.positionRequests();
    responder.setPosition(4242);
    QTRY_COMPARE_WITH_TIMEOUT(m_form->Text10->text(), QStringLiteral("4242"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(responder.positionRequests() > before + 3, 10000);
    QVERIFY(m_boxes.isEmpty());

    // Closing and reopening the vanished node fails cleanly.
    m_form->Command1->click();
    verifyClosedState();
    QVERIFY(!openOn(node));
    QCOMPARE(m_boxes, QStringList{QStringLiteral("串口错误")});
    verifyClosedState();
    responder.detach();
}

QTEST_MAIN(TestUnplug)
#include "tst_unplug.moc"
