// The waiter a stop cuts short, on a line whose clock is the test's: each
// wait a slice at most, a stop (asked by stop() or by its question) seen
// between two slices, a transaction in progress giving up within a slice,
// and nothing cut short while it is disarmed.

#include "memoryserialcomm.h"
#include "request.h"
#include "scripted_line.h"
#include "stoppable_waiter.h"

#include <QTest>

#include <functional>

namespace {
// The scripted line, with a look after each wait at the time it reached.
class WatchedLine : public LineWaiter {
public:
    explicit WatchedLine(ScriptedLine &line) : m_line(line) {}
    std::function<void(qint64 nowMs)> afterWait;

    bool waitForBytes(SerialComm &comm, int ms) override
    {
        const bool come = m_line.waitForBytes(comm, ms);
        if (afterWait)
            afterWait(m_line.now());
        return come;
    }
    qint64 nowMs() const override { return m_line.now(); }

private:
    ScriptedLine &m_line;
};

// COM1 open on the in-memory control, its line scripted and watched.
struct Rig {
    MemorySerialComm comm;
    ScriptedLine line{comm};
    WatchedLine watched{line};

    Rig()
    {
        comm.addDevice(QStringLiteral("COM1"));
        comm.setCommPort(1);
        comm.setPortOpen(true);
    }
};

constexpr qint64 kStopAtMs = 320;
} // namespace

class TestStoppableWaiter : public QObject {
    Q_OBJECT
private slots:
    void aStopEndsAWaitBetweenTwoSlices_data();
    void aStopEndsAWaitBetweenTwoSlices();
    void aTransactionGivesUpWithinASliceOfTheStop();
    void bytesEndTheWaitAtOnce();
    void disarmedNothingIsCutShort();
};

void TestStoppableWaiter::aStopEndsAWaitBetweenTwoSlices_data()
{
    QTest::addColumn<bool>("byQuestion");
    QTest::newRow("stop() from the other thread") << false;
    QTest::newRow("its question says stop") << true;
}

void TestStoppableWaiter::aStopEndsAWaitBetweenTwoSlices()
{
    QFETCH(bool, byQuestion);
    Rig r;
    bool asked = false;
    StoppableWaiter waiter(&r.watched, [&asked] { return asked; });
    r.watched.afterWait = [&](qint64 now) {
        if (now < kStopAtMs)
            return;
        if (byQuestion)
            asked = true;
        else
            waiter.stop();
    };
    QVERIFY(!waiter.stopped());
    QCOMPARE(waiter.nowMs(), r.line.now());
    QVERIFY(!waiter.waitForBytes(r.comm, 10000));
    QVERIFY(waiter.stopped());
    // Seen after the slice in which it came.
    QVERIFY2(r.line.now() >= kStopAtMs && r.line.now() <= kStopAtMs + StoppableWaiter::kSliceMs,
             qPrintable(QString::number(r.line.now())));
    for (int ms : r.line.waits())
        QVERIFY2(ms > 0 && ms <= StoppableWaiter::kSliceMs, qPrintable(QString::number(ms)));
    // Past every deadline now, and no wait waits.
    QVERIFY(waiter.nowMs() >= r.line.now() + 3600 * 1000);
    const qsizetype waits = r.line.waits().size();
    QVERIFY(!waiter.waitForBytes(r.comm, 10000));
    QCOMPARE(r.line.waits().size(), waits);
    // Whether an open is done is still said.
    QVERIFY(waiter.waitForReady(r.comm, 10000));
}

void TestStoppableWaiter::aTransactionGivesUpWithinASliceOfTheStop()
{
    Rig r;
    bool asked = false;
    StoppableWaiter waiter(&r.watched, [&asked] { return asked; });
    r.watched.afterWait = [&](qint64 now) { asked = now >= kStopAtMs; };
    TransactionOptions options;
    options.timeoutMs = 1000;
    options.retries = 2;
    SerialTransaction transaction(r.comm, waiter, options);
    const TransactionResult result = transaction.exchange(readRequest(0, 0x1B, 1));
    QCOMPARE(result.status, TransactionStatus::NoAnswer);
    // Three tries of a second each, but for the stop.
    QVERIFY2(r.line.now() <= kStopAtMs + StoppableWaiter::kSliceMs,
             qPrintable(QString::number(r.line.now())));
}

void TestStoppableWaiter::bytesEndTheWaitAtOnce()
{
    Rig r;
    StoppableWaiter waiter(&r.watched);
    r.line.setResponder([](const QByteArray &, const LineSettings &) {
        return QList<LinePiece>{{120, QByteArray("\x01\x03", 2)}};
    });
    r.comm.output(QByteArray("\x00\x03", 2));
    QVERIFY(waiter.waitForBytes(r.comm, 1000));
    QCOMPARE(r.line.now(), qint64(120));
    QCOMPARE(r.line.waits(), (QList<int>{50, 50, 50}));
    // Nothing more comes: the whole time, slice by slice, to the end.
    r.comm.setInBufferCount(0);
    QVERIFY(!waiter.waitForBytes(r.comm, 130));
    QCOMPARE(r.line.now(), qint64(250));
    QCOMPARE(r.line.waits().mid(3), (QList<int>{50, 50, 30}));
}

void TestStoppableWaiter::disarmedNothingIsCutShort()
{
    Rig r;
    StoppableWaiter waiter(&r.watched, [] { return true; });
    waiter.setArmed(false);
    QVERIFY(!waiter.stopped());
    QVERIFY(!waiter.waitForBytes(r.comm, 500));
    QCOMPARE(r.line.now(), qint64(500));
    QCOMPARE(waiter.nowMs(), r.line.now());
    // Armed again, the stop asked meanwhile counts at once.
    waiter.setArmed(true);
    QVERIFY(waiter.stopped());
    QVERIFY(!waiter.waitForBytes(r.comm, 500));
    QCOMPARE(r.line.now(), qint64(500));
}

QTEST_GUILESS_MAIN(TestStoppableWaiter)
#include "tst_stoppable_waiter.moc"
