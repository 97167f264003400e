// A line that never stops: random bytes at the full rate of 115200 baud on a
// real pseudo-terminal, while the window holds a modal box open for 30 s.

#include "form1.h"
#include "held_boxes.h"
#include "pty_pair.h"
#include "qtserialcomm.h"
#include "resident_memory.h"
#include "selector.h"
#include "window_on_pty.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <unistd.h>

namespace {
constexpr int kWait = 10000;

QByteArray randomBytes(QRandomGenerator &random, int count)
{
    QByteArray bytes(count, '\0');
    for (char &b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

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
    QRandomGenerator random(7);
    QByteArray sent;
    for (int i = 0; i < 64; ++i) {
        const QByteArray bytes = randomBytes(random, 256);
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
    QVERIFY(t.open());
    QVERIFY(form.MSComm1->portOpen());
    QTRY_VERIFY_WITH_TIMEOUT(form.Command2->isEnabled(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(form.Text10->text(), QStringLiteral("12345"), kWait);

    // 115200 baud 8N1 carries 11520 bytes a second. Every 10 ms what is due
    // goes out (a late tick sends more), so there is never a 50 ms silence.
    QRandomGenerator random(20240612);
    QElapsedTimer clock;
    qint64 due = 0;
    qint64 noiseBytes = 0;
    QTimer noise;
    noise.setInterval(10);
    noise.setTimerType(Qt::PreciseTimer);
    connect(&noise, &QTimer::timeout, this, [&] {
        const qint64 now = clock.elapsed() * 11520 / 1000;
        noiseBytes += t.sim.putNoise(randomBytes(random, int(now - due)));
        due = now;
    });

    qint64 rssBefore = 0;
    qint64 rssAtEnd = 0;
    qint64 noiseWhileUp = 0;
    bool openWhileUp = false;
    boxes.whileUp = [&](const QString &) {
        clock.start();
        noise.start();
        QTest::qWait(1000); // past start-up allocations of the box and the noise
        rssBefore = residentBytes();
        const qint64 noiseAtStart = noiseBytes;
        QTest::qWait(30000);
        rssAtEnd = residentBytes();
        noiseWhileUp = noiseBytes - noiseAtStart;
        openWhileUp = form.MSComm1->portOpen();
        noise.stop();
    };
    // A refused preset raises the box.
    form.Text9->setText(QStringLiteral("not a number"));
    form.Command4->click();
    QCOMPARE(boxes.shown.size(), 1);
    qInfo("flood: %lld bytes in the 30 s the box was up; RSS %lld kB, then %lld kB", noiseWhileUp,
          rssBefore / 1024, rssAtEnd / 1024);

    // At least half the line rate over the 30 s.
    QVERIFY(noiseWhileUp > 30 * 11520 / 2);
    QVERIFY(rssBefore > 0);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer holds freed blocks back in its quarantine, so resident
    // size says nothing here; its leak check runs at exit instead.
#else
    QVERIFY2(rssAtEnd - rssBefore < 4 * 1024 * 1024, "memory grew under the flood");
#endif
    QVERIFY(openWhileUp);

    // The line is quiet again: the next answer shows, and nothing else was said.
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
