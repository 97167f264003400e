// End to end: one click at a time on a good line, the window's conversation
// with the virtual encoder is what it has always been. A connect, a few
// polls, "读取参数", "保存配置" unchanged and changed, "置位" and a close are
// recorded as the frames on the wire (in order, each sent on a tick or in
// answer to a reply), the status line, the boxes and the texts of every
// control after each step, and held against good_line_session.txt, recorded
// from the window as it was before the conversation was reworked. Set
// GOOD_LINE_WRITE=FILE to write the record instead of checking it.

#include "window_on_pty.h"

#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

namespace {
constexpr int kWait = 20000;
constexpr int kTickMs = 200;
// A run ends after this much silence: no answer is taken sooner after its request.
constexpr int kFramingMs = 50;

// Knows whether a line is written inside a tick of Timer2: the filter sees
// the timer's event before the window's handler runs, the slot after it.
class TickWatch : public QObject {
public:
    explicit TickWatch(QTimer *timer) : m_timer(timer)
    {
        timer->installEventFilter(this);
        connect(timer, &QTimer::timeout, this, [this] { inTick = false; });
    }
    bool inTick = false;
    int ticks = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_timer && event->type() == QEvent::Timer) {
            inTick = true;
            ++ticks;
        }
        return false;
    }

private:
    QTimer *m_timer;
};

QStringList g_events; // the window's trace and status lines, as they came
QtMessageHandler g_inner = nullptr;
const TickWatch *g_watch = nullptr;

// A frame sent carries the tick it was sent in, or "-" when a reply sent it.
void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (qstrcmp(context.category, "encoder.window") == 0) {
        g_events << QStringLiteral("window ") + text;
    } else if (qstrcmp(context.category, "encoder.line") == 0) {
        const QString tick =
            g_watch && g_watch->inTick ? QString::number(g_watch->ticks) : QStringLiteral("-");
        g_events << QStringLiteral("line ") + text + QLatin1Char('\x1f') + tick;
    }
    if (g_inner)
        g_inner(type, context, text);
}
} // namespace

class TestGoodLineSession : public QObject {
    Q_OBJECT
private slots:
    void conversationIsAsItWas();

private:
    void record(WindowOnPty &t);
    void snapshot(WindowOnPty &t, const QString &step);
    bool afterAnswer(WindowOnPty &t);

    QStringList m_out;
    qsizetype m_seen = 0;
    qsizetype m_boxesSeen = 0;
    qsizetype m_questionsSeen = 0;
    int m_lastTick = 0;
    int m_firstTick = -1;
    qint64 m_lastTxMs = -1;
    qint64 m_firstTickTxMs = -1;
    qint64 m_lastTickTxMs = -1;
    int m_tickFrames = 0;
    QList<qint64> m_answerDelays;
};

bool TestGoodLineSession::afterAnswer(WindowOnPty &t)
{
    const auto accepted = [&t] {
        return std::count_if(t.windowTrace.begin(), t.windowTrace.end(), [](const QString &l) {
            return l.contains(QLatin1String("  rx  ")) && l.contains(QLatin1String("(accepted"));
        });
    };
    const auto before = accepted();
    return QTest::qWaitFor([&] { return accepted() > before; }, kWait);
}

// Takes the lines written since the last call into the record. A frame sent
// on a tick carries how many ticks passed since the last frame a tick sent.
void TestGoodLineSession::record(WindowOnPty &t)
{
    static const QRegularExpression timed(QStringLiteral("^ *(\\d+) ms  (tx|rx)  (.*)$"));
    for (; m_seen < g_events.size(); ++m_seen) {
        QString e = g_events.at(m_seen).section(QLatin1Char('\x1f'), 0, 0);
        const QString tick = g_events.at(m_seen).section(QLatin1Char('\x1f'), 1);
        e.replace(t.sim.slavePath(), QStringLiteral("DEVICE"));
        if (!e.startsWith(QLatin1String("line "))) {
            m_out << e;
            continue;
        }
        const QRegularExpressionMatch m = timed.match(e.mid(5));
        if (!m.hasMatch()) {
            // "open ..." and the like: their time is not what is compared.
            m_out << QStringLiteral("note ") + e.mid(5).section(QStringLiteral(" ms  "), 1);
            continue;
        }
        const qint64 ms = m.captured(1).toLongLong();
        if (m.captured(2) == QLatin1String("rx")) {
            m_out << QStringLiteral("rx ") + m.captured(3);
            if (m_lastTxMs >= 0)
                m_answerDelays << ms - m_lastTxMs;
            continue;
        }
        m_lastTxMs = ms;
        if (tick == QLatin1String("-")) {
            m_out << QStringLiteral("tx on a reply  ") + m.captured(3);
            continue;
        }
        const int n = tick.toInt();
        m_out << QStringLiteral("tx tick +%1  %2").arg(n - m_lastTick).arg(m.captured(3));
        m_lastTick = n;
        if (m_firstTickTxMs < 0) {
            m_firstTickTxMs = ms;
            m_firstTick = n;
        }
        m_lastTickTxMs = ms;
        ++m_tickFrames;
    }
    for (; m_boxesSeen < t.messages.size(); ++m_boxesSeen)
        m_out << QStringLiteral("box %1 | %2")
                     .arg(t.messages.at(m_boxesSeen), t.details.at(m_boxesSeen));
#if __has_include("mainwindow.h") // a window of old asks nothing before a step
    for (; m_questionsSeen < t.questions.size(); ++m_questionsSeen)
        m_out << QStringLiteral("question %1 | %2")
                     .arg(t.questions.at(m_questionsSeen), t.questionDetails.at(m_questionsSeen));
#endif
}

void TestGoodLineSession::snapshot(WindowOnPty &t, const QString &step)
{
    record(t);
    m_out << QStringLiteral("== ") + step;
    QList<QWidget *> ws = t.w.findChildren<QWidget *>();
    std::sort(ws.begin(), ws.end(),
              [](QWidget *a, QWidget *b) { return a->objectName() < b->objectName(); });
    for (QWidget *w : ws) {
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        QString text;
        if (auto *l = qobject_cast<QLabel *>(w))
            text = l->text();
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            text = e->text();
        else if (auto *c = qobject_cast<QComboBox *>(w))
            text = QStringLiteral("%1 [%2]").arg(c->currentText()).arg(c->currentIndex());
        else if (auto *b = qobject_cast<QPushButton *>(w))
            text = b->text();
        else
            continue;
        text.replace(t.sim.slavePath(), QStringLiteral("DEVICE"));
        m_out << QStringLiteral("  %1 = %2%3%4")
                     .arg(name, text, w->isEnabled() ? QString() : QStringLiteral(" (off)"),
                          w->isVisible() ? QString() : QStringLiteral(" (hidden)"));
    }
}

void TestGoodLineSession::conversationIsAsItWas()
{
    WindowOnPty t;
    TickWatch watch(t.w.Timer2);
    g_watch = &watch;
    g_events.clear();
    g_inner = qInstallMessageHandler(onMessage);
    const auto restore = qScopeGuard([] {
        qInstallMessageHandler(g_inner);
        g_watch = nullptr;
    });
    QLoggingCategory::setFilterRules(
        QStringLiteral("encoder.line.debug=true\nencoder.window.debug=true"));
    t.sim.setStepPerSecond(0); // the position stands still: its text is known
    QVERIFY(t.start());
    QCOMPARE(t.w.Timer2->interval(), kTickMs);
    snapshot(t, QStringLiteral("started"));

    QVERIFY(t.openPort(t.sim.slavePath()));
    QVERIFY(t.waitConnected());
    const int polls = t.count(QStringLiteral("position"));
    QVERIFY(
        QTest::qWaitFor([&] { return t.count(QStringLiteral("position")) >= polls + 4; }, kWait));
    QVERIFY(afterAnswer(t));
    snapshot(t, QStringLiteral("connected"));

    // Each click comes just after a poll was answered, and each step waits
    // for its frame and three answers more.
    const auto step = [&](QPushButton *button, const QString &kind, int sent, const QString &name) {
        QVERIFY(afterAnswer(t));
        button->click();
        QVERIFY(QTest::qWaitFor([&] { return t.count(kind) >= sent; }, kWait));
        for (int i = 0; i < 3; ++i)
            QVERIFY(afterAnswer(t));
        snapshot(t, name);
    };
    step(t.w.Command2, QStringLiteral("config"), 2, QStringLiteral("读取参数"));
    step(t.w.Command3, QStringLiteral("save"), 1, QStringLiteral("保存配置, unchanged"));
    auto *resolution = t.w.findChild<QLineEdit *>(QStringLiteral("Text4"));
    auto *upper = t.w.findChild<QLineEdit *>(QStringLiteral("Text7"));
    auto *preset = t.w.findChild<QLineEdit *>(QStringLiteral("Text9"));
    QVERIFY(resolution && upper && preset);
    resolution->setText(QStringLiteral("2048"));
    upper->setText(QStringLiteral("100000"));
    step(t.w.Command3, QStringLiteral("save"), 2, QStringLiteral("保存配置, changed"));
    preset->setText(QStringLiteral("12345"));
    step(t.w.Command4, QStringLiteral("preset"), 1, QStringLiteral("置位 12345"));
    step(t.w.Command2, QStringLiteral("config"), 3, QStringLiteral("读取参数 again"));

    QVERIFY(afterAnswer(t));
    t.w.Command1->click();
    QVERIFY(!t.w.MSComm1->portOpen());
    // Whatever was still on its way arrives and is traced.
    QTest::qWait(3 * kTickMs);
    snapshot(t, QStringLiteral("closed"));

    // The timing: a frame a tick, ticks no faster than their interval, and
    // each answer taken only after the silence that ends a run.
    QVERIFY(m_tickFrames > 20);
    QVERIFY2(m_lastTickTxMs - m_firstTickTxMs >= (m_lastTick - m_firstTick) * kTickMs * 9 / 10,
             qPrintable(QStringLiteral("%1 ticks in %2 ms")
                            .arg(m_lastTick)
                            .arg(m_lastTickTxMs - m_firstTickTxMs)));
    QVERIFY(!m_answerDelays.isEmpty());
    for (qint64 delay : m_answerDelays)
        QVERIFY2(delay >= kFramingMs, qPrintable(QStringLiteral("an answer taken %1 ms after its "
                                                                "request")
                                                     .arg(delay)));

    const QString written = qEnvironmentVariable("GOOD_LINE_WRITE");
    if (!written.isEmpty()) {
        QFile out(written);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write((m_out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        return;
    }
    QFile golden(QStringLiteral(GOOD_LINE_SESSION));
    QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(golden.fileName()));
    const QStringList expected =
        QString::fromUtf8(golden.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < std::min(expected.size(), m_out.size()); ++i)
        QVERIFY2(m_out.at(i) == expected.at(i),
                 qPrintable(QStringLiteral("line %1:\n  was: %2\n  now: %3")
                                .arg(i + 1)
                                .arg(expected.at(i), m_out.at(i))));
    QCOMPARE(m_out.size(), expected.size());
}

QTEST_MAIN(TestGoodLineSession)
#include "tst_good_line_session.moc"
