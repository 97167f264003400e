// A line that never stops: random bytes at the full rate of 115200 baud on a
// real pseudo-terminal, while the window holds a modal box open for 30 s.
// What the window takes of it and the memory it costs are measured by the
// benchmark (bench/bench-line.cpp); here only what would be a fault.

#include "form1.h"
#include "held_boxes.h"
#include "line_noise.h"
#include "pty_pair.h"
#include "qtserialcomm.h"
#include "selector.h"
#include "window_on_pty.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <unistd.h>

namespace {
constexpr int kWait = 10000;

// Writes what the line takes now; the rest is lost, as on a real line.
qint64 offer(int fd, const QByteArray &bytes)
{
    const ssize_t n = ::write(fd, bytes.constData(), size_t(bytes.size()));
    return n > 0 ? n : 0;
}
} // namespace

class TestFlood : public QObject {
    Q_OBJECT
private slots:
    void takesAtMostTheReceiveBufferAtOnce();
    void floodWithABoxHeldOpen();
};

// Whatever waits in the driver comes in pieces of at most the receive buffer,
// and none of it is lost.
void TestFlood::takesAtMostTheReceiveBufferAtOnce()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    QtSerialComm comm;
    comm.setDevicePath(pty.slavePath());
    comm.setPortOpen(true);
    QVERIFY(comm.portOpen());
    QByteArray received;
    int largest = 0;
    connect(&comm, &SerialComm::onComm, this, [&] {
        if (comm.commEvent() != CommEvent::Receive)
            return;
        const QByteArray piece = comm.input();
        largest = std::max(largest, int(piece.size()));
        received += piece;
    });

    // Written while the tool handles no event, so it all waits in the driver.
    LineNoise random(7);
    QByteArray sent;
    for (int i = 0; i < 64; ++i) {
        const QByteArray bytes = random.bytes(256);
        const qint64 n = offer(pty.masterFd(), bytes);
        sent += bytes.left(n);
        if (n < bytes.size())
            break;
    }
    QVERIFY2(sent.size() > 2 * QtSerialComm::kReceiveBufferSize,
             qPrintable(QStringLiteral("the line took only %1 bytes").arg(sent.size())));
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), sent.size(), kWait);
    QCOMPARE(received, sent);
    QVERIFY(largest > 0);
    QVERIFY2(largest <= QtSerialComm::kReceiveBufferSize,
             qPrintable(QStringLiteral("%1 bytes taken at once").arg(largest)));
}

void TestFlood::floodWithABoxHeldOpen()
{
    WindowOnPty t;
    Form1 &form = t.w;
    HeldBoxes boxes(form);
    t.sim.setPosition(12345);
    QVERIFY(t.openConnected());
    QCOMPARE(form.Text10->text(), QStringLiteral("12345"));

    // 115200 baud 8N1 carries 11520 bytes a second. Every 10 ms what is due
    // goes out (a late tick sends more), so there is never a 50 ms silence.
    LineNoise random(20240612);
    QElapsedTimer clock;
    qint64 due = 0;
    qint64 noiseBytes = 0;
    int receivedRuns = 0; // receive events the window handled
    connect(form.MSComm1, &SerialComm::onComm, this, [&] {
        if (form.MSComm1->commEvent() == CommEvent::Receive)
            ++receivedRuns;
    });
    QTimer noise;
    noise.setInterval(10);
    noise.setTimerType(Qt::PreciseTimer);
    connect(&noise, &QTimer::timeout, this, [&] {
        const qint64 now = clock.elapsed() * 11520 / 1000;
        noiseBytes += t.sim.putNoise(random.bytes(int(now - due)));
        due = now;
    });

    qint64 noiseWhileUp = 0;
    int receivedWhileUp = 0;
    const int droppedBefore = t.windowRunsDropped;
    bool openWhileUp = false;
    boxes.whileUp = [&](const QString &) {
        clock.start();
        noise.start();
        const qint64 noiseAtStart = noiseBytes;
        const int runsAtStart = receivedRuns;
        QTest::qWait(30000);
        noiseWhileUp = noiseBytes - noiseAtStart;
        receivedWhileUp = receivedRuns - runsAtStart;
        openWhileUp = form.MSComm1->portOpen();
        noise.stop();
    };
    // A refused preset raises the box.
    form.Text9->setText(QStringLiteral("not a number"));
    form.Command4->click();
    QCOMPARE(boxes.shown.size(), 1);
    qInfo("flood: %lld bytes in the 30 s the box was up, in %d receive events", noiseWhileUp,
          receivedWhileUp);

    // The flood reached the window while the box was up, and the port stayed open.
    QVERIFY(noiseWhileUp > 0);
    QVERIFY(receivedWhileUp > 0);
    QVERIFY(openWhileUp);

    // The line is quiet again: the flood, one run without a 50 ms silence,
    // is dropped; the next answer shows, and nothing else was said.
    QTRY_VERIFY2_WITH_TIMEOUT(t.windowRunsDropped > droppedBefore,
                              "the window's trace never dropped the flood", kWait);
    t.sim.setPosition(424242);
    QTRY_COMPARE_WITH_TIMEOUT(form.Text10->text(), QStringLiteral("424242"), kWait);
    QVERIFY(form.MSComm1->portOpen());
    QVERIFY(form.Command2->isEnabled());
    QCOMPARE(form.module().PollState, uint8_t(StatePoll));
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.most, 1);
    form.Command1->click();
    QVERIFY(!form.MSComm1->portOpen());
}

QTEST_MAIN(TestFlood)
#include "tst_flood.moc"
