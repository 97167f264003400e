/*
 * Draws encoder positions over time in a window of their own, with readouts above the curve and
 * controls below it. Signals from the form add positions to a trace, and the view redraws at a
 * limited rate by computing the readouts, choosing a count range and handing both to the plot. The
 * plot redraws whole when the scale changes, and otherwise scrolls its pixels and draws only the
 * newest segments. Its pending regions, set when an update is requested and consumed by the paint
 * event, decide which of the two happens. Pausing fixes the end of the span and copies the trace.
 * CSV and PNG export use the same span.
 */
#include "position_view.h"

#include "configuration.h"
#include "form1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace {
// Seconds, in ascending order: setSpanSeconds takes the first and last entries as its limits.
constexpr int kSpans[] = {10, 30, 60, 120, 300, 600};
constexpr int kLeftMargin = 84, kRightMargin = 12, kTopMargin = 10, kBottomMargin = 24;
// The plot scrolls by whole multiples of this many pixels, which leaves free columns at the right
// for the next positions.
constexpr int kStepPixels = 16;
constexpr int kBandRows = 64;

QString countText(qint64 count)
{
    return QString::number(count);
}

// A label of a fixed size that holds each of `widest`: a text that changes
// asks for no new layout of the window, five times a second.
void holdWidest(QLabel *label, const QStringList &widest)
{
    const QFontMetrics fm(label->font());
    int width = 0;
    for (const QString &text : widest)
        width = std::max(width, fm.horizontalAdvance(text));
    // Two average characters of spare width keep the text clear of the label's edge.
    label->setFixedSize(width + fm.averageCharWidth() * 2, fm.height() + 4);
}


// A label whose text changes five times a second, drawn from pictures of its
// pieces: the words as a whole, each digit alone. Laying out and drawing the
// text anew at each change cost more than the rest of the view.
class Readout : public QLabel {
public:
    // Opaque: it fills its own background, so the window's is not painted
    // beneath it first.
    explicit Readout(QWidget *parent) : QLabel(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // The text shown, and only the part of the label that changed drawn anew.
    void setReadout(const QString &text)
    {
        const QString old = QLabel::text();
        if (old == text)
            return;
        // Length of the common start of both texts. From "当前计数 1234" to "当前计数 1239" it is 8, so
        // the words and the digits 1, 2 and 3 are left alone and only the part from the last digit
        // on is painted.
        qsizetype same = 0;
        while (same < old.size() && same < text.size() && old[same] == text[same])
            ++same;
        // QLabel::setText would ask for a repaint of the whole label. The attribute is set
        // directly because setUpdatesEnabled(true) would itself call update() for the whole
        // widget.
        setAttribute(Qt::WA_UpdatesDisabled, true);
        QLabel::setText(text);
        setAttribute(Qt::WA_UpdatesDisabled, false);
        layOut();
        // The pieces before the one that changed are the same in both.
        int from = contentsRect().left();
        for (const Piece &piece : m_layout) {
            if (piece.end > same)
                break;
            from = piece.x + piece.width;
        }
        // Reaches to the right edge, so that the remains of a longer old text are painted over as
        // well.
        update(QRect(from, 0, width() - from, height()));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The text may have been set through QLabel, the pictures dropped by changeEvent, or the
        // window moved to a screen with another pixel ratio; in each case the layout no longer
        // fits.
        if (m_laidOut != text() || m_dpr != devicePixelRatioF())
            layOut();
        QPainter p(this);
        // The attribute set in the constructor promises that each exposed pixel is painted here,
        // so the background comes first, also where no piece lies.
        p.fillRect(event->rect(), palette().window());
        const QRect r = contentsRect();
        const int y = r.top() + (r.height() - m_height) / 2;
        for (const Piece &piece : m_layout)
            if (piece.x <= r.right())
                p.drawPixmap(piece.x, y, piece.picture);
    }

    void changeEvent(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
        case QEvent::EnabledChange:
        case QEvent::LanguageChange:
            // The pictures hold the old font and colours. Clearing m_laidOut as well makes the
            // next paint lay out the text again and render them anew.
            clearPictures();
            m_laidOut.clear();
            break;
        default:
            break;
        }
        QLabel::changeEvent(event);
    }

private:
    struct Piece {
        QPixmap picture;
        int x, width;
        qsizetype end; // where it ends in the text
    };

    // Index into m_numerals: the digit itself, 10 for the point, 11 for the minus sign. Any other
    // character gives -1 and belongs to a run of words.
    static int numeral(QChar c)
    {
        if (c.unicode() >= u'0' && c.unicode() <= u'9')
            return c.unicode() - u'0';
        return c == u'.' ? 10 : c == u'-' ? 11 : -1;
    }

    void clearPictures()
    {
        m_words.clear();
        for (QPixmap &p : m_numerals)
            p = QPixmap();
    }

    // The text's pieces, a run of words or one character of a number each,
    // and where each is drawn.
    void layOut()
    {
        const qreal dpr = devicePixelRatioF();
        // m_dpr starts at 0, so the first layout sets it here. The limit of 64 keeps the cache of
        // phrases from growing without end; what is still needed is rendered again.
        if (dpr != m_dpr || m_words.size() > 64) {
            clearPictures();
            m_dpr = dpr;
        }
        const QFontMetrics fm(font());
        m_height = fm.height();
        m_layout.clear();
        const QString t = text();
        int x = contentsRect().left();
        for (qsizetype i = 0; i < t.size();) {
            qsizetype end = i + 1;
            QPixmap picture;
            // "-12.5" becomes five pieces, with the numerals 11, 1, 2, 10 and 5. Once each picture
            // exists, a new number costs no text rendering.
            if (const int n = numeral(t[i]); n >= 0) {
                if (m_numerals[n].isNull())
                    m_numerals[n] = pictureOf(QString(t[i]), fm);
                picture = m_numerals[n];
            } else {
                while (end < t.size() && numeral(t[end]) < 0)
                    ++end;
                const QString words = t.mid(i, end - i);
                auto found = m_words.find(words);
                if (found == m_words.end())
                    found = m_words.emplace(words, pictureOf(words, fm)).first;
                picture = found->second;
            }
            // The picture is measured in device pixels and the layout in logical ones: 20 device
            // pixels at a ratio of 2 advance x by 10.
            const int width = int(std::lround(picture.width() / m_dpr));
            m_layout.push_back({picture, x, width, end});
            x += width;
            i = end;
        }
        m_laidOut = t;
    }

    QPixmap pictureOf(const QString &piece, const QFontMetrics &fm) const
    {
        // At least one pixel wide, because QPainter can't paint on a null pixmap, as a piece
        // without any advance would give.
        const int width = std::max(1, fm.horizontalAdvance(piece));
        QPixmap picture(QSize(width, fm.height()) * m_dpr);
        picture.setDevicePixelRatio(m_dpr);
        // Opaque, in the label's own background colour, so that drawing a piece leaves nothing of
        // the one before it.
        picture.fill(palette().color(QPalette::Window));
        QPainter p(&picture);
        p.setFont(font());
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                 foregroundRole()));
        p.drawText(QPointF(0, fm.ascent()), piece);
        return picture;
    }

    std::map<QString, QPixmap> m_words;
    std::array<QPixmap, 12> m_numerals; // 0 to 9, '.', '-'
    std::vector<Piece> m_layout;
    QString m_laidOut;
    int m_height = 0;
    qreal m_dpr = 0;
};

// Goes through setReadout where the label is a Readout: QLabel::setText is not virtual, so a call
// through the base pointer would repaint the whole label.
void setIfChanged(QLabel *label, const QString &text)
{
    if (auto *readout = dynamic_cast<Readout *>(label))
        readout->setReadout(text);
    else if (label->text() != text)
        label->setText(text);
}
} // namespace

// ---- the plot -------------------------------------------------------------------

PositionPlot::PositionPlot(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("positionPlot"));
    // Move events come without a pressed button, so the cursor follows the mouse as it hovers.
    setMouseTracking(true);
    setMinimumSize(480, 240);
    // Qt then doesn't erase the widget before a paint event. The append path of paintEvent depends
    // on this, as it draws new segments over pixels that are already there.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(tr("位置曲线"));
}

void PositionPlot::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        setAccessibleName(tr("位置曲线"));
        // The axes' words are in the background's picture.
        m_background = QPixmap();
        redrawWhole();
    }
    QWidget::changeEvent(event);
}

// Sets the span and the count range and redraws everything. The plot keeps the pointer and copies
// nothing, so the trace must live until another one is set. An empty span is widened to 1 ms and
// an empty range to one count, which keeps the divisions in msPerPixel and toPixel away from zero.
void PositionPlot::setSpan(const PositionTrace *trace, qint64 fromMs, qint64 toMs, double low,
                           double high)
{
    m_trace = trace;
    m_from = double(fromMs);
    m_to = double(std::max(toMs, fromMs + 1));
    m_low = low;
    m_high = high > low ? high : low + 1;
    const auto newest = trace ? trace->latest() : std::nullopt;
    // The whole redraw covers the curve up to here, so updateNewest has only later positions to
    // add.
    m_drawnTo = newest ? newest->ms : 0;
    redrawWhole();
}

// Compares the length of the span, not where it starts, since follow moves it along. The length is
// rounded because follow adds fractions of a millisecond to both ends.
bool PositionPlot::sameScale(qint64 spanMs, double low, double high) const
{
    return m_trace && std::llround(m_to - m_from) == spanMs && low == m_low && high == m_high;
}

// Moves the span on until it holds toMs, keeping its length and the count range, and then adds the
// newest segments. While toMs still lies within the span nothing scrolls.
void PositionPlot::follow(qint64 toMs)
{
    if (!m_trace)
        return;
    const double perPixel = msPerPixel();
    // Moving the pixels costs as much for one column as for many: the span
    // runs a few columns ahead of the newest position and moves in steps.
    // Whole steps, counted as a double: far ahead (the first position after
    // a long pause) is more pixels than an int holds.
    const double ahead = std::ceil((double(toMs) - m_to) / perPixel);
    if (ahead > 0) {
        // 3 pixels ahead give a shift of 16, and 17 give 32. The span moves by the same amount as
        // the pixels, so old and new segments stay aligned.
        const double shift = std::ceil(ahead / kStepPixels) * kStepPixels;
        m_from += shift * perPixel;
        m_to += shift * perPixel;
        const QRect in = inner();
        // After a shift of the full width no old pixel is of use. A cursor line is part of the
        // pixels and would be scrolled away from its time, so it needs a whole redraw too.
        if (shift >= in.width() || m_cursor) {
            redrawWhole();
            return;
        }
        // Above and below the curve the plot is the same in every column:
        // only the rows it was drawn in move.
        const int top = std::max(in.top(), m_ink.top());
        // A null m_ink has its bottom at -1, above the plot, so nothing scrolls as long as no
        // curve has been drawn.
        const int bottom = std::min(in.bottom(), m_ink.bottom());
        if (bottom >= top) {
            const QRect rows(in.left(), top, in.width(), bottom - top + 1);
            scroll(-int(shift), 0, rows);
            // What was to be drawn moved with the pixels; what came into
            // view at the right is blank.
            const QRect exposed(rows.right() - int(shift) + 1, top, int(shift), rows.height());
            // m_known is the area a paint may treat as an append, and m_blank the part of it that
            // needs the background first. Both must move with the scroll, or the next paint would
            // miss what was still waiting to be drawn.
            m_known = m_known.translated(-int(shift), 0) & in;
            m_blank = (m_blank.translated(-int(shift), 0) & in) | exposed;
            m_known |= exposed;
        }
    }
    updateNewest();
}

// Asks for a repaint of just the rectangle around the segments added since m_drawnTo. The caller
// makes sure that m_trace is set.
void PositionPlot::updateNewest()
{
    const auto newest = m_trace->latest();
    if (!newest || newest->ms <= m_drawnTo)
        return;
    // Only the segments to the newest position are drawn, over the pixels
    // already there; right of the curve's old end the plot is blank.
    const QRect in = inner();
    double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
    for (const PositionTrace::Piece &piece : m_trace->pieces(m_drawnTo, newest->ms))
        for (const PositionTrace::Point &pt : piece) {
            const QPointF at = toPixel(pt.ms, pt.count);
            x0 = std::min(x0, at.x());
            x1 = std::max(x1, at.x());
            y0 = std::min(y0, at.y());
            y1 = std::max(y1, at.y());
        }
    // The bounds start out infinite and crossed, and stay so when the trace gives no points.
    if (x0 > x1)
        return;
    // Room for the curve's thickness; clamped as doubles: before the first
    // position the old end lies far off the plot, beyond what an int holds.
    const auto clampX = [&](double x) {
        return int(std::clamp(x, double(in.left()), double(in.right() + 1)));
    };
    const auto clampY = [&](double y) {
        return int(std::clamp(y, double(in.top()), double(in.bottom() + 1)));
    };
    // Two pixels of room before and, with the exclusive right edge, two after: x from 100.4 to
    // 101.2 gives left 98 and right 104, so columns 98 to 103 are repainted.
    const int left = clampX(std::floor(x0) - 2);
    const int right = clampX(std::floor(x1) + 3);
    const int top = clampY(std::floor(y0) - 2);
    const int bottom = clampY(std::floor(y1) + 3);
    const QRect segments = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & in;
    // The new segments lie wholly outside the plot. They still count as drawn, or each later call
    // would go through them again.
    if (segments.isEmpty()) {
        m_drawnTo = newest->ms;
        return;
    }
    // The old end covers its own column and, through the thickness, the next one. Background
    // starts after those, so the curve already drawn isn't erased.
    const int blankFrom = clampX(std::floor(toPixel(m_drawnTo, 0).x()) + 2);
    // Several updates can come before one paint. The earliest start is kept, so that the paint
    // draws the segments of all of them.
    m_segmentsFrom = m_segmentsFrom ? std::min(*m_segmentsFrom, m_drawnTo) : m_drawnTo;
    m_known |= segments;
    m_blank |= segments & QRect(blankFrom, in.top(), in.right() - blankFrom + 1, in.height());
    update(segments);
    m_drawnTo = newest->ms;
}

// The flag keeps paintEvent off its append path even if the exposed region happens to match what
// was expected.
void PositionPlot::redrawWhole()
{
    m_wholePending = true;
    update();
}

QRect PositionPlot::plotRect() const
{
    return rect().adjusted(kLeftMargin, kTopMargin, -kRightMargin, -kBottomMargin);
}

QRect PositionPlot::inner() const
{
    // Leaves out the frame line, which belongs to the background and must neither scroll nor be
    // drawn over.
    return plotRect().adjusted(1, 1, -1, -1);
}

double PositionPlot::msPerPixel() const
{
    return (m_to - m_from) / std::max(plotRect().width(), 1);
}

// Time runs to the right and counts run upwards, so y is subtracted from the bottom. With a range
// of 0 to 1000 over 200 pixels, a count of 250 lies 50 pixels above the bottom. Points outside the
// span give coordinates outside the plot, which callers clip or clamp.
QPointF PositionPlot::toPixel(qint64 ms, double count) const
{
    const QRect r = plotRect();
    const double x = r.left() + (double(ms) - m_from) / msPerPixel();
    const double y = r.bottom() - (count - m_low) * r.height() / (m_high - m_low);
    return {x, y};
}

// The inverse of toPixel in x, rounded to a whole millisecond.
qint64 PositionPlot::timeAt(int x) const
{
    return qint64(std::llround(m_from + double(x - plotRect().left()) * msPerPixel()));
}

void PositionPlot::setCursorAt(std::optional<qint64> ms)
{
    // Mouse moves that give the same time stop here, without a redraw or a signal.
    if (ms == m_cursor)
        return;
    m_cursor = ms;
    redrawWhole();
    emit cursorMoved();
}

void PositionPlot::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // A mouse over the margins, where the labels are, clears the cursor just as leaving the widget
    // does.
    setCursorAt(plotRect().contains(p) ? std::optional<qint64>(timeAt(p.x())) : std::nullopt);
}

void PositionPlot::leaveEvent(QEvent *)
{
    setCursorAt(std::nullopt);
}

// Paints the grid, the labels and the frame into a picture that paintEvent copies from. The time
// labels count back from the right edge, so the picture stays valid while the span moves on.
void PositionPlot::drawBackground()
{
    const double dpr = devicePixelRatioF();
    if (m_background.size() != size() * dpr || m_background.devicePixelRatio() != dpr) {
        m_background = QPixmap(size() * dpr);
        m_background.setDevicePixelRatio(dpr);
    }
    // What the picture was made for; paintEvent compares this with the current state to see
    // whether it has gone stale.
    m_backgroundOf = {size(), m_from, m_to, m_low, m_high};
    QPainter p(&m_background);
    for (int y = 0; y < height(); y += kBandRows)
        p.fillRect(QRect(0, y, width(), kBandRows), Qt::white);
    const QRect r = plotRect();

    // Four bands of counts; the span's start, middle and end in seconds.
    p.setPen(QColor(225, 225, 225));
    for (int i = 1; i < 4; ++i) {
        const int y = r.top() + r.height() * i / 4;
        p.drawLine(r.left(), y, r.right(), y);
    }
    p.setPen(QColor(90, 90, 90));
    const QFontMetrics fm = p.fontMetrics();
    for (int i = 0; i <= 4; ++i) {
        const int y = r.top() + r.height() * i / 4;
        // From the top down: a range of 0 to 1000 is labelled 1000, 750, 500, 250 and 0.
        const double count = m_high - (m_high - m_low) * i / 4;
        p.drawText(QRect(0, y - fm.height() / 2, kLeftMargin - 6, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(std::llround(count)));
    }
    const double seconds = (m_to - m_from) / 1000.0;
    const struct {
        double fraction;
        Qt::Alignment align;
    } ticks[] = {{0, Qt::AlignLeft}, {0.5, Qt::AlignHCenter}, {1, Qt::AlignRight}};
    // A span of 60 seconds is labelled -60, -30 and 0. The outer labels are moved inwards so that
    // they end at the edges of the plot.
    for (const auto &t : ticks) {
        const int x = r.left() + int(r.width() * t.fraction);
        QRect box(x - 60, r.bottom() + 4, 120, fm.height());
        if (t.align == Qt::AlignLeft)
            box.moveLeft(x);
        else if (t.align == Qt::AlignRight)
            box.moveRight(x);
        p.drawText(box, t.align | Qt::AlignTop,
                   tr("%1 秒").arg(std::lround(-seconds * (1 - t.fraction))));
    }
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

// Paints in one of two ways. If the exposed region holds nothing beyond what updateNewest and
// follow announced, only the blank parts get background and only the new segments are drawn.
// Otherwise the background is copied over the whole region and the curve is drawn again across it.
void PositionPlot::paintEvent(QPaintEvent *event)
{
    ++m_paints;
    const QRegion region = event->region();
    // Nothing but what was asked for since the last paint: the segments to
    // the newest position over the pixels there, on blank where it is new.
    const bool append = !m_wholePending && (region - m_known).isEmpty();
    const QRegion blank = m_blank & region;
    const std::optional<qint64> segmentsFrom = m_segmentsFrom;
    // Taken over into locals and cleared, so the next paint sees just the requests made after this
    // one.
    m_known = QRegion();
    m_blank = QRegion();
    m_segmentsFrom.reset();
    m_wholePending = false;
    // The background moves with nothing but the span's length and the range.
    const double span = m_to - m_from, was = m_backgroundOf.to - m_backgroundOf.from;
    // The ends of the span are not compared, only its length, with half a millisecond of tolerance
    // for the fractions that follow adds. A stale picture also rules out the append path below.
    const bool stale = m_background.isNull() || m_backgroundOf.size != size() ||
                       std::abs(span - was) > 0.5 || m_backgroundOf.low != m_low ||
                       m_backgroundOf.high != m_high;
    if (stale)
        drawBackground();
    QPainter p(this);
    const double dpr = m_background.devicePixelRatio();
    const auto blit = [&](const QRect &r) {
        // In bands: Qt hands a copy of more rows to its thread pool, and
        // waking it costs more than the copy.
        for (int y = r.top(); y <= r.bottom(); y += kBandRows) {
            const QRect band(r.left(), y, r.width(), std::min(kBandRows, r.bottom() - y + 1));
            p.drawPixmap(band, m_background,
                         QRectF(band.x() * dpr, band.y() * dpr, band.width() * dpr,
                                band.height() * dpr));
        }
    };
    const QRect in = inner();
    qint64 from = 0, to = 0;
    if (append && !stale && m_trace) {
        for (const QRect &r : blank)
            blit(r);
        if (!segmentsFrom)
            return;
        // Draws up to the latest position in the trace, starting at the first segment still owed
        // to the screen.
        from = *segmentsFrom;
        to = m_trace->latest() ? m_trace->latest()->ms : from;
    } else {
        for (const QRect &r : region)
            blit(r);
        if (region.contains(in))
            m_ink = QRect();
        const QRect dirty = region.boundingRect() & in;
        if (!m_trace || dirty.isEmpty())
            return;
        const double perPixel = msPerPixel();
        // Three pixels and a millisecond more on each side, so that segments starting just outside
        // the exposed area still leave their thickness in it.
        from = timeAt(dirty.left()) - qint64(3 * perPixel) - 1;
        to = timeAt(dirty.right()) + qint64(3 * perPixel) + 1;
    }
    if (!m_trace)
        return;
    // A wrap leaves at one edge of the range and comes back at the other,
    // both off the plot unless the range is shown whole: clipped.
    p.setClipRect(in);
    QPolygonF line;
    std::vector<QPolygonF> lines;
    for (const PositionTrace::Piece &piece : m_trace->pieces(from, to)) {
        line.clear();
        line.reserve(qsizetype(piece.size()));
        for (const PositionTrace::Point &pt : piece)
            line << toPixel(pt.ms, pt.count);
        // At long spans many positions share a pixel column, and thinning them out keeps the cost
        // of drawing tied to the width of the plot.
        lines.push_back(decimated(line));
    }
    drawCurve(p, lines);
    // The rows the curve was drawn in, one more each way for its thickness.
    for (const QPolygonF &line : lines)
        m_ink |= line.boundingRect().toAlignedRect().adjusted(-1, -1, 2, 2);
    // Drawn last, on top of the curve.
    if (m_cursor) {
        p.setPen(QPen(cursorColor(), 1, Qt::DashLine));
        const int x = int(std::lround(toPixel(*m_cursor, 0).x()));
        p.drawLine(x, in.top(), x, in.bottom());
    }
}

QPolygonF PositionPlot::decimated(const QPolygonF &line)
{
    // Of the points that fall in one pixel column, the first, the lowest, the
    // highest and the last, in their order: the column is drawn as it would
    // be from all of them.
    QPolygonF out;
    out.reserve(line.size());
    qsizetype i = 0;
    while (i < line.size()) {
        // Points in one column with y 5, 6, 9, 2, 3, 7 come out as 5, 9, 2, 7: the first, the two
        // extremes in the order they occur, and the last.
        const double column = std::floor(line[i].x());
        qsizetype j = i + 1, low = i, high = i;
        for (; j < line.size() && std::floor(line[j].x()) == column; ++j) {
            if (line[j].y() < line[low].y())
                low = j;
            if (line[j].y() > line[high].y())
                high = j;
        }
        const qsizetype last = j - 1;
        out << line[i];
        // An extreme that is also the first or last point, or that repeats the point just written,
        // is left out.
        for (const qsizetype k : {std::min(low, high), std::max(low, high)})
            if (k != i && k != last && out.back() != line[k])
                out << line[k];
        if (last != i)
            out << line[last];
        i = j;
    }
    return out;
}

void PositionPlot::drawCurve(QPainter &p, const std::vector<QPolygonF> &lines)
{
    // Two pixels thick from one-pixel lines moved by a pixel each way: a thin
    // line is drawn on the fast path, a thick one is stroked as a shape.
    p.setPen(QPen(curveColor(), 0));
    // The three passes cover the line itself, the pixel to its right and the one below. The
    // margins used for m_ink and for the update rectangle allow for this.
    for (const QPointF offset : {QPointF(0, 0), QPointF(1, 0), QPointF(0, 1)}) {
        p.setTransform(QTransform::fromTranslate(offset.x(), offset.y()));
        for (const QPolygonF &line : lines) {
            // A polyline of a single point would draw nothing, so a lone position is drawn as a
            // dot.
            if (line.size() == 1)
                p.drawPoint(line.front());
            else
                p.drawPolyline(line);
        }
    }
    // The cursor line is drawn after this with the same painter, in the widget's own coordinates.
    p.resetTransform();
}

// ---- the view -------------------------------------------------------------------

PositionView::PositionView(QWidget *parent)
    : QWidget(parent), m_plot(new PositionPlot(this)),
      m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    setObjectName(QStringLiteral("PositionView"));
    // Makes it a window of its own even with a parent, which still owns it and deletes it.
    setWindowFlag(Qt::Window);
    resize(760, 480);

    const auto label = [this](const char *name) {
        auto *l = new Readout(this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    countLabel = label("countLabel");
    rateLabel = label("rateLabel");
    directionLabel = label("directionLabel");
    turnsLabel = label("turnsLabel");
    minLabel = label("minLabel");
    maxLabel = label("maxLabel");
    cursorLabel = label("cursorLabel");

    spanBox = new QComboBox(this);
    spanBox->setObjectName(QStringLiteral("spanBox"));
    for (int s : kSpans)
        spanBox->addItem(QString(), s);
    spanBox->setCurrentIndex(spanBox->findData(m_spanSeconds));
    // activated comes from the user's choice alone, so setSpanSeconds can set the index without
    // being called back.
    connect(spanBox, &QComboBox::activated, this,
            [this](int index) { setSpanSeconds(spanBox->itemData(index).toInt()); });

    pauseButton = new QPushButton(this);
    pauseButton->setObjectName(QStringLiteral("pauseButton"));
    pauseButton->setCheckable(true);
    // toggled also fires when setPaused sets the button itself; that second call finds the state
    // unchanged and returns.
    connect(pauseButton, &QPushButton::toggled, this, &PositionView::setPaused);

    autoBox = new QCheckBox(this);
    autoBox->setObjectName(QStringLiteral("autoBox"));
    autoBox->setChecked(true);
    const auto bound = [this](const char *name) {
        auto *box = new QSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(0, int(PositionTrace::kCountRange - 1));
        box->setEnabled(false);
        // A typed bound is reported when the entry is finished. Otherwise each digit of "1500"
        // would rescale the plot on its way.
        box->setKeyboardTracking(false);
        connect(box, &QSpinBox::valueChanged, this, &PositionView::rangeEdited);
        return box;
    };
    lowBox = bound("lowBox");
    highBox = bound("highBox");
    connect(autoBox, &QCheckBox::toggled, this, [this](bool automatic) {
        lowBox->setEnabled(!automatic);
        highBox->setEnabled(!automatic);
        rangeEdited();
    });

    csvButton = new QPushButton(this);
    csvButton->setObjectName(QStringLiteral("csvButton"));
    connect(csvButton, &QPushButton::clicked, this, [this] { exportAs(false); });
    pngButton = new QPushButton(this);
    pngButton->setObjectName(QStringLiteral("pngButton"));
    connect(pngButton, &QPushButton::clicked, this, [this] { exportAs(true); });

    auto *readouts = new QHBoxLayout;
    for (QLabel *l : {countLabel, rateLabel, directionLabel, turnsLabel, minLabel, maxLabel})
        readouts->addWidget(l);
    readouts->addStretch();
    auto *controls = new QHBoxLayout;
    m_spanCaption = new QLabel(this);
    m_spanCaption->setBuddy(spanBox);
    m_lowCaption = new QLabel(this);
    m_lowCaption->setBuddy(lowBox);
    m_highCaption = new QLabel(this);
    m_highCaption->setBuddy(highBox);
    for (QWidget *w : std::initializer_list<QWidget *>{m_spanCaption, spanBox, pauseButton, autoBox,
                                                       m_lowCaption, lowBox, m_highCaption, highBox,
                                                       csvButton, pngButton})
        controls->addWidget(w);
    controls->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(readouts);
    layout->addWidget(cursorLabel);
    layout->addWidget(m_plot, 1);
    layout->addLayout(controls);

    // Holds back a redraw that would follow the last one too soon; changed starts it with the time
    // that remains.
    redrawTimer = new QTimer(this);
    redrawTimer->setObjectName(QStringLiteral("redrawTimer"));
    redrawTimer->setSingleShot(true);
    redrawTimer->setTimerType(Qt::PreciseTimer);
    connect(redrawTimer, &QTimer::timeout, this, &PositionView::redrawTick);
    // Started again by each redraw, so it fires only when none has come for kIdleMs. The curve
    // then keeps moving left with the clock even if no position arrives.
    idleTimer = new QTimer(this);
    idleTimer->setObjectName(QStringLiteral("idleTimer"));
    idleTimer->setSingleShot(true);
    idleTimer->setInterval(kIdleMs);
    connect(idleTimer, &QTimer::timeout, this, &PositionView::redrawTick);
    connect(m_plot, &PositionPlot::cursorMoved, this,
            [this] { setIfChanged(cursorLabel, cursorText()); });

    m_chooseFile = [this](const QString &caption, const QString &filter) {
        return QFileDialog::getSaveFileName(this, caption, QString(), filter);
    };
    m_messageBox = [this](const QString &text) {
        QMessageBox::warning(this, windowTitle(), text);
    };
    // Texts and label sizes first: refresh fills the readouts, whose labels retranslate has given
    // their fixed sizes.
    retranslate();
    refresh();
}

void PositionView::retranslate()
{
    setWindowTitle(tr("位置曲线"));
    for (int i = 0; i < spanBox->count(); ++i) {
        const int s = spanBox->itemData(i).toInt();
        // 30 is shown as "30 秒" and 300 as "5 分钟". The item's data stays in seconds, so the choice
        // survives a change of language.
        spanBox->setItemText(i, s < 60 ? tr("%1 秒").arg(s) : tr("%1 分钟").arg(s / 60));
    }
    spanBox->setAccessibleName(tr("时间跨度"));
    pauseButton->setText(m_paused ? tr("继续") : tr("暂停"));
    autoBox->setText(tr("自动量程"));
    lowBox->setAccessibleName(tr("下限"));
    highBox->setAccessibleName(tr("上限"));
    csvButton->setText(tr("导出 CSV"));
    pngButton->setText(tr("导出 PNG"));
    m_spanCaption->setText(tr("时间跨度"));
    m_lowCaption->setText(tr("下限"));
    m_highCaption->setText(tr("上限"));

    // The longest count that is allowed for. The labels are sized in the current language, so a
    // change of language has to come through here again.
    const QString count = QStringLiteral("2147483647");
    holdWidest(countLabel, {tr("当前计数 %1").arg(count)});
    holdWidest(rateLabel, {tr("速度 %1 计数/秒").arg(QStringLiteral("-2147483647.0"))});
    holdWidest(directionLabel, {tr("方向 %1").arg(tr("增加")), tr("方向 %1").arg(tr("减少")),
                                tr("方向 %1").arg(tr("静止")), tr("方向 %1").arg(tr("—"))});
    holdWidest(turnsLabel, {tr("圈数 %1").arg(count + QStringLiteral(".000")),
                            tr("圈数 %1（每圈分辨率未读）").arg(tr("—"))});
    holdWidest(minLabel, {tr("最小 %1").arg(count)});
    holdWidest(maxLabel, {tr("最大 %1").arg(count)});
    holdWidest(cursorLabel, {tr("光标：指向曲线读出时间和计数"),
                             tr("光标 %1 秒  计数 %2").arg(QStringLiteral("-600.0"), count),
                             tr("光标 %1 秒  无数据").arg(QStringLiteral("-600.0"))});
}

void PositionView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The readouts are formatted again, in the new language.
        m_shown.reset();
        // The plot's scale is unchanged, yet its labels are in the old language, so it is drawn
        // whole.
        m_whole = true;
        refresh();
    }
    QWidget::changeEvent(event);
}

// Stamped with the time of arrival. Positions go into m_trace during a pause too, and so are there
// when the view resumes.
void PositionView::addPosition(qint64 count)
{
    m_trace.add(m_clock(), count);
    changed(false);
}

// Only true matters: it ends the current stretch of the curve. After false there is nothing to do,
// since the next position comes through addPosition.
void PositionView::positionStale(bool stale)
{
    if (stale) {
        m_trace.markStale(m_clock());
        changed(true);
    }
}

void PositionView::portOpen(bool open)
{
    if (!open)
        positionStale(true);
}

// The range and the resolution bear on positions already in the trace, so the plot is drawn whole.
// A copy frozen by a pause keeps the values it had.
void PositionView::configurationRead(const Configuration &config)
{
    m_trace.setRange(positionRange(config));
    m_trace.setResolution(positionResolution(config));
    changed(true);
}

// Asks for a redraw at most once per kRedrawMs. A request for a whole redraw is kept in m_whole
// until refresh serves it, even if it comes while the view is hidden or a redraw is already
// waiting.
void PositionView::changed(bool whole)
{
    m_whole = m_whole || whole;
    if (!isVisible() || redrawTimer->isActive())
        return;
    // Redrawn in the same pass of the event loop as the position came: a
    // timer of its own would wake the program once more a poll.
    const qint64 since = m_clock() - m_lastRedraw;
    // If the last redraw was 30 ms ago, the timer runs for kRedrawMs - 30. A negative value means
    // the clock was set back, and waiting for it to catch up could freeze the view, so it redraws
    // at once.
    if (since >= kRedrawMs || since < 0)
        redrawTick();
    else
        redrawTimer->start(int(kRedrawMs - since));
}

void PositionView::redrawTick()
{
    // This can be reached from the idle timer or showEvent while a delayed redraw is waiting; that
    // one is no longer needed.
    redrawTimer->stop();
    m_lastRedraw = m_clock();
    ++m_redraws;
    refresh();
    // A paused span doesn't move with the clock, so it needs no idle redraws.
    if (isVisible() && !m_paused)
        idleTimer->start();
}

// The right edge of the span, and the zero of the times in the cursor text and the CSV file.
qint64 PositionView::spanEnd() const
{
    return m_paused ? m_pausedAt : m_clock();
}

void PositionView::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    if (paused) {
        m_pausedAt = m_clock();
        // A copy, so positions that arrive during the pause don't alter it.
        m_frozen = m_trace;
    }
    // Set before the button, because setChecked emits toggled, which calls this method again; the
    // check at the top then ends that call.
    m_paused = paused;
    pauseButton->setChecked(paused);
    pauseButton->setText(paused ? tr("继续") : tr("暂停"));
    // The plot holds a pointer to the trace it was last given, so a change of state must go
    // through setSpan and not follow.
    m_whole = true;
    refresh();
}

void PositionView::setSpanSeconds(int seconds)
{
    // 5 becomes 10 and 900 becomes 600.
    m_spanSeconds = std::clamp(seconds, kSpans[0], kSpans[std::size(kSpans) - 1]);
    const int index = spanBox->findData(m_spanSeconds);
    if (index >= 0)
        spanBox->setCurrentIndex(index);
    m_whole = true;
    // Another span may hold quite different positions, so the automatic range is fitted afresh and
    // not kept.
    m_autoRange.reset();
    refresh();
}

void PositionView::setManualRange(std::optional<std::pair<qint64, qint64>> range)
{
    if (range) {
        // Blocked so that rangeEdited doesn't run between the two, with one new bound and one old.
        const QSignalBlocker low(lowBox), high(highBox);
        lowBox->setValue(int(range->first));
        highBox->setValue(int(range->second));
    }
    autoBox->setChecked(!range);
    // Called directly because setChecked emits nothing when the box already has that state, as
    // when one manual range replaces another.
    rangeEdited();
}

// The bounds may be entered in either order: 500 as the lower and 100 as the upper still give 100
// to 500.
void PositionView::rangeEdited()
{
    if (autoBox->isChecked())
        m_manual.reset();
    else
        m_manual = std::make_pair(qint64(std::min(lowBox->value(), highBox->value())),
                                  qint64(std::max(lowBox->value(), highBox->value())));
    m_whole = true;
    m_autoRange.reset();
    refresh();
}

// Brings everything on screen up to date: computes the readouts for the span, settles the count
// range, then has the plot either start over or move on. The range is the manual one if set, else
// one fitted to the minimum and maximum, else 0 to 1.
void PositionView::refresh()
{
    const PositionTrace &trace = shown();
    const qint64 end = spanEnd();
    const qint64 spanMs = qint64(m_spanSeconds) * 1000;
    const qint64 from = end - spanMs;
    const PositionTrace::Readouts r = trace.readouts(from, end);
    showReadouts(r);

    double low = 0, high = 1;
    if (m_manual) {
        low = double(m_manual->first);
        high = double(m_manual->second);
    } else if (r.min && r.max) {
        // Room above and below, kept while the positions stay inside and fill
        // enough of it: the scale does not move with every position.
        const double extent = double(*r.max - *r.min);
        // Positions from 100 to 200 give a range of 75 to 225. It is kept while they stay inside
        // and their extent is at least 60, which is 0.4 of 150; if they shrink below that or leave
        // it, the range is fitted again.
        const bool keep = m_autoRange && m_autoRange->first <= double(*r.min) &&
                          double(*r.max) <= m_autoRange->second &&
                          extent >= 0.4 * (m_autoRange->second - m_autoRange->first);
        if (!keep) {
            // At least one count of room, so that a position standing still at 100 is drawn in the
            // middle of 99 to 101.
            const double room = std::max(1.0, extent * 0.25);
            m_autoRange = std::make_pair(double(*r.min) - room, double(*r.max) + room);
        }
        low = m_autoRange->first;
        high = m_autoRange->second;
    }
    // Two equal manual bounds would otherwise give a range of no height.
    if (high <= low)
        high = low + 1;
    if (m_whole || !m_plot->sameScale(spanMs, low, high) || m_plot->cursor())
        m_plot->setSpan(&trace, from, end, low, high);
    else
        m_plot->follow(end);
    m_whole = false;
    // Needed even if the cursor hasn't moved: its time is fixed while the end of the span moves
    // on, so the seconds shown change.
    setIfChanged(cursorLabel, cursorText());
    const QString axes = tr("时间 %1 秒到 0 秒，计数 %2 到 %3")
                             .arg(-m_spanSeconds)
                             .arg(std::llround(low))
                             .arg(std::llround(high));
    if (m_plot->accessibleDescription() != axes)
        m_plot->setAccessibleDescription(axes);
}

// Writes the readouts that differ from those shown last, kept in m_shown. Resetting m_shown makes
// the next call format them all, which a change of language relies on.
void PositionView::showReadouts(const PositionTrace::Readouts &r)
{
    // Formatted only where the value changed: the count and the rate change
    // with each position, the rest seldom.
    const bool all = !m_shown;
    // Takes a pointer to a member, so one comparison serves fields of different types.
    const auto changed = [&](auto field) { return all || (*m_shown).*field != r.*field; };
    const QString none = tr("—");
    if (changed(&PositionTrace::Readouts::count))
        setIfChanged(countLabel, tr("当前计数 %1").arg(r.count ? countText(*r.count) : none));
    if (changed(&PositionTrace::Readouts::perSecond))
        setIfChanged(rateLabel,
                     tr("速度 %1 计数/秒")
                         .arg(r.perSecond ? QString::number(*r.perSecond, 'f', 1) : none));
    if (changed(&PositionTrace::Readouts::direction)) {
        QString direction = none;
        switch (r.direction) {
        case PositionTrace::Direction::Rising:
            direction = tr("增加");
            break;
        case PositionTrace::Direction::Falling:
            direction = tr("减少");
            break;
        case PositionTrace::Direction::Still:
            direction = tr("静止");
            break;
        case PositionTrace::Direction::Unknown:
            break;
        }
        setIfChanged(directionLabel, tr("方向 %1").arg(direction));
    }
    if (changed(&PositionTrace::Readouts::turns))
        setIfChanged(turnsLabel, r.turns ? tr("圈数 %1").arg(*r.turns, 0, 'f', 3)
                                         : tr("圈数 %1（每圈分辨率未读）").arg(none));
    if (changed(&PositionTrace::Readouts::min))
        setIfChanged(minLabel, tr("最小 %1").arg(r.min ? countText(*r.min) : none));
    if (changed(&PositionTrace::Readouts::max))
        setIfChanged(maxLabel, tr("最大 %1").arg(r.max ? countText(*r.max) : none));
    m_shown = r;
}

QString PositionView::cursorText() const
{
    const auto at = m_plot->cursor();
    if (!at)
        return tr("光标：指向曲线读出时间和计数");
    // Zero at the right edge and negative to the left: a cursor 2500 ms before the end reads -2.5.
    const double seconds = double(*at - spanEnd()) / 1000.0;
    const auto s = shown().valueAt(*at);
    return s ? tr("光标 %1 秒  计数 %2").arg(seconds, 0, 'f', 1).arg(countText(s->count))
             : tr("光标 %1 秒  无数据").arg(seconds, 0, 'f', 1);
}

void PositionView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // changed asks for no redraw while the view is hidden, so what the plot shows may be long out
    // of date.
    m_whole = true;
    redrawTick();
}

// Stops the redraws, not the recording: positions still go into m_trace.
void PositionView::hideEvent(QHideEvent *event)
{
    redrawTimer->stop();
    idleTimer->stop();
    QWidget::hideEvent(event);
}

// Writes the positions of the span on display, oldest first. The text is built completely before
// the file is opened, and a failure is reported in a message box as well as by the result.
bool PositionView::exportCsv(const QString &path)
{
    const PositionTrace &trace = shown();
    const qint64 end = spanEnd();
    const qint64 from = end - qint64(m_spanSeconds) * 1000;
    QByteArray text = "time,seconds,count\n";
    const auto row = [&text, end](qint64 ms, const QString &count) {
        // Converted to a fixed offset from UTC so that the ISO text ends with it, like "+02:00". A
        // plain local time would be written without one and be ambiguous when the clocks change.
        text += QDateTime::fromMSecsSinceEpoch(ms).toOffsetFromUtc(
                        QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc())
                    .toString(Qt::ISODateWithMs)
                    .toUtf8() +
                ',' + QByteArray::number(double(ms - end) / 1000.0, 'f', 3) + ',' +
                count.toUtf8() + '\n';
    };
    // If the last position before a gap has no time at which it went stale, the empty row is put 1
    // ms after it: a position at 5000 gives a gap row at 5001.
    std::optional<PositionTrace::Sample> before;
    for (const PositionTrace::Sample &s : trace.samples(from, end)) {
        // A gap is a row without a count, where the last position stopped being current.
        if (before && !s.joined)
            row(before->staleFrom.value_or(before->ms + 1), QString());
        row(s.ms, countText(s.count));
        before = s;
    }
    // The span can also end in a gap, which no later sample would reveal.
    if (before && before->staleFrom && *before->staleFrom <= end)
        row(*before->staleFrom, QString());
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        m_messageBox(tr("无法导出到 %1：%2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

bool PositionView::exportPng(const QString &path)
{
    // Brings the readouts and the plot up to the present moment before they are captured. The
    // picture shows the whole view, controls included.
    refresh();
    const QImage image = grab().toImage();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        m_messageBox(tr("无法导出到 %1：%2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

void PositionView::exportAs(bool png)
{
    const QString path = png ? m_chooseFile(tr("导出 PNG"), tr("PNG 图像 (*.png)"))
                             : m_chooseFile(tr("导出 CSV"), tr("CSV 文件 (*.csv)"));
    // An empty path means that the dialog was cancelled.
    if (path.isEmpty())
        return;
    if (png)
        exportPng(path);
    else
        exportCsv(path);
}

// ---- the form's view ------------------------------------------------------------

PositionView *openPositionView(Form1 &form)
{
    // There is one view per form, found among its direct children. Asking again brings the
    // existing view to the front with its trace, and makes no second set of connections.
    auto *view = form.findChild<PositionView *>(QString(), Qt::FindDirectChildrenOnly);
    if (!view) {
        view = new PositionView(&form);
        QObject::connect(&form, &Form1::positionShown, view, &PositionView::addPosition);
        QObject::connect(&form, &Form1::positionStaleShown, view, &PositionView::positionStale);
        QObject::connect(&form, &Form1::portShown, view, &PositionView::portOpen);
        QObject::connect(&form, &Form1::configurationShown, view,
                         &PositionView::configurationRead);
        // A configuration read before the view existed was signalled without it, so the last one
        // is applied by hand.
        if (const auto config = form.lastConfiguration())
            view->configurationRead(*config);
    }
    // An open view may be covered by other windows, so it is raised and activated as well as
    // shown.
    view->show();
    view->raise();
    view->activateWindow();
    return view;
}
