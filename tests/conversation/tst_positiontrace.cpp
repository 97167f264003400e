/*
 * Feeds timestamped encoder counts into a PositionTrace and checks what comes back: the readouts
 * (current count, rate, direction, turns, extremes), the curve cut into drawable pieces, and the
 * value under a cursor. Times are plain millisecond numbers passed in by the tests, so nothing
 * waits on a clock and results are repeatable. Samples go in with rising times, and markStale or
 * markBreak has to be called between the samples it separates. The last test leaves the trace
 * aside and checks how a Configuration yields the wrap range and resolution.
 */
#include "position_trace.h"

#include <QTest>

#include <cmath>

namespace {
// The modulus at which counts wrap by default, not the highest count: the largest one used here is
// kTop - 1.
constexpr qint64 kTop = PositionTrace::kCountRange;

// A poll every 200 ms from `startMs`, moving `perPoll` counts a poll from
// `start`, wrapped into `range`.
void ramp(PositionTrace &t, qint64 startMs, qint64 start, qint64 perPoll, int polls,
          qint64 range = kTop)
{
    for (int i = 0; i < polls; ++i) {
        // Computed from the poll index, not from the previous wrapped count, so a ramp may pass
        // the edge without the caller adjusting anything.
        qint64 c = (start + perPoll * i) % range;
        // In C++ the remainder of a negative number is negative or zero. Start 950 at -200 a poll
        // gives -50 at i = 5, which becomes range - 50.
        if (c < 0)
            c += range;
        t.add(startMs + 200 * i, c);
    }
}
} // namespace

// QTest runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row, so the two names must stay paired.
class TestPositionTrace : public QObject {
    Q_OBJECT
private slots:
    void ringKeepsTheNewestWithinItsCapacity();
    void readoutsOfARamp_data();
    void readoutsOfARamp();
    void wrapIsASmallStepAndDrawnAcrossTheEdge_data();
    void wrapIsASmallStepAndDrawnAcrossTheEdge();
    void staleStretchIsAGap();
    void quietLineIsAGap();
    void breakJoinsNothingAndDrawsNoWrap();
    void cursorReadsThePositionThen();
    void pieceStartsBeforeTheSpan();
    void minAndMaxOverTheSpanOnly();
    void rangeFollowsTheConfiguration_data();
    void rangeFollowsTheConfiguration();
};

void TestPositionTrace::ringKeepsTheNewestWithinItsCapacity()
{
    // A tiny capacity makes the ring overwrite itself thousands of times. Counts equal the loop
    // index, so the eight survivors of 100000 must be 99992 to 99999.
    PositionTrace t(8);
    for (int i = 0; i < 100000; ++i)
        t.add(200 * i, i);
    QCOMPARE(t.capacity(), std::size_t(8));
    QCOMPARE(t.size(), std::size_t(8));
    QCOMPARE(t.at(0).count, qint64(99992));
    QCOMPARE(t.latest()->count, qint64(99999));
    // The oldest position has gone: the curve starts with what is kept.
    const auto pieces = t.pieces(0, 200 * 100000);
    QCOMPARE(pieces.size(), std::size_t(1));
    QCOMPARE(pieces.front().size(), std::size_t(8));
    QCOMPARE(pieces.front().front().count, 99992.0);
}

void TestPositionTrace::readoutsOfARamp_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("perPoll");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<double>("perSecond");
    QTest::addColumn<int>("direction");

    // Directions travel through the table as int, a type QTest can store and print without the
    // enum being registered.
    const int rising = int(PositionTrace::Direction::Rising);
    const int falling = int(PositionTrace::Direction::Falling);
    const int still = int(PositionTrace::Direction::Still);
    // The qint64 casts matter: a value streamed into a row must have its column's exact type, and
    // a bare 200 would be an int.
    QTest::newRow("rising 1000/s") << qint64(5000) << qint64(200) << 4096 << 1000.0 << rising;
    QTest::newRow("falling 500/s") << qint64(90000) << qint64(-100) << 3600 << -500.0 << falling;
    QTest::newRow("still") << qint64(777) << qint64(0) << 0 << 0.0 << still;
    QTest::newRow("slow, 5/s") << qint64(10) << qint64(1) << 360 << 5.0 << rising;
}

void TestPositionTrace::readoutsOfARamp()
{
    QFETCH(qint64, start);
    QFETCH(qint64, perPoll);
    QFETCH(int, resolution);
    QFETCH(double, perSecond);
    QFETCH(int, direction);

    PositionTrace t;
    t.setResolution(resolution);
    // 51 polls make 50 intervals of 200 ms, so the last one lands exactly on 20000, the end of the
    // span read below.
    ramp(t, 10000, start, perPoll, 51); // 10 s
    // The first row ends at 5000 + 200 * 50 = 15000, and at 4096 counts a turn it should read
    // about 3.66 turns.
    const qint64 last = start + perPoll * 50;
    const PositionTrace::Readouts r = t.readouts(10000 - 1, 20000);
    QCOMPARE(r.count, std::optional<qint64>(last));
    QVERIFY(r.perSecond);
    QCOMPARE(*r.perSecond, perSecond);
    QCOMPARE(int(r.direction), direction);
    QCOMPARE(r.min, std::optional<qint64>(std::min(start, last)));
    QCOMPARE(r.max, std::optional<qint64>(std::max(start, last)));
    // Without a resolution a count can't be expressed in turns, so the readout must be empty and
    // not zero or a division by zero.
    if (resolution > 0) {
        QVERIFY(r.turns);
        QCOMPARE(*r.turns, double(last) / resolution);
    } else {
        QVERIFY(!r.turns);
    }
}

void TestPositionTrace::wrapIsASmallStepAndDrawnAcrossTheEdge_data()
{
    QTest::addColumn<qint64>("range");
    QTest::addColumn<qint64>("perPoll");

    QTest::newRow("count, rising") << kTop << qint64(200);
    QTest::newRow("count, falling") << kTop << qint64(-200);
    QTest::newRow("one turn of 4096, rising") << qint64(4096) << qint64(300);
    QTest::newRow("one turn of 4096, falling") << qint64(4096) << qint64(-300);
}

void TestPositionTrace::wrapIsASmallStepAndDrawnAcrossTheEdge()
{
    QFETCH(qint64, range);
    QFETCH(qint64, perPoll);

    PositionTrace t;
    t.setRange(range);
    // Five polls up to the edge, five past it.
    const qint64 start = perPoll > 0 ? range - 5 * perPoll + 50 : 5 * -perPoll - 50;
    ramp(t, 0, start, perPoll, 10, range);

    const PositionTrace::Readouts r = t.readouts(-1, 2000);
    QVERIFY(r.perSecond);
    // Five polls a second, so the rate is five steps. Taking the wrap as a raw difference would
    // instead add a jump of nearly the whole range with the opposite sign.
    QCOMPARE(*r.perSecond, double(perPoll * 5));

    const auto pieces = t.pieces(-1, 2000);
    QCOMPARE(pieces.size(), std::size_t(2));
    const double top = double(range), bottom = 0.0;
    const double leaves = perPoll > 0 ? top : bottom;
    const double enters = perPoll > 0 ? bottom : top;
    QCOMPARE(pieces[0].back().count, leaves);
    QCOMPARE(pieces[1].front().count, enters);
    // Both ends of the wrap at the same moment, between the polls around it.
    QCOMPARE(pieces[0].back().ms, pieces[1].front().ms);
    // The fifth poll is at 800 ms and the sixth at 1000 ms, so the crossing has to fall strictly
    // between them.
    QVERIFY(pieces[0].back().ms > 800 && pieces[0].back().ms < 1000);
    // Ten polls plus the two added edge points, one closing the first piece and one opening the
    // second.
    QCOMPARE(pieces[0].size() + pieces[1].size(), std::size_t(12));
    // No step anywhere crosses more than a poll's worth of the plot.
    for (const auto &piece : pieces)
        for (std::size_t i = 1; i < piece.size(); ++i)
            QVERIFY2(std::abs(piece[i].count - piece[i - 1].count) <= std::abs(double(perPoll)),
                     qPrintable(QStringLiteral("%1 -> %2").arg(piece[i - 1].count)
                                    .arg(piece[i].count)));
}

void TestPositionTrace::staleStretchIsAGap()
{
    PositionTrace t;
    ramp(t, 0, 100, 10, 5); // 0..800 ms
    t.markStale(1800);
    QVERIFY(t.stale());
    // Stale: no current count, no rate.
    PositionTrace::Readouts r = t.readouts(-1, 2000);
    QVERIFY(!r.count);
    QVERIFY(!r.perSecond);
    QCOMPARE(int(r.direction), int(PositionTrace::Direction::Unknown));
    // Going stale empties the current values but not the history: the extremes still cover the
    // samples in the span.
    QCOMPARE(r.max, std::optional<qint64>(140));

    ramp(t, 3000, 150, 10, 5); // 3000..3800 ms
    QVERIFY(!t.stale());
    const auto pieces = t.pieces(-1, 4000);
    QCOMPARE(pieces.size(), std::size_t(2));
    QCOMPARE(pieces[0].size(), std::size_t(5));
    QCOMPARE(pieces[1].front().ms, qint64(3000));
    QVERIFY(!t.valueAt(2500));
    QVERIFY(!t.valueAt(1800));
    // Before the stale mark the last count, taken at 800 ms, still holds; from 1800 on there is
    // nothing to read.
    QCOMPARE(t.valueAt(1700)->count, qint64(140));
    // The rate after the gap is of the new positions alone.
    r = t.readouts(-1, 3800);
    // 10 counts per 200 ms is 50/s. Measuring across the gap, from 140 at 800 ms to 190 at 3800
    // ms, would give about 17/s.
    QCOMPARE(*r.perSecond, 50.0);
}

void TestPositionTrace::quietLineIsAGap()
{
    constexpr qint64 kBreak = PositionTrace::kDefaultBreakMs;
    PositionTrace t;
    t.add(0, 10);
    t.add(200, 20);
    // One millisecond more than the allowed silence, the shortest interval that must split the
    // curve without any explicit mark.
    t.add(200 + kBreak + 1, 30);
    t.add(200 + kBreak + 201, 40);
    const auto pieces = t.pieces(-1, 10000);
    QCOMPARE(pieces.size(), std::size_t(2));
    QCOMPARE(pieces[1].front().count, 30.0);
    // Within the allowance after an answer the cursor still reads it.
    QCOMPARE(t.valueAt(200 + kBreak)->count, qint64(20));
    // Long after the last answer the count is no longer current.
    const qint64 last = 200 + kBreak + 201;
    // The limit is inclusive: exactly kBreak after the last answer the count is current, one
    // millisecond later it is gone.
    QCOMPARE(t.readouts(-1, last + kBreak).count, std::optional<qint64>(40));
    QVERIFY(!t.readouts(-1, last + kBreak + 1).count);
    QVERIFY(!t.valueAt(last + kBreak + 1));
}

void TestPositionTrace::breakJoinsNothingAndDrawsNoWrap()
{
    PositionTrace t;
    t.add(0, 10);
    t.add(200, 20);
    // A preset moves the count far, the short way across the count's edge.
    t.markBreak();
    // From 20 to kTop - 5 is just 25 counts backwards over the edge. Without the mark it would
    // pass for a small falling step and be drawn as a wrap.
    t.add(400, kTop - 5);
    t.add(600, kTop - 1);
    const auto pieces = t.pieces(-1, 1000);
    QCOMPARE(pieces.size(), std::size_t(2));
    QCOMPARE(pieces[0].back().count, 20.0);
    QCOMPARE(pieces[1].front().count, double(kTop - 5));
    // 4 counts in 200 ms, taken from the two positions after the break.
    QCOMPARE(*t.readouts(-1, 600).perSecond, 20.0);
}

void TestPositionTrace::cursorReadsThePositionThen()
{
    PositionTrace t;
    ramp(t, 1000, 0, 7, 10);
    QVERIFY(!t.valueAt(999));
    QCOMPARE(t.valueAt(1000)->count, qint64(0));
    // The cursor holds the last sample at or before its time and doesn't interpolate: 1399 still
    // reads the poll of 1200.
    QCOMPARE(t.valueAt(1399)->count, qint64(7));
    QCOMPARE(t.valueAt(1400)->count, qint64(14));
    QCOMPARE(t.valueAt(2800)->count, qint64(63));
}

void TestPositionTrace::pieceStartsBeforeTheSpan()
{
    PositionTrace t;
    ramp(t, 0, 0, 10, 10); // 0..1800 ms
    const auto pieces = t.pieces(1000, 1800);
    QCOMPARE(pieces.size(), std::size_t(1));
    QCOMPARE(pieces[0].front().ms, qint64(1000));
    QCOMPARE(pieces[0].size(), std::size_t(5));
    const auto later = t.pieces(1100, 1800);
    QCOMPARE(later[0].front().ms, qint64(1000)); // joined to the one before the span
    const auto middle = t.pieces(1100, 1500);
    QCOMPARE(middle[0].front().ms, qint64(1000));
    QCOMPARE(middle[0].back().ms, qint64(1600)); // and to the one after it
    // The polls at 1200 and 1400 lie inside the span; 1000 and 1600 are the neighbours that carry
    // the line to both borders of the plot.
    QCOMPARE(middle[0].size(), std::size_t(4));
    // Unlike pieces(), samples() adds no neighbours and begins with the first poll inside the
    // span.
    QCOMPARE(t.samples(1100, 1800).front().ms, qint64(1200));
}

void TestPositionTrace::minAndMaxOverTheSpanOnly()
{
    PositionTrace t;
    // A far larger count just before the span, which would show up as the maximum if the neighbour
    // used for drawing were counted too.
    t.add(0, 1000000);
    ramp(t, 200, 500, 1, 20);
    const PositionTrace::Readouts r = t.readouts(100, 5000);
    QCOMPARE(r.min, std::optional<qint64>(500));
    QCOMPARE(r.max, std::optional<qint64>(519));
}

void TestPositionTrace::rangeFollowsTheConfiguration_data()
{
    QTest::addColumn<int>("turnMode");
    QTest::addColumn<int>("workMode");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("cycle");
    QTest::addColumn<qint64>("range");

    // A cycle value is set here but workMode is 0, so it must be ignored.
    QTest::newRow("multi-turn, reciprocating") << 1 << 0 << 3600 << 4096 << kTop;
    QTest::newRow("multi-turn, cycling") << 1 << 1 << 3600 << 10000 << qint64(10000);
    QTest::newRow("single turn") << 0 << 0 << 3600 << 4096 << qint64(3600);
    // The cycle wins over the resolution when both could set the range.
    QTest::newRow("single turn, cycling") << 0 << 1 << 3600 << 500 << qint64(500);
    QTest::newRow("single turn, no resolution") << 0 << 2 << 0 << 0 << kTop;
    // A cycle of zero can't serve as a modulus, so the range falls back to the full count.
    QTest::newRow("cycling, no cycle value") << 1 << 1 << 3600 << 0 << kTop;
}

void TestPositionTrace::rangeFollowsTheConfiguration()
{
    QFETCH(int, turnMode);
    QFETCH(int, workMode);
    QFETCH(int, resolution);
    QFETCH(int, cycle);
    QFETCH(qint64, range);

    Configuration c;
    c.turnMode = turnMode;
    c.workMode = workMode;
    c.resolution = resolution;
    c.cycle = cycle;
    QCOMPARE(positionRange(c), range);
    QCOMPARE(positionResolution(c), resolution);
    QCOMPARE(positionResolution(Configuration()), 0);
}

QTEST_GUILESS_MAIN(TestPositionTrace)
#include "tst_positiontrace.moc"
