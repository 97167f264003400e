/*
 * Feeds the position view with made-up counts on a clock the test sets, then checks what it shows:
 * pixels of the grabbed plot, readout texts, redraw counts and exported files. A count goes in
 * through addPosition and is kept in the view's trace; a redraw, at once or on redrawTick, brings
 * it to the plot and labels, so many tests tick before they look. The later tests reach the view
 * through the form, fed by replies on an in-memory port, and through the window's menus, with the
 * language changed while it is open.
 */
#include "commissioning_tools.h"
#include "form1_rig.h"
#include "language_menu.h"
#include "mainwindow.h"
#include "position_view.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {
// A fixed time makes pixel columns, readouts and exported times the same in each run. It counts
// milliseconds since the epoch, as the export test confirms by parsing the last row's time back.
constexpr qint64 kNow = 1'800'000'000'000; // the view's clock in these tests

// The view on a clock the test moves, shown so that it lays out and paints.
struct View {
    // Declared before the view, whose clock reads it: it exists before the first reading and
    // outlives the view.
    qint64 now = kNow;
    PositionView v;
    QStringList messages;
    View()
    {
        // The clock is set before show, since showing already draws and has to do so on the test's
        // time.
        v.setClock([this] { return now; });
        // Failures are collected as texts instead of opening a box that would wait for a click.
        v.setMessageBox([this](const QString &text) { messages << text; });
        v.show();
    }
    // A position every 200 ms for `seconds` up to now, starting at `start` and
    // moving `perPoll` a poll, wrapped into `range`.
    void ramp(int seconds, qint64 start, qint64 perPoll, qint64 range = PositionTrace::kCountRange)
    {
        const qint64 end = now;
        // Five polls a second plus the one at the start: 60 s give 301 positions, the first at end
        // - 60000 ms with the start count, the last exactly at the end. With seconds 0 it adds a
        // single position, now.
        const int polls = seconds * 5;
        for (int i = 0; i <= polls; ++i) {
            now = end - qint64(polls - i) * 200;
            // The remainder of a negative number is negative in C++, so the range is added and the
            // remainder taken again: -2804 in 4096 becomes 1292.
            v.addPosition(((start + perPoll * i) % range + range) % range);
        }
        now = end;
    }
    QImage image()
    {
        // The last position may still be waiting for the redraw timer; the tick draws it before
        // the picture is taken.
        v.redrawTick();
        return v.plot()->grab().toImage();
    }
};

bool isCurve(QRgb pixel)
{
    // Each colour channel may be off by up to 39, so pixels slightly blended with the background
    // at the curve's edge still count.
    const QColor c(pixel), curve = PositionPlot::curveColor();
    return std::abs(c.red() - curve.red()) < 40 && std::abs(c.green() - curve.green()) < 40 &&
           std::abs(c.blue() - curve.blue()) < 40;
}

// The rows of one column of the plot that show the curve.
QList<int> curveRows(const QImage &image, const QRect &plot, int x)
{
    // Rows are gathered from top to bottom, so front() is the curve's highest point in the column
    // and back() its lowest. The plot's first and last rows are left out. The list is empty where
    // there is no curve, and callers must check that before using front() or back().
    QList<int> rows;
    for (int y = plot.top() + 1; y < plot.bottom(); ++y)
        if (isCurve(image.pixel(x, y)))
            rows << y;
    return rows;
}
} // namespace

class TestPositionView : public QObject {
    Q_OBJECT
private slots:
    void drawsAKnownRamp();
    void readoutsOfTheRamp_data();
    void readoutsOfTheRamp();
    void wrapIsDrawnAsAWrap();
    void staleStretchIsBlank();
    void redrawsOnlyOnItsTick();
    void movedPixelsMatchAFreshDrawing();
    void longSpanKeepsEachColumnsExtremes();
    void readoutRedrawsOnlyWhatChanged();
    void pauseHoldsTheSpan();
    void spanIsChosen();
    void cursorReadsTimeAndCount();
    void manualRangeScalesTheCurve();
    void exportsTheVisibleSpan();
    void failedExportSaysSo();
    void formFeedsTheViewWithoutARequestOfItsOwn();
    void toolsMenuOpensTheView();
    void followsALanguageChange();
};

void TestPositionView::drawsAKnownRamp()
{
    View t;
    t.ramp(60, 1000, 10); // 1000 to 4000 over the span
    const QImage image = t.image();
    const QRect plot = t.v.plot()->plotRect();
    int checked = 0;
    for (int second = 2; second <= 58; second += 4) {
        const qint64 ms = kNow - 60000 + second * 1000;
        // The ramp gains 10 counts each 200 ms, so 50 a second: 2 s into the span it stands at
        // 1100. The column is rounded to a whole pixel, which is why a few rows of difference are
        // allowed below.
        const QPointF at = t.v.plot()->toPixel(ms, 1000 + 50.0 * second);
        const QList<int> rows = curveRows(image, plot, int(std::lround(at.x())));
        QVERIFY2(!rows.isEmpty(), qPrintable(QStringLiteral("no curve at %1 s").arg(second)));
        for (int y : rows)
            QVERIFY2(std::abs(y - at.y()) <= 3,
                     qPrintable(QStringLiteral("%1 s: curve at row %2, expected %3")
                                    .arg(second).arg(y).arg(at.y())));
        ++checked;
    }
    // Seconds 2, 6, 10 up to 58 make 15 places; the count shows that the loop visited them all.
    QCOMPARE(checked, 15);
    // Autoscaled: the ramp fills most of the plot's height, with room above and below.
    const QPointF first = t.v.plot()->toPixel(kNow - 60000 + 200, 1010);
    const QPointF last = t.v.plot()->toPixel(kNow, 4000);
    // Pixel rows grow downwards, so the low start of the ramp has the larger y and lies in the
    // bottom quarter, its end in the top quarter.
    QVERIFY(first.y() < plot.bottom() && first.y() > plot.bottom() - plot.height() / 4);
    QVERIFY(last.y() > plot.top() && last.y() < plot.top() + plot.height() / 4);
}

void TestPositionView::readoutsOfTheRamp_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("perPoll");
    QTest::addColumn<int>("resolution");
    // Count, speed, direction, turns, minimum and maximum, in the order the test reads the labels.
    // For the rising row: 1000 + 300 * 10 = 4000, 10 counts in 0.2 s are 50.0 a second, 4000 /
    // 4096 is 0.977 turns, and the first position inside the span is 1010.
    QTest::addColumn<QStringList>("texts");

    // The span is the 60 s after its start: the position read at its very
    // start is no longer in it.
    QTest::newRow("rising")
        << qint64(1000) << qint64(10) << 4096
        << QStringList{QStringLiteral("当前计数 4000"), QStringLiteral("速度 50.0 计数/秒"),
                       QStringLiteral("方向 增加"), QStringLiteral("圈数 0.977"),
                       QStringLiteral("最小 1010"), QStringLiteral("最大 4000")};
    // 90000 - 300 * 100 = 60000, and the largest count inside the span is the second one read,
    // 89900. A resolution of 0 means that none is known, so the turns show a dash instead of a
    // division.
    QTest::newRow("falling, no resolution read")
        << qint64(90000) << qint64(-100) << 0
        << QStringList{QStringLiteral("当前计数 60000"), QStringLiteral("速度 -500.0 计数/秒"),
                       QStringLiteral("方向 减少"), QStringLiteral("圈数 —（每圈分辨率未读）"),
                       QStringLiteral("最小 60000"), QStringLiteral("最大 89900")};
    // Without movement the direction has a third word of its own, and minimum and maximum are the
    // same. 12345 counts at 1000 a turn are 12.345 turns.
    QTest::newRow("still")
        << qint64(12345) << qint64(0) << 1000
        << QStringList{QStringLiteral("当前计数 12345"), QStringLiteral("速度 0.0 计数/秒"),
                       QStringLiteral("方向 静止"), QStringLiteral("圈数 12.345"),
                       QStringLiteral("最小 12345"), QStringLiteral("最大 12345")};
}

void TestPositionView::readoutsOfTheRamp()
{
    QFETCH(qint64, start);
    QFETCH(qint64, perPoll);
    QFETCH(int, resolution);
    QFETCH(QStringList, texts);

    View t;
    Configuration c;
    c.turnMode = 1; // multi-turn: the count's own range
    c.workMode = 0;
    c.resolution = resolution;
    // Given before the positions, so that each of them is taken with this range and resolution in
    // force.
    t.v.configurationRead(c);
    t.ramp(60, start, perPoll);
    t.v.redrawTick();
    const QStringList shown = {t.v.countLabel->text(),     t.v.rateLabel->text(),
                               t.v.directionLabel->text(), t.v.turnsLabel->text(),
                               t.v.minLabel->text(),       t.v.maxLabel->text()};
    QCOMPARE(shown, texts);
}

void TestPositionView::wrapIsDrawnAsAWrap()
{
    View t;
    Configuration c;
    c.turnMode = 0; // one turn of 4096
    c.workMode = 0;
    c.resolution = 4096;
    t.v.configurationRead(c);
    t.v.setSpanSeconds(10);
    // With the whole turn as a fixed range, a count near 4095 lies at the top edge and one near 0
    // at the bottom, which the checks below build on.
    t.v.setManualRange(std::make_pair(qint64(0), qint64(4095)));
    // 1000 counts a second: across the edge 7.2 s and 3.1 s before now.
    t.ramp(10, -2804, 200, 4096);
    const QImage image = t.image();
    const QRect plot = t.v.plot()->plotRect();
    // A jump back across the plot would fill a column top to bottom; the
    // steepest column of the curve is a poll's worth of it.
    int steepest = 0;
    // One poll moves the curve by 200 of 4096 counts, about a twentieth of the height, so a column
    // steeper than a third can only come from a line drawn back across the plot. The outermost
    // columns are skipped.
    for (int x = plot.left() + 2; x < plot.right() - 1; ++x) {
        const QList<int> rows = curveRows(image, plot, x);
        if (!rows.isEmpty())
            steepest = std::max(steepest, rows.back() - rows.front());
    }
    QVERIFY2(steepest < plot.height() / 3, qPrintable(QString::number(steepest)));
    // The curve reaches the top edge before the wrap and leaves the bottom after it.
    const qint64 wrapMs = kNow - 3100;
    // The wrap falls midway between two polls: 3200 ms before now the count is 3996, 3000 ms
    // before now it is 100. These two columns are therefore the last before the wrap and the first
    // after it. Only x is used, so the count passed to toPixel does not matter.
    const int before = int(t.v.plot()->toPixel(wrapMs - 100, 0).x());
    const int after = int(t.v.plot()->toPixel(wrapMs + 100, 0).x());
    QVERIFY(!curveRows(image, plot, before).isEmpty());
    QVERIFY(curveRows(image, plot, before).front() < plot.top() + plot.height() / 8);
    QVERIFY(curveRows(image, plot, after).back() > plot.bottom() - plot.height() / 8);
    // Between the two polls around the wrap the curve keeps to the edges.
    for (int x = before; x <= after; ++x)
        for (int y : curveRows(image, plot, x))
            QVERIFY2(y < plot.top() + plot.height() / 4 || y > plot.bottom() - plot.height() / 4,
                     qPrintable(QStringLiteral("column %1, row %2").arg(x).arg(y)));
    t.v.redrawTick();
    // 200 counts in 0.2 s. The step from 3996 to 100 is counted as 200 forward, not as 3896 back.
    QCOMPARE(t.v.rateLabel->text(), QStringLiteral("速度 1000.0 计数/秒"));
    QCOMPARE(t.v.directionLabel->text(), QStringLiteral("方向 增加"));
}

void TestPositionView::staleStretchIsBlank()
{
    View t;
    t.v.setSpanSeconds(10);
    const qint64 end = t.now;
    // The clock is set back so that the ramp ends 6 s before the real end: counts 100 to 200, from
    // 10 s to 6 s before it.
    t.now = end - 6000;
    t.ramp(4, 100, 5); // 10 to 6 s before the end
    // Marked stale after the last good position and before the next one; this order puts the gap
    // between them.
    t.v.positionStale(true);
    t.now = end - 3000;
    // A ramp of 0 s adds just one position, 500, which ends the stale stretch 3 s before the end.
    // The next ramp starts at that same time and count.
    t.ramp(0, 500, 0);
    t.now = end;
    t.ramp(3, 500, 5); // 3 s before the end on
    const QImage image = t.image();
    const QRect plot = t.v.plot()->plotRect();
    // Stays 200 ms or more clear of both ends of the gap, so that the width of the curve's end is
    // not taken for a curve inside it.
    for (qint64 ms = end - 5800; ms < end - 3200; ms += 200) {
        const int x = int(std::lround(t.v.plot()->toPixel(ms, 0).x()));
        QVERIFY2(curveRows(image, plot, x).isEmpty(),
                 qPrintable(QStringLiteral("curve in the gap, %1 ms before now").arg(end - ms)));
    }
    // There is a curve on either side: the blank columns are a gap and not an empty plot.
    QVERIFY(!curveRows(image, plot, int(t.v.plot()->toPixel(end - 7000, 0).x())).isEmpty());
    QVERIFY(!curveRows(image, plot, int(t.v.plot()->toPixel(end - 1000, 0).x())).isEmpty());

    // While stale the current count is not shown.
    t.v.positionStale(true);
    t.v.redrawTick();
    QCOMPARE(t.v.countLabel->text(), QStringLiteral("当前计数 —"));
    QCOMPARE(t.v.rateLabel->text(), QStringLiteral("速度 — 计数/秒"));
}

void TestPositionView::redrawsOnlyOnItsTick()
{
    // No event is handled here: no real timer can fire.
    View t;
    // Showing the view has already drawn it, so the later counts are taken relative to this one.
    const int shown = t.v.redraws();
    QVERIFY(shown > 0);
    // A position 100 ms or more after the last redraw is shown at once.
    t.now += 1000;
    t.v.addPosition(100);
    QCOMPARE(t.v.redraws(), shown + 1);
    QCOMPARE(t.v.countLabel->text(), QStringLiteral("当前计数 100"));
    // Nothing is left to draw, so the redraw timer rests; the idle timer runs as long as the view
    // is shown.
    QVERIFY(!t.v.redrawTimer->isActive());
    QVERIFY(t.v.idleTimer->isActive());
    // One sooner waits for the rest of the 100 ms, and so does the next.
    t.now += 40;
    t.v.addPosition(101);
    QCOMPARE(t.v.redraws(), shown + 1);
    QCOMPARE(t.v.countLabel->text(), QStringLiteral("当前计数 100"));
    QVERIFY(t.v.redrawTimer->isActive());
    // 40 ms of the 100 have passed since the last redraw, so the timer is set to the remaining 60.
    QCOMPARE(t.v.redrawTimer->interval(), 60);
    t.now += 20;
    t.v.addPosition(102);
    // The second early position, 60 ms after the last redraw, does not draw either; it joins the
    // wait already running.
    QCOMPARE(t.v.redraws(), shown + 1);
    t.now += 40;
    // 40 + 20 + 40 ms make the full 100. The test calls the tick in the timer's place, and one
    // redraw covers both waiting positions, of which the label shows the later.
    t.v.redrawTick();
    QCOMPARE(t.v.redraws(), shown + 2);
    QCOMPARE(t.v.countLabel->text(), QStringLiteral("当前计数 102"));

    // A second of positions every 10 ms, the timer fired when it is due: ten redraws.
    const int before = t.v.redraws();
    // When the timer would fire, on the test's clock; -1 until the first wait starts.
    qint64 due = -1;
    for (int i = 0; i < 100; ++i) {
        t.now += 10;
        // The test plays the timer: once the due time is reached, the tick comes before the next
        // position is added.
        if (t.v.redrawTimer->isActive() && t.now >= due)
            t.v.redrawTick();
        t.v.addPosition(200 + i);
        // A wait that has just begun is recognised by a due time already past. The position at 10
        // ms finds 90 ms left, so due becomes 100; the tick there starts the next round, and so on
        // up to 1000.
        if (t.v.redrawTimer->isActive() && due <= t.now)
            due = t.now + t.v.redrawTimer->interval();
    }
    QVERIFY2(t.v.redraws() - before <= 10, qPrintable(QString::number(t.v.redraws() - before)));
    QVERIFY2(t.v.redraws() - before >= 9, qPrintable(QString::number(t.v.redraws() - before)));

    // Hidden, nothing is redrawn and no timer runs.
    t.v.hide();
    QVERIFY(!t.v.redrawTimer->isActive());
    QVERIFY(!t.v.idleTimer->isActive());
    const int hidden = t.v.redraws();
    t.now += 1000;
    t.v.addPosition(5);
    // The position is still recorded while the view is hidden: showing it again brings the 5
    // without a new one.
    QCOMPARE(t.v.redraws(), hidden);
    t.v.show();
    QCOMPARE(t.v.countLabel->text(), QStringLiteral("当前计数 5"));
}

// Compares what the screen holds after many small updates with the same plot painted in one go, so
// pixels carried over from earlier paints must end up where a full drawing puts them.
void TestPositionView::movedPixelsMatchAFreshDrawing()
{
    View t;
    t.v.setSpanSeconds(10);
    t.ramp(5, 1000, 10);
    // A fixed range keeps the vertical scale still while positions arrive. Those added below run
    // from 1050 to 1090, well inside it.
    t.v.setManualRange(std::make_pair(qint64(900), qint64(1200)));
    QCoreApplication::processEvents();
    // Five more seconds, a position every 200 ms, each drawn as it comes.
    for (int i = 1; i <= 25; ++i) {
        t.now += 200;
        t.v.addPosition(1250 + 10 * (i % 5) - 200);
        // Lets each position be painted by itself; without it Qt would merge the pending updates
        // into one paint.
        QCoreApplication::processEvents();
    }
    // One pixel less on each side leaves the plot's outline out of the comparison.
    const QRect plot = t.v.plot()->plotRect().adjusted(1, 1, -1, -1);
    const auto onScreen = [&] {
        const QPoint at = t.v.plot()->mapTo(&t.v, plot.topLeft());
        // grabWindow reads the pixels on the screen, while grab() below makes the widget paint
        // itself anew. Reading both with grab() would compare a fresh drawing with another.
        return t.v.screen()->grabWindow(t.v.winId(), at.x(), at.y(), plot.width(), plot.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const QImage moved = onScreen();
    QVERIFY(!moved.isNull());
    const QImage fresh = t.v.plot()->grab(plot).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(moved.size(), fresh.size());
    int curve = 0, differ = 0;
    for (int y = 0; y < fresh.height(); ++y)
        for (int x = 0; x < fresh.width(); ++x) {
            curve += isCurve(fresh.pixel(x, y));
            differ += isCurve(fresh.pixel(x, y)) != isCurve(moved.pixel(x, y));
        }
    QVERIFY(curve > 200);
    // One pixel in fifty may differ: for 500 curve pixels that is 10. The check above makes sure
    // that there is enough curve for this share to mean something.
    QVERIFY2(differ <= curve / 50, qPrintable(QStringLiteral("%1 of %2").arg(differ).arg(curve)));
    // At least one paint for each of the 25 positions, besides those from before; fewer would mean
    // that updates were merged and the moving was hardly tried.
    QVERIFY(t.v.plot()->paints() > 25);
}

void TestPositionView::longSpanKeepsEachColumnsExtremes()
{
    // Ten minutes of polls, several to a pixel column, jumping between two
    // counts: each column of the curve reaches both.
    View t;
    t.v.setSpanSeconds(600);
    const qint64 end = t.now;
    for (int i = 0; i <= 3000; ++i) {
        t.now = end - qint64(3000 - i) * 200;
        // The pattern is 1000, 2000, 2000 and repeats each 600 ms. A curve thinned by keeping one
        // poll in three would be a flat line here, so the test fails unless a column keeps its
        // lowest and highest counts.
        t.v.addPosition(i % 3 == 0 ? 1000 : 2000);
    }
    t.now = end;
    t.v.setManualRange(std::make_pair(qint64(0), qint64(3000)));
    const QImage image = t.image();
    const QRect plot = t.v.plot()->plotRect();
    // The higher count has the smaller y, so it is compared with the first row of a column and the
    // lower count with the last.
    const double high = t.v.plot()->toPixel(end, 2000).y();
    const double low = t.v.plot()->toPixel(end, 1000).y();
    int checked = 0;
    for (int x = plot.left() + 4; x < plot.right() - 16; x += 7) {
        const QList<int> rows = curveRows(image, plot, x);
        QVERIFY2(!rows.isEmpty(), qPrintable(QStringLiteral("no curve in column %1").arg(x)));
        QVERIFY2(std::abs(rows.front() - high) <= 2 && std::abs(rows.back() - low) <= 2,
                 qPrintable(QStringLiteral("column %1: rows %2 to %3, expected %4 to %5")
                                .arg(x).arg(rows.front()).arg(rows.back()).arg(high).arg(low)));
        ++checked;
    }
    // Columns are tried in steps of 7; this many shows that the loop went across the plot and not
    // over a few columns.
    QVERIFY(checked > 50);
}

void TestPositionView::readoutRedrawsOnlyWhatChanged()
{
    View t;
    t.ramp(5, 4000, 0);
    t.v.redrawTick();
    // Flushes the paints still pending from the ramp, so that the filter installed below sees only
    // those caused by the new count.
    QCoreApplication::processEvents();
    // Where the count's label is painted next.
    struct Painted : QObject {
        QRegion region;
        // Joins the regions of all paint events and returns false, so the label goes on to paint
        // as usual.
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                region |= static_cast<QPaintEvent *>(e)->region();
            return false;
        }
    } painted;
    t.v.countLabel->installEventFilter(&painted);
    // 200 ms is more than the 100 between redraws, so the new position is shown without a tick.
    // From 4000 to 4020 only the last two digits can differ.
    t.now += 200;
    t.v.addPosition(4020);
    QCoreApplication::processEvents();
    QCOMPARE(t.v.countLabel->text(), QStringLiteral("当前计数 4020"));
    QVERIFY(!painted.region.isEmpty());
    // The words and the digits that stayed ("当前计数 40") are not drawn again.
    const int unchanged =
        t.v.countLabel->fontMetrics().horizontalAdvance(QStringLiteral("当前计数 40"));
    QVERIFY2(painted.region.boundingRect().left() >= unchanged - 2,
             qPrintable(QStringLiteral("painted from %1, the unchanged text ends at %2")
                            .arg(painted.region.boundingRect().left())
                            .arg(unchanged)));
    // What is drawn is the whole text: the label looks as a label with it does.
    QLabel plain(t.v.countLabel->text());
    plain.setFont(t.v.countLabel->font());
    plain.setFixedSize(t.v.countLabel->size());
    const QImage mine = t.v.countLabel->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage theirs = plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(mine.size(), theirs.size());
    // Counts the dark pixels, those with a grey value below 128. The two labels need not match
    // pixel for pixel, only in the amount of ink to within a tenth.
    const auto inked = [](const QImage &image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qGray(image.pixel(x, y)) < 128;
        return n;
    };
    // Two blank pictures would agree as well, so some text has to be there.
    QVERIFY(inked(mine) > 20);
    QVERIFY2(std::abs(inked(mine) - inked(theirs)) <= inked(theirs) / 10,
             qPrintable(QStringLiteral("%1 dark pixels, a label %2").arg(inked(mine)).arg(inked(theirs))));
}

void TestPositionView::pauseHoldsTheSpan()
{
    View t;
    t.ramp(10, 0, 1);
    t.v.pauseButton->click();
    QVERIFY(t.v.paused());
    QCOMPARE(t.v.pauseButton->text(), QStringLiteral("继续"));
    const qint64 pausedAt = t.now;
    t.now += 5000;
    // Runs from the moment of the pause to 5 s after it, with counts 5000 to 5025. The view must
    // take them in without showing them.
    t.ramp(5, 5000, 1);
    t.v.redrawTick();
    QCOMPARE(t.v.spanEnd(), pausedAt);
    // Still the last count before the pause: 10 s of 5 polls, one count each, make 50.
    QCOMPARE(t.v.countLabel->text(), QStringLiteral("当前计数 50"));
    // What came meanwhile is kept: it shows on going on.
    t.v.pauseButton->click();
    QVERIFY(!t.v.paused());
    QCOMPARE(t.v.pauseButton->text(), QStringLiteral("暂停"));
    // Read without a tick in between: going on redraws by itself and shows the last count that
    // came during the pause.
    QCOMPARE(t.v.countLabel->text(), QStringLiteral("当前计数 5025"));
}

void TestPositionView::spanIsChosen()
{
    View t;
    QCOMPARE(t.v.spanSeconds(), 60);
    QCOMPARE(t.v.spanBox->currentText(), QStringLiteral("1 分钟"));
    QStringList entries;
    for (int i = 0; i < t.v.spanBox->count(); ++i)
        entries << t.v.spanBox->itemText(i);
    QCOMPARE(entries, (QStringList{QStringLiteral("10 秒"), QStringLiteral("30 秒"),
                                   QStringLiteral("1 分钟"), QStringLiteral("2 分钟"),
                                   QStringLiteral("5 分钟"), QStringLiteral("10 分钟")}));
    t.ramp(600, 0, 1); // 3000 polls over 10 minutes
    t.v.spanBox->setCurrentIndex(0);
    // Qt emits activated only when a person picks an entry, not on setCurrentIndex, so the test
    // sends the signal itself.
    emit t.v.spanBox->activated(0);
    QCOMPARE(t.v.spanSeconds(), 10);
    // Of the counts 0 to 3000 the last 10 s hold 50. 2950 lies exactly on the start of the span
    // and is out, so the smallest is 2951; over 10 minutes the 0 drops out in the same way and
    // leaves 1.
    QCOMPARE(t.v.minLabel->text(), QStringLiteral("最小 2951"));
    t.v.spanBox->setCurrentIndex(5);
    emit t.v.spanBox->activated(5);
    QCOMPARE(t.v.spanSeconds(), 600);
    QCOMPARE(t.v.minLabel->text(), QStringLiteral("最小 1"));
    QCOMPARE(t.v.maxLabel->text(), QStringLiteral("最大 3000"));
}

void TestPositionView::cursorReadsTimeAndCount()
{
    View t;
    t.ramp(60, 0, 3);
    t.v.redrawTick();
    // 50 ms past a poll and then rounded up to a whole column, so that the time read back does not
    // fall just before that poll.
    const QPointF at = t.v.plot()->toPixel(kNow - 20000 + 50, 0);
    // Sent to the plot itself: a moved system cursor reaches a window only
    // where the platform delivers it (not under every Windows).
    const QPointF point(std::ceil(at.x()), t.v.plot()->plotRect().center().y());
    QMouseEvent move(QEvent::MouseMove, point, t.v.plot()->mapToGlobal(point), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(t.v.plot(), &move);
    // The cursor is empty until the mouse has been over the plot, so this must hold before it is
    // dereferenced.
    QVERIFY(t.v.plot()->cursor());
    const qint64 ms = *t.v.plot()->cursor();
    QVERIFY(std::abs(ms - (kNow - 20000)) < 200);
    const qint64 count = t.v.trace().valueAt(ms)->count;
    // Between two polls the earlier count holds: the whole polls since the start, times 3. At
    // 19950 ms before now that is 40050 / 200 = 200 polls, so 600.
    QCOMPARE(count, 3 * ((ms - (kNow - 60000)) / 200));
    QCOMPARE(t.v.cursorLabel->text(),
             QStringLiteral("光标 %1 秒  计数 %2").arg(double(ms - kNow) / 1000, 0, 'f', 1).arg(count));
    // Off the curve's data: said so.
    t.v.plot()->setCursorAt(kNow - 60000 - 100);
    // The cursor stands 100 ms before the first position, where the trace has no count to give.
    QVERIFY(t.v.cursorLabel->text().endsWith(QStringLiteral("无数据")));
}

void TestPositionView::manualRangeScalesTheCurve()
{
    View t;
    t.ramp(60, 1000, 10);
    t.v.setManualRange(std::make_pair(qint64(0), qint64(8000)));
    // Setting a range also unticks the automatic box and opens the limits for typing; ticking it
    // again below locks them.
    QVERIFY(!t.v.autoBox->isChecked());
    QVERIFY(t.v.lowBox->isEnabled());
    const QImage image = t.image();
    const QRect plot = t.v.plot()->plotRect();
    // At the end the ramp stands at 4000: half way up.
    const int x = int(t.v.plot()->toPixel(kNow - 1000, 0).x());
    const QList<int> rows = curveRows(image, plot, x);
    QVERIFY(!rows.isEmpty());
    // One second before the end the ramp is at 4000 - 50 = 3950, which is 0.494 of the 8000 and so
    // just under half way up from the bottom.
    const double middle = plot.bottom() - (3950.0 / 8000) * plot.height();
    QVERIFY2(std::abs(rows.front() - middle) <= 3, qPrintable(QString::number(rows.front())));
    t.v.autoBox->setChecked(true);
    QVERIFY(!t.v.lowBox->isEnabled());
    // Back on automatic the range follows the data again, and the ramp's end returns to the top
    // quarter.
    const double top = t.v.plot()->toPixel(kNow, 4000).y();
    QVERIFY(top > plot.top() && top < plot.top() + plot.height() / 4);
}

void TestPositionView::exportsTheVisibleSpan()
{
    View t;
    t.v.setSpanSeconds(10);
    t.ramp(20, 0, 2);
    QTemporaryDir dir;
    QString asked;
    // Stands in for the file dialog: keeps the caption for the checks and picks the file name by
    // it, so each button must ask with its own caption.
    t.v.setFileChooser([&](const QString &caption, const QString &) {
        asked = caption;
        return dir.filePath(caption.endsWith(QLatin1String("CSV")) ? QStringLiteral("span.csv")
                                                                   : QStringLiteral("span.png"));
    });
    t.v.csvButton->click();
    QCOMPARE(asked, QStringLiteral("导出 CSV"));
    QFile csv(dir.filePath(QStringLiteral("span.csv")));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // Trimming drops the line break at the end, which would otherwise add an empty last line and
    // spoil the count.
    const QList<QByteArray> lines = csv.readAll().trimmed().split('\n');
    QCOMPARE(lines.front(), QByteArray("time,seconds,count"));
    QCOMPARE(lines.size(), 1 + 50); // the 10 s after the span's start, not the 20 s read
    const QList<QByteArray> last = lines.back().split(',');
    QCOMPARE(last.size(), 3);
    // The seconds count back from the end of the span, so the last row has 0.000. The first row
    // has -9.800, because the position exactly 10 s back is out. The last count is 100 polls * 2 =
    // 200.
    QCOMPARE(last[1], QByteArray("0.000"));
    QCOMPARE(last[2], QByteArray("200"));
    QCOMPARE(lines[1].split(',')[1], QByteArray("-9.800"));
    // The first column, read as ISO time with milliseconds, gives back the exact time of the
    // position.
    QCOMPARE(QDateTime::fromString(QString::fromLatin1(last[0]), Qt::ISODateWithMs)
                 .toMSecsSinceEpoch(),
             kNow);

    t.v.pngButton->click();
    QCOMPARE(asked, QStringLiteral("导出 PNG"));
    QImage png(dir.filePath(QStringLiteral("span.png")));
    QVERIFY(!png.isNull());
    // The picture is of the whole view and not just the plot, in device pixels: on a screen with
    // ratio 2 it is twice as wide and high.
    QCOMPARE(png.size(), t.v.size() * t.v.devicePixelRatio());
    QVERIFY(t.messages.isEmpty());

    // A gap is a row without a count.
    t.v.positionStale(true);
    // The stale mark followed by a position 3 s later makes the gap, which is exported as a row of
    // its own ahead of the 999.
    t.now += 3000;
    t.v.addPosition(999);
    QVERIFY(t.v.exportCsv(dir.filePath(QStringLiteral("gap.csv"))));
    QFile gap(dir.filePath(QStringLiteral("gap.csv")));
    QVERIFY(gap.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = gap.readAll().trimmed().split('\n');
    QVERIFY(rows[rows.size() - 2].endsWith(','));
    QVERIFY(rows.back().endsWith(",999"));
}

void TestPositionView::failedExportSaysSo()
{
    View t;
    t.ramp(5, 0, 1);
    const QString nowhere = QStringLiteral("/nonexistent-folder/span.csv");
    QVERIFY(!t.v.exportCsv(nowhere));
    // Each failed export gives one message, and the text names the path that could not be written.
    QCOMPARE(t.messages.size(), 1);
    QVERIFY2(t.messages.front().startsWith(QStringLiteral("无法导出到 ") + nowhere),
             qPrintable(t.messages.front()));
    QVERIFY(!t.v.exportPng(QStringLiteral("/nonexistent-folder/span.png")));
    QCOMPARE(t.messages.size(), 2);
}

// Goes through the real form: replies come in on the port, the form's session reads them, and the
// view receives the positions without sending anything itself.
void TestPositionView::formFeedsTheViewWithoutARequestOfItsOwn()
{
    rig::Window r;
    rig::EncoderConfig config;
    config.turns = 0; // one turn of 3600 counts
    config.resolution = 3600;
    r.connectWith(config);
    PositionView *view = openPositionView(r.w);
    QCOMPARE(openPositionView(r.w), view); // one view, raised again
    QVERIFY(view->isWindow());
    // The view was opened after the configuration had been read, so it has to be given the range
    // and resolution on opening and not only at the next read.
    QCOMPARE(view->trace().range(), qint64(3600));
    QCOMPARE(view->trace().resolution(), 3600);
    for (int p : {100, 250, 400}) {
        // A tick sends just the form's own position request; a view that polled for itself would
        // add a second one to the list.
        QCOMPARE(r.tick(), QList<QByteArray>{rig::readPosition()});
        r.feed(replies::position(uint32_t(p)));
    }
    QCOMPARE(view->trace().size(), std::size_t(3));
    QCOMPARE(view->trace().latest()->count, qint64(400));
    view->redrawTick();
    QCOMPARE(view->countLabel->text(), QStringLiteral("当前计数 400"));
    // 400 of 3600 counts are 0.111 turns.
    QCOMPARE(view->turnsLabel->text(), QStringLiteral("圈数 0.111"));
    // Polls gone unanswered: the form greys its field, the view has a gap.
    for (int i = 0; i <= Session::kStalePositionTicks; ++i)
        QCOMPARE(r.tick(), QList<QByteArray>{rig::readPosition()});
    QVERIFY(view->trace().stale());
    view->redrawTick();
    QCOMPARE(view->countLabel->text(), QStringLiteral("当前计数 —"));
    r.feed(replies::position(500));
    QVERIFY(!view->trace().stale());
    // The first position after the gap is marked as not joined to the one before, so no line is
    // drawn across.
    QVERIFY(!view->trace().latest()->joined);
    // Closing the port ends the curve there.
    r.w.Command1_Click();
    // The port is open here, so this click closes it.
    QVERIFY(view->trace().stale());
}

void TestPositionView::toolsMenuOpensTheView()
{
    MainWindow window{std::make_unique<MemorySerialComm>()};
    const CommissioningTools tools = addCommissioningTools(window);
    QVERIFY(window.toolsMenu()->actions().contains(tools.positionView));
    QCOMPARE(tools.positionView->text(), QStringLiteral("位置曲线(&P)"));
    QCOMPARE(tools.positionView->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    window.show();
    // A shortcut is matched only in the active window, so the key below has to wait for this.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The view is not made together with the menu entry, only when it is first opened.
    QVERIFY(!window.form().findChild<PositionView *>());
    // Ctrl+L on the form, as a person types it.
    QTest::keyClick(&window.form(), Qt::Key_L, Qt::ControlModifier);
    auto *view = window.form().findChild<PositionView *>();
    QVERIFY(view);
    QVERIFY(view->isVisible());
    QCOMPARE(view->windowTitle(), QStringLiteral("位置曲线"));
    view->close();
    // Closing only hides the view: the same object is shown again by the entry, and there is still
    // just one.
    tools.positionView->trigger();
    QVERIFY(view->isVisible());
    QCOMPARE(window.form().findChildren<PositionView *>().size(), 1);
}

namespace {
// The view's texts a person sees or hears, in a fixed order.
QStringList viewTexts(const PositionView &v)
{
    // The order matters to the caller, which compares by position: the title, seven readouts and
    // the pause button are the first nine, and the plot's description comes last.
    QStringList out{v.windowTitle()};
    for (const QLabel *l : {v.countLabel, v.rateLabel, v.directionLabel, v.turnsLabel, v.minLabel,
                            v.maxLabel, v.cursorLabel})
        out << l->text();
    for (const QAbstractButton *b : std::initializer_list<const QAbstractButton *>{
             v.pauseButton, v.autoBox, v.csvButton, v.pngButton})
        out << b->text();
    for (int i = 0; i < v.spanBox->count(); ++i)
        out << v.spanBox->itemText(i);
    for (const QWidget *w : std::initializer_list<const QWidget *>{v.spanBox, v.lowBox, v.highBox,
                                                                   v.plot()}) {
        out << w->accessibleName();
        // Adds the caption that belongs to a field, found through its buddy. A field with a
        // caption thus gives its text twice, as accessible name and as label, while the plot has
        // no caption and gives its name once.
        for (const QLabel *l : v.findChildren<QLabel *>())
            if (l->buddy() == w)
                out << l->text();
    }
    out << v.plot()->accessibleDescription();
    return out;
}

bool hasChinese(const QString &text)
{
    // Starts at 0x3000 rather than at the first Chinese character, so punctuation such as 。 counts
    // too.
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x3000 && c.unicode() < 0xa000; });
}
} // namespace

// Open while the language changes in the 语言 menu, the view follows at
// once: captions, readouts, names and the plot's own words; back in Chinese
// it is what it was.
void TestPositionView::followsALanguageChange()
{
    // The menu stores the chosen language, so the test gets a settings folder of its own that
    // disappears with it.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    MainWindow window{std::make_unique<MemorySerialComm>()};
    const CommissioningTools tools = addCommissioningTools(window);
    tools.positionView->trigger();
    auto *view = window.form().findChild<PositionView *>();
    QVERIFY(view);
    qint64 now = kNow;
    view->setClock([&now] { return now; });
    Configuration c;
    c.turnMode = 1;
    c.workMode = 0;
    c.resolution = 4096;
    view->configurationRead(c);
    // The same ramp as in the readout test, 301 positions from 1000 to 4000, here on a view opened
    // from the menu.
    for (int i = 0; i <= 300; ++i) {
        now = kNow - qint64(300 - i) * 200;
        view->addPosition(1000 + 10 * i);
    }
    now = kNow;
    // Paused, the end of the span stays fixed, so the pictures taken before and after the changes
    // show the same data.
    view->setPaused(true);
    // The window may grow for longer words; the plot, compared as a picture, stays.
    view->plot()->setFixedSize(600, 300);
    view->redrawTick();
    const QStringList chinese = viewTexts(*view);
    QCOMPARE(chinese.mid(0, 9),
             (QStringList{"位置曲线", "当前计数 4000", "速度 50.0 计数/秒", "方向 增加",
                          "圈数 0.977", "最小 1010", "最大 4000", "光标：指向曲线读出时间和计数",
                          "继续"}));
    const QImage chinesePlot = view->plot()->grab().toImage();

    chooseFromMenu(window, "englishAction");
    const QStringList english = viewTexts(*view);
    // The last text, the plot's description, is checked apart and only by its beginning, since it
    // goes on with the limits of the automatic range.
    QCOMPARE(english.mid(0, english.size() - 1),
             (QStringList{"Position curve", "Count 4000", "Speed 50.0 counts/s",
                          "Direction rising", "Turns 0.977", "Min 1010", "Max 4000",
                          "Cursor: point at the curve to read time and count", "Resume",
                          "Auto range", "Export CSV", "Export PNG", "10 s", "30 s", "1 min",
                          "2 min", "5 min", "10 min", "Time span", "Time span", "Low", "Low",
                          "High", "High", "Position curve"}));
    QVERIFY2(english.last().startsWith(QStringLiteral("Time -60 s to 0 s, count ")),
             qPrintable(english.last()));
    for (const QString &t : english)
        QVERIFY2(!hasChinese(t), qPrintable(t));
    // Each readout holds its English text whole.
    for (const QLabel *l : {view->countLabel, view->rateLabel, view->directionLabel,
                            view->turnsLabel, view->minLabel, view->maxLabel, view->cursorLabel})
        QVERIFY2(QFontMetrics(l->font()).horizontalAdvance(l->text()) <= l->contentsRect().width(),
                 qPrintable(l->text()));
    // The axes' seconds are drawn anew in English.
    const QImage englishPlot = view->plot()->grab().toImage();
    QCOMPARE(englishPlot.size(), chinesePlot.size());
    QVERIFY(englishPlot != chinesePlot);

    chooseFromMenu(window, "chineseAction");
    QCOMPARE(viewTexts(*view), chinese);
    QCOMPARE(view->plot()->grab().toImage(), chinesePlot);
}

QTEST_MAIN(TestPositionView)
#include "tst_positionview.moc"
