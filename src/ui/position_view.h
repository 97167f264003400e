#pragma once

#include "position_trace.h"

#include <QPixmap>
#include <QPolygonF>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class Form1;
class QCheckBox;
class QComboBox;
class QLabel;
class QPainter;
class QPushButton;
class QSpinBox;
class QTimer;
struct Configuration;

// The curve of the position over a span of time, drawn from a trace. As the
// span moves on, the pixels already drawn are moved, and only what is new is
// drawn.
class PositionPlot : public QWidget {
    Q_OBJECT
public:
    explicit PositionPlot(QWidget *parent = nullptr);

    // What to draw: the span (fromMs, toMs] of `trace`, counts low to high;
    // drawn afresh.
    void setSpan(const PositionTrace *trace, qint64 fromMs, qint64 toMs, double low,
                 double high);
    // The span moved on to end at `toMs`, by whole pixels, at the same scale.
    void follow(qint64 toMs);
    // Whether a span of `spanMs` from `low` to `high` is what is drawn.
    bool sameScale(qint64 spanMs, double low, double high) const;
    // Where a time and a count lie on the widget.
    QPointF toPixel(qint64 ms, double count) const;
    // The time under a pixel column.
    qint64 timeAt(int x) const;
    QRect plotRect() const;
    int paints() const { return m_paints; }

    static QColor curveColor() { return QColor(0, 70, 180); }
    static QColor cursorColor() { return QColor(200, 60, 0); }

    // The time the cursor stands at; nothing when it is off the plot.
    std::optional<qint64> cursor() const { return m_cursor; }
    void setCursorAt(std::optional<qint64> ms);

signals:
    void cursorMoved();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QRect inner() const; // inside the frame
    double msPerPixel() const;
    void drawBackground();
    // Draws again from the last position drawn to the newest.
    void updateNewest();
    // The whole plot is to be drawn afresh.
    void redrawWhole();
    static QPolygonF decimated(const QPolygonF &line);
    static void drawCurve(QPainter &p, const std::vector<QPolygonF> &lines);

    const PositionTrace *m_trace = nullptr;
    double m_from = 0, m_to = 1; // by whole pixels as the span moves on
    double m_low = 0, m_high = 1;
    qint64 m_drawnTo = 0; // the newest position drawn
    // What the next paint is to draw, when it is nothing but the newest
    // segments: all it is to paint, where that is blank, and from when on
    // the segments run.
    bool m_wholePending = true;
    QRegion m_known, m_blank;
    std::optional<qint64> m_segmentsFrom;
    // Where the curve has been drawn since the plot was drawn whole.
    QRect m_ink;
    std::optional<qint64> m_cursor;
    QPixmap m_background; // the grid, the frame and the axes' numbers
    struct {
        QSize size;
        double from = 0, to = 0, low = 0, high = 0;
    } m_backgroundOf;
    int m_paints = 0;
};

// 位置曲线: the position the window polls, over the last 10 s to 10 min, with
// the readouts an operator checks while turning the shaft. A window of its
// own: it follows what the form shows and sends nothing on the line.
class PositionView : public QWidget {
    Q_OBJECT
public:
    explicit PositionView(QWidget *parent = nullptr);

    // Milliseconds since the epoch; tests set their own.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // Asks for the file to export to (a caption, a filter); an empty name
    // exports nothing. Tests replace it.
    using FileChooser = std::function<QString(const QString &caption, const QString &filter)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    // Shows a message about an export that failed. Tests replace it.
    using MessageBox = std::function<void(const QString &text)>;
    void setMessageBox(MessageBox box) { m_messageBox = std::move(box); }

    // What the form shows.
    void addPosition(qint64 count);
    void positionStale(bool stale);
    void portOpen(bool open);
    void configurationRead(const Configuration &config);

    // The redraw timer's handler. The readouts and the curve are brought up
    // to date as a position comes, at most once in kRedrawMs: one that comes
    // sooner waits for the timer. While none comes, the span moves on once a
    // second (the idle timer).
    void redrawTick();
    static constexpr int kRedrawMs = 100;
    static constexpr int kIdleMs = 1000;
    int redraws() const { return m_redraws; }

    void setPaused(bool paused);
    bool paused() const { return m_paused; }
    // The span shown, in seconds (10 to 600).
    void setSpanSeconds(int seconds);
    int spanSeconds() const { return m_spanSeconds; }
    // A manual range; nothing: the span's own minimum and maximum.
    void setManualRange(std::optional<std::pair<qint64, qint64>> range);

    // The visible span written out; false, with a message, when it could not be.
    bool exportCsv(const QString &path);
    bool exportPng(const QString &path);

    const PositionTrace &trace() const { return m_trace; }
    PositionPlot *plot() const { return m_plot; }
    // The span's end: now, or when it was paused.
    qint64 spanEnd() const;

    QLabel *countLabel, *rateLabel, *directionLabel, *turnsLabel, *minLabel, *maxLabel,
        *cursorLabel;
    QComboBox *spanBox;
    QPushButton *pauseButton, *csvButton, *pngButton;
    QCheckBox *autoBox;
    QSpinBox *lowBox, *highBox;
    QTimer *redrawTimer, *idleTimer;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Every fixed text in the language installed, each readout sized to hold its widest.
    void retranslate();
    // Something changed: redrawn now, or when kRedrawMs have passed since the
    // last redraw. `whole`: the curve is drawn afresh.
    void changed(bool whole);
    void refresh();
    void showReadouts(const PositionTrace::Readouts &r);
    QString cursorText() const;
    void exportAs(bool png);
    const PositionTrace &shown() const { return m_paused ? m_frozen : m_trace; }
    void rangeEdited();

    PositionTrace m_trace;
    PositionTrace m_frozen; // what was held when paused
    PositionPlot *m_plot;
    QLabel *m_spanCaption, *m_lowCaption, *m_highCaption;
    std::function<qint64()> m_clock;
    FileChooser m_chooseFile;
    MessageBox m_messageBox;
    bool m_whole = true;        // the curve is to be drawn afresh
    qint64 m_lastRedraw = 0;    // by the view's clock
    int m_redraws = 0;
    std::optional<std::pair<double, double>> m_autoRange; // low, high
    bool m_paused = false;
    qint64 m_pausedAt = 0;
    int m_spanSeconds = 60;
    std::optional<std::pair<qint64, qint64>> m_manual;
    std::optional<PositionTrace::Readouts> m_shown; // what the readouts show
};

// The view of `form`, made (and fed from then on) at its first call, raised
// at each.
PositionView *openPositionView(Form1 &form);
