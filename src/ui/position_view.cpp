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
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kSpans[] = {10, 30, 60, 120, 300, 600};
constexpr int kLeftMargin = 84, kRightMargin = 12, kTopMargin = 10, kBottomMargin = 24;
// While no position comes, the span still moves on, a step a second.
constexpr int kIdleTicks = 1000 / PositionView::kRedrawMs;

QString countText(qint64 count)
{
    return QString::number(count);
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
    m_from = fromMs;
    m_to = std::max(toMs, fromMs + 1);
    m_low = low;
    m_high = high > low ? high : low + 1;
}

QRect PositionPlot::plotRect() const
{
    return rect().adjusted(kLeftMargin, kTopMargin, -kRightMargin, -kBottomMargin);
}

QPointF PositionPlot::toPixel(qint64 ms, double count) const
{
    const QRect r = plotRect();
    const double x = r.left() + double(ms - m_from) * r.width() / double(m_to - m_from);
    const double y = r.bottom() - (count - m_low) * r.height() / (m_high - m_low);
    return {x, y};
}

qint64 PositionPlot::timeAt(int x) const
{
    const QRect r = plotRect();
    return m_from + qint64(double(x - r.left()) * double(m_to - m_from) / r.width());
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

void PositionPlot::paintEvent(QPaintEvent *)
{
    ++m_paints;
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QRect r = plotRect();

    // Four bands of counts, the span's start, middle and end in seconds.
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
    const double seconds = double(m_to - m_from) / 1000.0;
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
                   tr("%1 秒").arg(-seconds * (1 - t.fraction), 0, 'g', 4));
    }
    p.drawRect(r.adjusted(0, 0, -1, -1));

    if (m_trace) {
        // A wrap leaves at one edge of the range and comes back at the other,
        // both off the plot unless the range is shown whole: clipped.
        p.setClipRect(r.adjusted(1, 1, -1, -1));
        p.setPen(QPen(curveColor(), 2));
        for (const PositionTrace::Piece &piece : m_trace->pieces(m_from, m_to)) {
            QPolygonF line;
            line.reserve(int(piece.size()));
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
            p.drawLine(x, r.top(), x, r.bottom());
        }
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
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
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
    redrawTimer->setInterval(kRedrawMs);
    connect(redrawTimer, &QTimer::timeout, this, &PositionView::redrawTick);
    connect(m_plot, &PositionPlot::cursorMoved, this, [this] {
        m_dirty = true;
        refresh();
    });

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
    m_dirty = true;
}

void PositionView::positionStale(bool stale)
{
    if (stale) {
        m_trace.markStale(m_clock());
        m_dirty = true;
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
    m_dirty = true;
}

void PositionView::redrawTick()
{
    static_assert(kIdleTicks > 0);
    // Positions come five times a second: each redraw shows the latest. While
    // none comes, the span moves on once a second.
    if (!m_dirty && (m_paused || ++m_idle < kIdleTicks))
        return;
    m_idle = 0;
    refresh();
    m_plot->update();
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
    m_dirty = true;
    refresh();
    m_plot->update();
}

void PositionView::setSpanSeconds(int seconds)
{
    m_spanSeconds = std::clamp(seconds, kSpans[0], kSpans[std::size(kSpans) - 1]);
    const int index = spanBox->findData(m_spanSeconds);
    if (index >= 0)
        spanBox->setCurrentIndex(index);
    m_dirty = true;
    refresh();
    m_plot->update();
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
    m_dirty = true;
    refresh();
    m_plot->update();
}

void PositionView::refresh()
{
    m_dirty = false;
    const PositionTrace &trace = shown();
    const qint64 end = spanEnd();
    const qint64 from = end - qint64(m_spanSeconds) * 1000;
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
        const double margin = std::max(1.0, double(*r.max - *r.min) * 0.05);
        low = double(*r.min) - margin;
        high = double(*r.max) + margin;
    }
    if (high <= low)
        high = low + 1;
    m_plot->setSpan(&trace, from, end, low, high);
    m_plot->setAccessibleDescription(tr("时间 %1 秒到 0 秒，计数 %2 到 %3")
                                         .arg(-m_spanSeconds)
                                         .arg(std::llround(low))
                                         .arg(std::llround(high)));

    QString cursor = tr("光标：指向曲线读出时间和计数");
    if (const auto at = m_plot->cursor()) {
        const double seconds = double(*at - end) / 1000.0;
        const auto s = trace.valueAt(*at);
        cursor = s ? tr("光标 %1 秒  计数 %2").arg(seconds, 0, 'f', 1).arg(countText(s->count))
                   : tr("光标 %1 秒  无数据").arg(seconds, 0, 'f', 1);
    }
    setIfChanged(cursorLabel, cursor);
}

void PositionView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
    redrawTimer->start();
}

void PositionView::hideEvent(QHideEvent *event)
{
    redrawTimer->stop();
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

void addPositionViewShortcut(Form1 &form)
{
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), &form);
    shortcut->setObjectName(QStringLiteral("positionViewShortcut"));
    QObject::connect(shortcut, &QShortcut::activated, &form, [&form] { openPositionView(form); });
}
