// End to end: the window's line trace and the virtual encoder's, written in
// one format, tell the same story of the line.

#include "reference_crc.h"
#include "window_on_pty.h"

namespace {
constexpr int kWait = 10000;

bool crcValid(const QByteArray &frame)
{
    const uint16_t crc = referenceCrc16(frame, frame.size() - 2);
    return frame.size() >= 5 && uint8_t(frame[frame.size() - 2]) == (crc & 0xFF) &&
           uint8_t(frame[frame.size() - 1]) == (crc >> 8);
}

// The lines of one direction, parsed; every line must parse.
QList<TraceLine> linesOf(const QStringList &trace, const char *direction)
{
    QList<TraceLine> out;
    for (const QString &line : trace) {
        const TraceLine l = parseTraceLine(line);
        if (l.bytes.isEmpty())
            qWarning("not a trace line: %s", qPrintable(line));
        else if (l.direction == QLatin1String(direction))
            out << l;
    }
    return out;
}

// The frames of one side that the other side has seen: all of them but the
// last one, which may still be on its way.
void compareInFlight(const QList<QByteArray> &from, const QList<QByteArray> &to)
{
    QVERIFY2(from.size() - to.size() == 0 || from.size() - to.size() == 1,
             qPrintable(QStringLiteral("%1 written, %2 seen").arg(from.size()).arg(to.size())));
    for (qsizetype i = 0; i < to.size(); ++i)
        QCOMPARE(to[i].toHex(' '), from[i].toHex(' '));
}
} // namespace

class TestLineTraceOnPty : public QObject {
    Q_OBJECT
private slots:
    void bothSidesTraceTheSameFrames_data();
    void bothSidesTraceTheSameFrames();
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
    QVERIFY(t.open(SimFaults()));
    QTRY_VERIFY_WITH_TIMEOUT(t.connected(), kWait);
    SimFaults f; // from now on, so that the connect sequence is whole
    f.badCrcEvery = badCrcEvery;
    t.sim.setFaults(f);
    const int polls = t.count(QStringLiteral("position"));
    QTRY_VERIFY_WITH_TIMEOUT(t.count(QStringLiteral("position")) >= polls + 6, kWait);

    // What the window sent is what the encoder heard (and answered).
    const QList<TraceLine> sent = linesOf(t.windowTrace, "tx");
    const QList<TraceLine> heard = linesOf(t.traceLines, "rx");
    QList<QByteArray> sentBytes;
    QList<QByteArray> heardBytes;
    for (const TraceLine &l : sent) {
        QVERIFY(l.note.isEmpty());
        sentBytes << l.bytes;
    }
    for (const TraceLine &l : heard) {
        QVERIFY2(l.note.isEmpty(), qPrintable(l.note));
        heardBytes << l.bytes;
    }
    QVERIFY(sentBytes.size() >= 8);
    compareInFlight(sentBytes, heardBytes);

    // What the encoder replied is what the window received, each run taken
    // exactly when its CRC holds.
    QList<QByteArray> replied;
    for (const TraceLine &l : linesOf(t.traceLines, "tx"))
        replied << l.bytes;
    QList<QByteArray> received;
    int dropped = 0;
    for (const TraceLine &l : linesOf(t.windowTrace, "rx")) {
        received << l.bytes;
        const QString verdict =
            crcValid(l.bytes) ? QStringLiteral("accepted") : QStringLiteral("dropped: bad CRC");
        QCOMPARE(l.note, verdict);
        dropped += l.note != QLatin1String("accepted");
    }
    compareInFlight(replied, received);
    QCOMPARE(dropped > 0, badCrcEvery > 0);
}

QTEST_MAIN(TestLineTraceOnPty)
#include "tst_linetrace.moc"
