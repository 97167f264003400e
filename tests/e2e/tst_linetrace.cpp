// End to end: the window's line trace and the virtual encoder's, written in
// one format, tell the same story of the line.

#include "reference_crc.h"
#include "window_on_pty.h"

#include <optional>

namespace {
constexpr int kWait = 10000;

// The time of a line that notes an event ("open ...", "timeout: ..."), if it is one.
std::optional<qint64> noteTime(const QString &line)
{
    static const QRegularExpression form(QStringLiteral("^ *(\\d+) ms  (open|timeout:) "));
    const QRegularExpressionMatch m = form.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toLongLong();
}

// The lines of one direction, parsed; every line must parse.
QList<TraceLine> linesOf(const QStringList &trace, const char *direction)
{
    QList<TraceLine> out;
    for (const QString &line : trace) {
        const TraceLine l = parseTraceLine(line);
        if (l.bytes.isEmpty() && !noteTime(line))
            qWarning("not a trace line: %s", qPrintable(line));
        else if (l.direction == QLatin1String(direction))
            out << l;
    }
    return out;
}

// The bytes of each line.
QList<QByteArray> bytesOf(const QList<TraceLine> &lines)
{
    QList<QByteArray> out;
    for (const TraceLine &l : lines)
        out << l.bytes;
    return out;
}

// Every frame one side wrote is what the other side saw, in order. The window
// polls on its tick without waiting for an answer, so on a loaded machine any
// number of frames can still be on their way when a trace is read: `to` is
// taken once it has caught up with `from`.
void compareArrived(const QList<QByteArray> &from, const QList<QByteArray> &to)
{
    QVERIFY2(to.size() >= from.size(),
             qPrintable(QStringLiteral("%1 written, %2 seen").arg(from.size()).arg(to.size())));
    for (qsizetype i = 0; i < from.size(); ++i)
        QCOMPARE(to[i].toHex(' '), from[i].toHex(' '));
}
} // namespace

class TestLineTraceOnPty : public QObject {
    Q_OBJECT
private slots:
    void bothSidesTraceTheSameFrames_data();
    void bothSidesTraceTheSameFrames();
    void silentLineSaysWhatWasTriedAndWhenItGaveUp();
};

void TestLineTraceOnPty::bothSidesTraceTheSameFrames_data()
{
    QTest::addColumn<int>("badCrcEvery");
    QTest::newRow("healthy line") << 0;
    QTest::newRow("every other reply with a wrong CRC") << 2;
}

void TestLineTraceOnPty::bothSidesTraceTheSameFrames()
{
    QFETCH(int, badCrcEvery);
    WindowOnPty t;
    QVERIFY(t.openConnected(SimFaults()));
    SimFaults f; // from now on, so that the connect sequence is whole
    f.badCrcEvery = badCrcEvery;
    t.sim.setFaults(f);
    const int polls = t.count(QStringLiteral("position"));
    QTRY_VERIFY_WITH_TIMEOUT(t.count(QStringLiteral("position")) >= polls + 6, kWait);
    // No further polls: what is on its way arrives, and each side's trace
    // can then be held against the whole of the other's.
    t.w.Timer2->stop();

    // What the window sent is what the encoder heard (and answered).
    const QList<TraceLine> sent = linesOf(t.windowTrace, "tx");
    for (const TraceLine &l : sent)
        QVERIFY(l.note.isEmpty());
    const QList<QByteArray> sentBytes = bytesOf(sent);
    QVERIFY(sentBytes.size() >= 8);
    QTRY_VERIFY_WITH_TIMEOUT(linesOf(t.traceLines, "rx").size() >= sentBytes.size(), kWait);
    const QList<TraceLine> heard = linesOf(t.traceLines, "rx");
    for (const TraceLine &l : heard)
        QVERIFY2(l.note.isEmpty(), qPrintable(l.note));
    compareArrived(sentBytes, bytesOf(heard));

    // What the encoder replied is what the window received, each run taken
    // exactly when its CRC holds.
    const QList<QByteArray> replied = bytesOf(linesOf(t.traceLines, "tx"));
    QTRY_VERIFY_WITH_TIMEOUT(linesOf(t.windowTrace, "rx").size() >= replied.size(), kWait);
    QList<QByteArray> received;
    int dropped = 0;
    for (const TraceLine &l : linesOf(t.windowTrace, "rx")) {
        received << l.bytes;
        const QString verdict = l.bytes.size() >= 5 && referenceCrcValid(l.bytes)
                                    ? QStringLiteral("accepted")
                                    : QStringLiteral("dropped: bad CRC");
        QCOMPARE(l.note, verdict);
        dropped += l.note != QLatin1String("accepted");
    }
    compareArrived(replied, received);
    QCOMPARE(dropped > 0, badCrcEvery > 0);
}

void TestLineTraceOnPty::silentLineSaysWhatWasTriedAndWhenItGaveUp()
{
    WindowOnPty t;
    SimFaults silent;
    silent.silent = true;
    QVERIFY(t.open(silent));
    const QString gaveUp = QStringLiteral("配置参数加载失败，请检查设备后重试");
    QTRY_VERIFY_WITH_TIMEOUT(t.messages.contains(gaveUp), 4 * kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!t.w.MSComm1->portOpen(), kWait);

    const QStringList &trace = t.windowTrace;
    QVERIFY(trace.size() >= 3);
    const QString open = QStringLiteral(" ms  open %1 at 115200,n,8,1").arg(t.sim.slavePath());
    QVERIFY2(trace.first().endsWith(open), qPrintable(trace.first()));
    const QString timeout = QStringLiteral(" ms  timeout: no configuration reply in 5000 ms");
    QVERIFY2(trace.last().endsWith(timeout), qPrintable(trace.last()));
    // In between only the configuration request, once a tick, unanswered.
    const QList<TraceLine> between = linesOf(trace.mid(1, trace.size() - 2), "tx");
    QCOMPARE(between.size(), trace.size() - 2);
    for (const TraceLine &l : between)
        QCOMPARE(l.bytes.toHex(' '), QByteArray("00 03 00 00 00 15 85 d4"));
    // Given up no sooner than the timeout after the open.
    QVERIFY(*noteTime(trace.last()) - *noteTime(trace.first()) >= 5000);
}

QTEST_MAIN(TestLineTraceOnPty)
#include "tst_linetrace.moc"
