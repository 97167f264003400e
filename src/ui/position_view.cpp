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
#include <cmath>

namespace {
constexpr int kSpans[] = {10, 30, 60, 120, 300, 600};
constexpr int kLeftMargin = 84, kRightMargin = 12, kTopMargin = 10, kBottomMargin = 24;
constexpr int kStepPixels = 8;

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
    label->setFixedSize(width + fm.averageCharWidth() * 2, fm.height() + 4);
}

void setIfChanged(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}
} // namespace

// ---- the plot -------------------------------------------------------------------

PositionPlot::PositionPlot(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("positionPlot"));
    setMouseTracking(true);
    setMinimumSize(480, 240);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(tr("位置曲线"));
}

void PositionPlot::setSpan(const PositionTrace *trace, qint64 fromMs, qint64 toMs, double low,
                           double high)
{
    m_trace = trace;
    m_from = double(fromMs);
    m_to = double(std::max(toMs, fromMs + 1));
    m_low = low;
    m_high = high > low ? high : low + 1;
    const auto newest = trace ? trace->latest() : std::nullopt;
    m_drawnTo = newest ? newest->ms : 0;
    update();
}

bool PositionPlot::sameScale(qint64 spanMs, double low, double high) const
{
    return m_trace && std::llround(m_to - m_from) == spanMs && low == m_low && high == m_high;
}

void PositionPlot::follow(qint64 toMs)
{
    if (!m_trace)
        return;
    const double perPixel = msPerPixel();
    // Moving the pixels costs as much for one column as for many: the span
    // runs a few columns ahead of the newest position and moves in steps.
    int shift = int(std::ceil((double(toMs) - m_to) / perPixel));
    if (shift > 0) {
        shift = (shift + kStepPixels - 1) / kStepPixels * kStepPixels;
        m_from += shift * perPixel;
        m_to += shift * perPixel;
        const QRect in = inner();
        if (shift >= in.width() || m_cursor) {
            update();
            return;
        }
        scroll(-shift, 0, in);
    }
    updateNewest();
}

void PositionPlot::updateNewest()
{
    const auto newest = m_trace->latest();
    if (!newest || newest->ms <= m_drawnTo)
        return;
    // The segment to the newest position runs through pixels drawn blank
    // before it came.
    const QRect in = inner();
    const int x = std::clamp(int(std::floor(toPixel(m_drawnTo, 0).x())) - 3, in.left(), in.right());
    update(QRect(x, in.top(), in.right() - x + 1, in.height()));
    m_drawnTo = newest->ms;
}

QRect PositionPlot::plotRect() const
{
    return rect().adjusted(kLeftMargin, kTopMargin, -kRightMargin, -kBottomMargin);
}

QRect PositionPlot::inner() const
{
    return plotRect().adjusted(1, 1, -1, -1);
}

double PositionPlot::msPerPixel() const
{
    return (m_to - m_from) / std::max(plotRect().width(), 1);
}

QPointF PositionPlot::toPixel(qint64 ms, double count) const
{
    const QRect r = plotRect();
    const double x = r.left() + (double(ms) - m_from) / msPerPixel();
    const double y = r.bottom() - (count - m_low) * r.height() / (m_high - m_low);
    return {x, y};
}

qint64 PositionPlot::timeAt(int x) const
{
    return qint64(std::llround(m_from + double(x - plotRect().left()) * msPerPixel()));
}

void PositionPlot::setCursorAt(std::optional<qint64> ms)
{
    if (ms == m_cursor)
        return;
    m_cursor = ms;
    update();
    emit cursorMoved();
}

void PositionPlot::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    setCursorAt(plotRect().contains(p) ? std::optional<qint64>(timeAt(p.x())) : std::nullopt);
}

void PositionPlot::leaveEvent(QEvent *)
{
    setCursorAt(std::nullopt);
}

void PositionPlot::drawBackground()
{
    const double dpr = devicePixelRatioF();
    if (m_background.size() != size() * dpr || m_background.devicePixelRatio() != dpr) {
        m_background = QPixmap(size() * dpr);
        m_background.setDevicePixelRatio(dpr);
    }
    m_backgroundOf = {size(), m_from, m_to, m_low, m_high};
    QPainter p(&m_background);
    p.fillRect(rect(), Qt::white);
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
        const double count = m_high - (m_high - m_low) * i / 4;
        p.drawText(QRect(0, y - fm.height() / 2, kLeftMargin - 6, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(std::llround(count)));
    }
    const double seconds = (m_to - m_from) / 1000.0;
    const struct {
        double fraction;
        Qt::Alignment align;
    } ticks[] = {{0, Qt::AlignLeft}, {0.5, Qt::AlignHCenter}, {1, Qt::AlignRight}};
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

void PositionPlot::paintEvent(QPaintEvent *event)
{
    ++m_paints;
    // The background moves with nothing but the span's length and the range.
    const double span = m_to - m_from, was = m_backgroundOf.to - m_backgroundOf.from;
    if (m_background.isNull() || m_backgroundOf.size != size() || std::abs(span - was) > 0.5 ||
        m_backgroundOf.low != m_low || m_backgroundOf.high != m_high)
        drawBackground();
    QPainter p(this);
    p.setClipRegion(event->region());
    p.drawPixmap(0, 0, m_background);
    if (!m_trace)
        return;
    // A wrap leaves at one edge of the range and comes back at the other,
    // both off the plot unless the range is shown whole: clipped.
    const QRect in = inner();
    const QRect dirty = event->rect() & in;
    if (dirty.isEmpty())
        return;
    p.setClipRegion(event->region() & in);
    p.setPen(QPen(curveColor(), 2));
    const double perPixel = msPerPixel();
    const qint64 from = timeAt(dirty.left()) - qint64(3 * perPixel) - 1;
    const qint64 to = timeAt(dirty.right()) + qint64(3 * perPixel) + 1;
    QPolygonF line;
    for (const PositionTrace::Piece &piece : m_trace->pieces(from, to)) {
        line.clear();
        for (const PositionTrace::Point &pt : piece)
            line << toPixel(pt.ms, pt.count);
        if (line.size() == 1)
            p.drawPoint(line.front());
        else
            p.drawPolyline(line);
    }
    if (m_cursor) {
        p.setPen(QPen(cursorColor(), 1, Qt::DashLine));
        const int x = int(std::lround(toPixel(*m_cursor, 0).x()));
        p.drawLine(x, in.top(), x, in.bottom());
    }
}

// ---- the view -------------------------------------------------------------------

PositionView::PositionView(QWidget *parent)
    : QWidget(parent), m_plot(new PositionPlot(this)),
      m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    setObjectName(QStringLiteral("PositionView"));
    setWindowTitle(tr("位置曲线"));
    setWindowFlag(Qt::Window);
    resize(760, 480);

    const auto label = [this](const char *name) {
        auto *l = new QLabel(this);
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
        spanBox->addItem(s < 60 ? tr("%1 秒").arg(s) : tr("%1 分钟").arg(s / 60), s);
    spanBox->setCurrentIndex(spanBox->findData(m_spanSeconds));
    spanBox->setAccessibleName(tr("时间跨度"));
    connect(spanBox, &QComboBox::activated, this,
            [this](int index) { setSpanSeconds(spanBox->itemData(index).toInt()); });

    pauseButton = new QPushButton(tr("暂停"), this);
    pauseButton->setObjectName(QStringLiteral("pauseButton"));
    pauseButton->setCheckable(true);
    connect(pauseButton, &QPushButton::toggled, this, &PositionView::setPaused);

    autoBox = new QCheckBox(tr("自动量程"), this);
    autoBox->setObjectName(QStringLiteral("autoBox"));
    autoBox->setChecked(true);
    const auto bound = [this](const char *name, const QString &caption) {
        auto *box = new QSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(0, int(PositionTrace::kCountRange - 1));
        box->setAccessibleName(caption);
        box->setEnabled(false);
        box->setKeyboardTracking(false);
        connect(box, &QSpinBox::valueChanged, this, &PositionView::rangeEdited);
        return box;
    };
    lowBox = bound("lowBox", tr("下限"));
    highBox = bound("highBox", tr("上限"));
    connect(autoBox, &QCheckBox::toggled, this, [this](bool automatic) {
        lowBox->setEnabled(!automatic);
        highBox->setEnabled(!automatic);
        rangeEdited();
    });

    csvButton = new QPushButton(tr("导出 CSV"), this);
    csvButton->setObjectName(QStringLiteral("csvButton"));
    connect(csvButton, &QPushButton::clicked, this, [this] { exportAs(false); });
    pngButton = new QPushButton(tr("导出 PNG"), this);
    pngButton->setObjectName(QStringLiteral("pngButton"));
    connect(pngButton, &QPushButton::clicked, this, [this] { exportAs(true); });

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

    auto *readouts = new QHBoxLayout;
    for (QLabel *l : {countLabel, rateLabel, directionLabel, turnsLabel, minLabel, maxLabel})
        readouts->addWidget(l);
    readouts->addStretch();
    auto *controls = new QHBoxLayout;
    auto *spanCaption = new QLabel(tr("时间跨度"), this);
    spanCaption->setBuddy(spanBox);
    auto *lowCaption = new QLabel(tr("下限"), this);
    lowCaption->setBuddy(lowBox);
    auto *highCaption = new QLabel(tr("上限"), this);
    highCaption->setBuddy(highBox);
    for (QWidget *w : std::initializer_list<QWidget *>{spanCaption, spanBox, pauseButton, autoBox,
                                                       lowCaption, lowBox, highCaption, highBox,
                                                       csvButton, pngButton})
        controls->addWidget(w);
    controls->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(readouts);
    layout->addWidget(cursorLabel);
    layout->addWidget(m_plot, 1);
    layout->addLayout(controls);

    redrawTimer = new QTimer(this);
    redrawTimer->setObjectName(QStringLiteral("redrawTimer"));
    redrawTimer->setSingleShot(true);
    redrawTimer->setTimerType(Qt::PreciseTimer);
    connect(redrawTimer, &QTimer::timeout, this, &PositionView::redrawTick);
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
    refresh();
}

void PositionView::addPosition(qint64 count)
{
    m_trace.add(m_clock(), count);
    changed(false);
}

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

void PositionView::configurationRead(const Configuration &config)
{
    m_trace.setRange(positionRange(config));
    m_trace.setResolution(positionResolution(config));
    changed(true);
}

void PositionView::changed(bool whole)
{
    m_whole = m_whole || whole;
    if (!isVisible() || redrawTimer->isActive())
        return;
    // Redrawn in the same pass of the event loop as the position came: a
    // timer of its own would wake the program once more a poll.
    const qint64 since = m_clock() - m_lastRedraw;
    if (since >= kRedrawMs || since < 0)
        redrawTick();
    else
        redrawTimer->start(int(kRedrawMs - since));
}

void PositionView::redrawTick()
{
    redrawTimer->stop();
    m_lastRedraw = m_clock();
    ++m_redraws;
    refresh();
    if (isVisible() && !m_paused)
        idleTimer->start();
}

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
        m_frozen = m_trace;
    }
    m_paused = paused;
    pauseButton->setChecked(paused);
    pauseButton->setText(paused ? tr("继续") : tr("暂停"));
    m_whole = true;
    refresh();
}

void PositionView::setSpanSeconds(int seconds)
{
    m_spanSeconds = std::clamp(seconds, kSpans[0], kSpans[std::size(kSpans) - 1]);
    const int index = spanBox->findData(m_spanSeconds);
    if (index >= 0)
        spanBox->setCurrentIndex(index);
    m_whole = true;
    m_autoRange.reset();
    refresh();
}

void PositionView::setManualRange(std::optional<std::pair<qint64, qint64>> range)
{
    if (range) {
        const QSignalBlocker low(lowBox), high(highBox);
        lowBox->setValue(int(range->first));
        highBox->setValue(int(range->second));
    }
    autoBox->setChecked(!range);
    rangeEdited();
}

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

void PositionView::refresh()
{
    const PositionTrace &trace = shown();
    const qint64 end = spanEnd();
    const qint64 spanMs = qint64(m_spanSeconds) * 1000;
    const qint64 from = end - spanMs;
    const PositionTrace::Readouts r = trace.readouts(from, end);
    const QString none = tr("—");

    setIfChanged(countLabel, tr("当前计数 %1").arg(r.count ? countText(*r.count) : none));
    setIfChanged(rateLabel, tr("速度 %1 计数/秒")
                                .arg(r.perSecond ? QString::number(*r.perSecond, 'f', 1) : none));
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
    setIfChanged(turnsLabel, r.turns ? tr("圈数 %1").arg(*r.turns, 0, 'f', 3)
                                     : tr("圈数 %1（每圈分辨率未读）").arg(none));
    setIfChanged(minLabel, tr("最小 %1").arg(r.min ? countText(*r.min) : none));
    setIfChanged(maxLabel, tr("最大 %1").arg(r.max ? countText(*r.max) : none));

    double low = 0, high = 1;
    if (m_manual) {
        low = double(m_manual->first);
        high = double(m_manual->second);
    } else if (r.min && r.max) {
        // Room above and below, kept while the positions stay inside and fill
        // enough of it: the scale does not move with every position.
        const double extent = double(*r.max - *r.min);
        const bool keep = m_autoRange && m_autoRange->first <= double(*r.min) &&
                          double(*r.max) <= m_autoRange->second &&
                          extent >= 0.4 * (m_autoRange->second - m_autoRange->first);
        if (!keep) {
            const double room = std::max(1.0, extent * 0.25);
            m_autoRange = std::make_pair(double(*r.min) - room, double(*r.max) + room);
        }
        low = m_autoRange->first;
        high = m_autoRange->second;
    }
    if (high <= low)
        high = low + 1;
    if (m_whole || !m_plot->sameScale(spanMs, low, high) || m_plot->cursor())
        m_plot->setSpan(&trace, from, end, low, high);
    else
        m_plot->follow(end);
    m_whole = false;
    setIfChanged(cursorLabel, cursorText());
    const QString axes = tr("时间 %1 秒到 0 秒，计数 %2 到 %3")
                             .arg(-m_spanSeconds)
                             .arg(std::llround(low))
                             .arg(std::llround(high));
    if (m_plot->accessibleDescription() != axes)
        m_plot->setAccessibleDescription(axes);
}

QString PositionView::cursorText() const
{
    const auto at = m_plot->cursor();
    if (!at)
        return tr("光标：指向曲线读出时间和计数");
    const double seconds = double(*at - spanEnd()) / 1000.0;
    const auto s = shown().valueAt(*at);
    return s ? tr("光标 %1 秒  计数 %2").arg(seconds, 0, 'f', 1).arg(countText(s->count))
             : tr("光标 %1 秒  无数据").arg(seconds, 0, 'f', 1);
}

void PositionView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_whole = true;
    redrawTick();
}

void PositionView::hideEvent(QHideEvent *event)
{
    redrawTimer->stop();
    idleTimer->stop();
    QWidget::hideEvent(event);
}

bool PositionView::exportCsv(const QString &path)
{
    const PositionTrace &trace = shown();
    const qint64 end = spanEnd();
    const qint64 from = end - qint64(m_spanSeconds) * 1000;
    QByteArray text = "time,seconds,count\n";
    const auto row = [&text, end](qint64 ms, const QString &count) {
        text += QDateTime::fromMSecsSinceEpoch(ms).toOffsetFromUtc(
                        QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc())
                    .toString(Qt::ISODateWithMs)
                    .toUtf8() +
                ',' + QByteArray::number(double(ms - end) / 1000.0, 'f', 3) + ',' +
                count.toUtf8() + '\n';
    };
    std::optional<PositionTrace::Sample> before;
    for (const PositionTrace::Sample &s : trace.samples(from, end)) {
        // A gap is a row without a count, where the last position stopped being current.
        if (before && !s.joined)
            row(before->staleFrom.value_or(before->ms + 1), QString());
        row(s.ms, countText(s.count));
        before = s;
    }
    if (before && before->staleFrom && *before->staleFrom <= end)
        row(*before->staleFrom, QString());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        m_messageBox(tr("无法导出到 %1：%2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

bool PositionView::exportPng(const QString &path)
{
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
    auto *view = form.findChild<PositionView *>(QString(), Qt::FindDirectChildrenOnly);
    if (!view) {
        view = new PositionView(&form);
        QObject::connect(&form, &Form1::positionShown, view, &PositionView::addPosition);
        QObject::connect(&form, &Form1::positionStaleShown, view, &PositionView::positionStale);
        QObject::connect(&form, &Form1::portShown, view, &PositionView::portOpen);
        QObject::connect(&form, &Form1::configurationShown, view,
                         &PositionView::configurationRead);
        if (const auto config = form.lastConfiguration())
            view->configurationRead(*config);
    }
    view->show();
    view->raise();
    view->activateWindow();
    return view;
}
