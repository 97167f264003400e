// encoder-bench: drives the real window as an operator would (pick the port,
// press the open button) and logs on CLOCK_MONOTONIC, the clock of the
// virtual encoder's --trace-monotonic stamps, each request sent and each
// change of the position field. CPU, wake-ups and memory are counted from
// outside (bench-probe).
//
//   encoder-bench --port PATH --log FILE [--seconds S]  poll until SIGTERM (or S seconds)
//   encoder-bench --log FILE [--seconds S]              port left closed
//   encoder-bench --pixels PREFIX --port PATH          screenshots and exposes (X11)
//   encoder-bench --startup N                          N start-ups, one per line
//   encoder-bench --timer-floor N                      N bare 200 ms sleeps, no Qt
// --inactive  another window is active, not the tool's
// --count-events  counts timer ticks, notifications and paints by receiver
// --x11-shm  keeps Qt's MIT-SHM image transfer, which the tool turns off
// --view  the live position view open beside the window

#include "form1.h"
#include "position_view.h"
#include "proc_counts.h"
#include "selector.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCommandLineParser>
#include <QCursor>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
qint64 nowNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A moment and a number noted during the run.
struct Stamp {
    qint64 ns;
    qint64 value;
};

double seconds(qint64 ns)
{
    return double(ns) / 1e9;
}

bool hasFlag(int argc, char *argv[], const char *flag)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], flag) == 0)
            return true;
    return false;
}

// The same choice as the tool's main(): no MIT-SHM unless asked for.
void chooseImageTransfer(bool keepShm)
{
    if (!keepShm && !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

// Counts the timer events and socket notifications the event loop delivers,
// by whose they are: the window's own timers, or anything else in the process.
class EventCounter : public QObject {
public:
    explicit EventCounter(const Form1 &form) : m_form(form) {}
    bool counting = false;
    QHash<QString, long> counts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!counting)
            return false;
        if (event->type() == QEvent::Timer) {
            QString who;
            if (watched == m_form.Timer1 || watched == m_form.Timer2 || watched == m_form.Timer3)
                who = watched->objectName();
            else
                who = QStringLiteral("other:") +
                      QString::fromLatin1(watched->metaObject()->className());
            ++counts[QStringLiteral("timer ") + who];
        } else if (event->type() == QEvent::SockAct) {
            ++counts[QStringLiteral("socket-notifier")];
        } else if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            ++counts[QStringLiteral("paint ") + watched->objectName()];
        }
        return false;
    }

private:
    const Form1 &m_form;
};

// Watches a widget or window for its first show, first paint and every expose.
class ShowWatcher : public QObject {
public:
    qint64 shownNs = 0, paintedNs = 0;
    int exposes = 0;
    std::function<void()> onPainted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !shownNs)
            shownNs = nowNs();
        if (event->type() == QEvent::Expose)
            ++exposes;
        if (event->type() == QEvent::Paint && !paintedNs) {
            paintedNs = nowNs();
            if (onPainted)
                QTimer::singleShot(0, onPainted);
        }
        return false;
    }
};

// A window of its own that takes the activation away from the tool's.
std::unique_ptr<QWidget> takeActivation()
{
    auto other = std::make_unique<QWidget>();
    other->setWindowTitle(QStringLiteral("another program"));
    other->setGeometry(1000, 0, 40, 40);
    other->show();
    other->activateWindow();
    return other;
}

int startupChild(int argc, char *argv[], qint64 t0)
{
    QApplication app(argc, argv);
    const qint64 appNs = nowNs();
    Form1 form;
    form.setMessageBox([](const QString &, const QString &) {});
    ShowWatcher watch;
    form.installEventFilter(&watch);
    const qint64 loadStart = nowNs();
    form.Form_Load();
    const qint64 loadEnd = nowNs();
    form.show();
    watch.onPainted = [&app] { app.quit(); };
    app.exec();
    std::printf("startup_ms app=%.2f form_load=%.2f shown=%.2f painted=%.2f\n", (appNs - t0) / 1e6,
                (loadEnd - loadStart) / 1e6, (watch.shownNs - t0) / 1e6,
                (watch.paintedNs - t0) / 1e6);
    return 0;
}

// Each run is a fresh process, timed from just before exec.
int startupRuns(const char *self, int runs, bool keepShm)
{
    for (int i = 0; i < runs; ++i) {
        const std::string t0 = std::to_string(nowNs());
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl(self, self, "--startup-child", t0.c_str(), keepShm ? "--x11-shm" : "--",
                    static_cast<char *>(nullptr));
            std::_Exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 1;
    }
    return 0;
}

// What this machine allows: a bare thread sleeping to absolute 200 ms
// deadlines, no Qt; prints each interval in ms.
int timerFloor(int ticks)
{
    timespec next{};
    ::clock_gettime(CLOCK_MONOTONIC, &next);
    qint64 last = nowNs();
    for (int i = 0; i < ticks; ++i) {
        next.tv_nsec += 200000000;
        if (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        const qint64 now = nowNs();
        std::printf("%.3f\n", (now - last) / 1e6);
        last = now;
    }
    return 0;
}

double ownCpuSeconds()
{
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop until done() or timeoutMs; false on the timeout.
bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    const qint64 end = nowNs() + qint64(timeoutMs) * 1000000;
    while (!done()) {
        if (nowNs() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void spinFor(int ms)
{
    const qint64 end = nowNs() + qint64(ms) * 1000000;
    while (nowNs() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// What the X server shows where the window is, as raw RGB (PPM).
bool grab(const QWidget &form, const QString &file)
{
    const QRect r = form.frameGeometry();
    const QImage image = form.screen()
                             ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB888);
    return !image.isNull() && image.save(file, "PPM");
}

// Screenshots of what the X server shows: after the position field has been
// repainted many times and once more to a fixed text, then after the window
// has been covered and uncovered N times; prints the cost of those exposes.
int pixels(Form1 &form, const QString &port, const QString &prefix, int exposes,
           const QString &serverPid)
{
    // A steady text cursor, so no picture depends on the blink's phase, and
    // the pointer off the window, so no control is drawn hovered.
    QApplication::setCursorFlashTime(0);
    QCursor::setPos(form.screen(), form.screen()->size().width() - 1,
                    form.screen()->size().height() - 1);
    form.move(0, 0);
    form.show();
    if (!spinUntil([&] { return form.windowHandle() && form.windowHandle()->isExposed(); }, 5000))
        return 1;
    form.Combo1->showUnselected(port);
    form.Command1->click();
    // Connected (the configuration, check and version loaded), then fifteen
    // polls of a moving position.
    if (!form.MSComm1->portOpen() || !spinUntil([&] { return form.Command2->isEnabled(); }, 5000))
        return 1;
    spinFor(3000);
    form.Command1->click();
    form.Text10->setText(QStringLiteral("1234567"));
    spinFor(500);
    if (!grab(form, prefix + QStringLiteral("-repainted.ppm")))
        return 1;

    ShowWatcher watch;
    form.windowHandle()->installEventFilter(&watch);
    // A bare window that Qt never paints, so only the tool's window draws.
    QWindow cover;
    cover.setGeometry(form.geometry());
    proc::Counts server0, server1;
    proc::read(serverPid.toStdString(), server0);
    const double cpu0 = ownCpuSeconds();
    const qint64 t0 = nowNs();
    for (int i = 0; i < exposes; ++i) {
        cover.show();
        if (!spinUntil([&] { return cover.isExposed(); }, 5000))
            return 1;
        const int seen = watch.exposes;
        cover.hide();
        if (!spinUntil([&] { return watch.exposes > seen && form.windowHandle()->isExposed(); },
                       5000))
            return 1;
    }
    // A round trip, so the server has drawn the last expose.
    grab(form, prefix + QStringLiteral("-exposed.ppm"));
    const qint64 t1 = nowNs();
    const double cpu1 = ownCpuSeconds();
    proc::read(serverPid.toStdString(), server1);
    std::printf("exposes %d wall_ms %.3f tool_cpu_ms %.3f server_cpu_ms %.3f\n", exposes,
                (t1 - t0) / 1e6, (cpu1 - cpu0) * 1e3, (server1.cpuNs - server0.cpuNs) / 1e6);
    return 0;
}

// SIGTERM and SIGINT end the event loop, so the log is written out. They are
// blocked in every thread and taken by one that waits for nothing else, so
// the window's event loop has no descriptor of the benchmark's to poll.
void blockTermination()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void quitOnTermination()
{
    std::thread([] {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGINT);
        int signal = 0;
        if (::sigwait(&set, &signal) == 0)
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }).detach();
}
} // namespace

int main(int argc, char *argv[])
{
    const bool keepShm = hasFlag(argc, argv, "--x11-shm");
    chooseImageTransfer(keepShm);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--startup-child") == 0)
            return startupChild(1, argv, std::atoll(argv[i + 1]));
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--timer-floor") == 0)
            return timerFloor(std::atoi(argv[i + 1]));
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--startup") == 0)
            return startupRuns("/proc/self/exe", std::atoi(argv[i + 1]), keepShm);

    // Before any thread starts, so that each inherits it.
    blockTermination();
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.addOption(
        {QStringLiteral("port"), QStringLiteral("Device to open."), QStringLiteral("PATH")});
    p.addOption({QStringLiteral("seconds"),
                 QStringLiteral("Length of the run after opening; 0 runs until SIGTERM or SIGINT."),
                 QStringLiteral("S"), QStringLiteral("0")});
    p.addOption({QStringLiteral("settle"),
                 QStringLiteral("Seconds after opening before events are counted."),
                 QStringLiteral("S"), QStringLiteral("5")});
    p.addOption({QStringLiteral("count-events"),
                 QStringLiteral("Count timer, socket and paint events (costs some CPU).")});
    p.addOption({QStringLiteral("inactive"),
                 QStringLiteral("Activate another window, so the tool's is inactive.")});
    p.addOption({QStringLiteral("x11-shm"), QStringLiteral("Keep Qt's MIT-SHM image transfer.")});
    p.addOption({QStringLiteral("view"), QStringLiteral("Open the live position view.")});
    p.addOption({QStringLiteral("pixels"),
                 QStringLiteral("Take screenshots to PREFIX-*.ppm and time exposes."),
                 QStringLiteral("PREFIX")});
    p.addOption({QStringLiteral("exposes"), QStringLiteral("Exposes to time with --pixels."),
                 QStringLiteral("N"), QStringLiteral("50")});
    p.addOption({QStringLiteral("server-pid"),
                 QStringLiteral("The X server's process, for its CPU with --pixels."),
                 QStringLiteral("PID"), QStringLiteral("0")});
    p.addOption({QStringLiteral("log"), QStringLiteral("Log file."), QStringLiteral("FILE")});
    p.process(app);
    const QString port = p.value(QStringLiteral("port"));

    Form1 form;
    if (p.isSet(QStringLiteral("pixels"))) {
        form.setMessageBox([](const QString &, const QString &) {});
        form.Form_Load();
        return pixels(form, port, p.value(QStringLiteral("pixels")),
                      p.value(QStringLiteral("exposes")).toInt(),
                      p.value(QStringLiteral("server-pid")));
    }

    FILE *log = std::fopen(qPrintable(p.value(QStringLiteral("log"))), "w");
    if (!log) {
        std::fprintf(stderr, "encoder-bench: --log FILE is needed\n");
        return 2;
    }
    const double runSeconds = p.value(QStringLiteral("seconds")).toDouble();
    const double settle = p.value(QStringLiteral("settle")).toDouble();

    // Buffered in memory until the end, so logging adds no writes to the run.
    // About 150 bytes a second are logged; the buffer is sized for the run (a
    // quarter of an hour when it runs until told to stop) and
    // written through now, or its pages, faulted in as the log grows, would be
    // counted as the window's resident growth.
    const size_t bufferSize = std::max<size_t>(size_t(std::max(runSeconds, 900.0)) * 256, 1 << 16);
    const std::unique_ptr<char[]> buffer(new char[bufferSize]);
    std::memset(buffer.get(), ' ', bufferSize);
    std::setvbuf(log, buffer.get(), _IOFBF, bufferSize);

    form.setMessageBox([log](const QString &text, const QString &informative) {
        std::fprintf(log, "%.6f message %s %s\n", seconds(nowNs()), qPrintable(text),
                     qPrintable(informative));
    });
    EventCounter counter(form);
    if (p.isSet(QStringLiteral("count-events")))
        app.installEventFilter(&counter);
    // The position shown and each tick, two a poll, are noted as numbers and
    // formatted at the end: a line formatted each time cost about 1 % of the
    // window's instructions while polling, counted as the window's own. The
    // room is taken, and touched, now, as the buffer above is.
    const size_t stampRoom = size_t(std::max(runSeconds, 900.0)) * 8;
    std::vector<Stamp> shownStamps(stampRoom);
    std::vector<Stamp> tickStamps(stampRoom);
    size_t shownCount = 0;
    size_t tickCount = 0;
    QObject::connect(form.Text10, &QLineEdit::textChanged, [&](const QString &text) {
        bool number = false;
        const qint64 value = text.toLongLong(&number);
        if (number && shownCount < shownStamps.size())
            shownStamps[shownCount++] = {nowNs(), value};
        else
            std::fprintf(log, "%.6f text10 %s\n", seconds(nowNs()), qPrintable(text));
    });

    // Passes of the event loop: each is one return from poll(), asleep before or not.
    long passes = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                     [&passes] { ++passes; });
    // Connected after the window's own handler: stamps the moment a request went to the port.
    QObject::connect(form.Timer2, &QTimer::timeout, [&] {
        if (tickCount < tickStamps.size())
            tickStamps[tickCount++] = {nowNs(), passes};
        else
            std::fprintf(log, "%.6f tick2 %ld\n", seconds(nowNs()), passes);
    });

    form.Form_Load();
    form.show();
    if (p.isSet(QStringLiteral("view")))
        openPositionView(form);
    std::unique_ptr<QWidget> other;
    if (p.isSet(QStringLiteral("inactive")))
        other = takeActivation();
    std::fprintf(log, "%.6f shown\n", seconds(nowNs()));

    QTimer::singleShot(0, &form, [&] {
        if (!port.isEmpty()) {
            form.Combo1->showUnselected(port);
            form.Command1->click();
            std::fprintf(log, "%.6f open %s %s\n", seconds(nowNs()), qPrintable(port),
                         form.MSComm1->portOpen() ? "ok" : "failed");
        }
        QTimer::singleShot(int(settle * 1000), Qt::PreciseTimer, &form, [&] {
            std::fprintf(log, "%.6f counting active=%d\n", seconds(nowNs()),
                         int(form.isActiveWindow()));
            counter.counting = true;
        });
        if (runSeconds > 0)
            QTimer::singleShot(int(runSeconds * 1000), Qt::PreciseTimer, &app,
                               &QCoreApplication::quit);
    });
    quitOnTermination();
    const int rc = app.exec();
    std::fprintf(log, "%.6f end active=%d\n", seconds(nowNs()), int(form.isActiveWindow()));
    for (size_t i = 0; i < shownCount; ++i)
        std::fprintf(log, "%.6f text10 %lld\n", seconds(shownStamps[i].ns),
                     static_cast<long long>(shownStamps[i].value));
    for (size_t i = 0; i < tickCount; ++i)
        std::fprintf(log, "%.6f tick2 %lld\n", seconds(tickStamps[i].ns),
                     static_cast<long long>(tickStamps[i].value));
    for (auto it = counter.counts.cbegin(); it != counter.counts.cend(); ++it)
        std::fprintf(log, "event %s %ld\n", qPrintable(it.key()), it.value());
    std::fclose(log);
    return rc;
}
