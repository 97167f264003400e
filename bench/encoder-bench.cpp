// encoder-bench: drives the real window as an operator would (pick the port,
// press the open button) with no display, and logs on CLOCK_MONOTONIC, the
// clock of the virtual encoder's --trace-monotonic stamps, when the window
// was shown and each time the position field changed.
//
//   encoder-bench --port PATH --seconds S --log FILE   poll for S seconds
//   encoder-bench --seconds S --log FILE               port left closed
//   encoder-bench --startup N                          N start-ups, one per line
//   encoder-bench --timer-floor N                      N bare 200 ms sleeps, no Qt
// --count-events adds counts of timer ticks, notifications and paints by receiver.

#include "form1.h"
#include "selector.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
qint64 nowNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double seconds(qint64 ns)
{
    return double(ns) / 1e9;
}

struct Usage {
    double cpu = 0; // user + system, seconds
    long voluntary = 0, involuntary = 0;
};

Usage usage()
{
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    Usage u;
    u.cpu = double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
            double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    u.voluntary = r.ru_nvcsw;
    u.involuntary = r.ru_nivcsw;
    return u;
}

long statusKb(const char *key)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0 && line[n] == ':')
            kb = std::strtol(line + n + 1, nullptr, 10);
    std::fclose(f);
    return kb;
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

// Watches the window for its first show and first paint.
class ShowWatcher : public QObject {
public:
    qint64 shownNs = 0, paintedNs = 0;
    std::function<void()> onPainted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !shownNs)
            shownNs = nowNs();
        if (event->type() == QEvent::Paint && !paintedNs) {
            paintedNs = nowNs();
            if (onPainted)
                QTimer::singleShot(0, onPainted);
        }
        return false;
    }
};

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
int startupRuns(const char *self, int runs)
{
    for (int i = 0; i < runs; ++i) {
        const std::string t0 = std::to_string(nowNs());
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl(self, self, "--startup-child", t0.c_str(), static_cast<char *>(nullptr));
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
} // namespace

int main(int argc, char *argv[])
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--startup-child") == 0)
            return startupChild(1, argv, std::atoll(argv[i + 1]));
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--timer-floor") == 0)
            return timerFloor(std::atoi(argv[i + 1]));
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--startup") == 0)
            return startupRuns("/proc/self/exe", std::atoi(argv[i + 1]));

    QApplication app(argc, argv);
    QCommandLineParser p;
    p.addOption(
        {QStringLiteral("port"), QStringLiteral("Device to open."), QStringLiteral("PATH")});
    p.addOption({QStringLiteral("seconds"), QStringLiteral("Length of the run."),
                 QStringLiteral("S"), QStringLiteral("60")});
    p.addOption(
        {QStringLiteral("settle"),
         QStringLiteral("Seconds after opening before CPU is counted (configuration load)."),
         QStringLiteral("S"), QStringLiteral("2")});
    p.addOption({QStringLiteral("count-events"),
                 QStringLiteral("Count timer, socket and paint events (costs some CPU).")});
    p.addOption({QStringLiteral("log"), QStringLiteral("Log file."), QStringLiteral("FILE")});
    p.process(app);

    FILE *log = std::fopen(qPrintable(p.value(QStringLiteral("log"))), "w");
    if (!log) {
        std::fprintf(stderr, "encoder-bench: --log FILE is needed\n");
        return 2;
    }
    const QString port = p.value(QStringLiteral("port"));
    const double runSeconds = p.value(QStringLiteral("seconds")).toDouble();
    const double settle = p.value(QStringLiteral("settle")).toDouble();

    // Buffered in memory until the end, so logging adds no writes to the run.
    // About 110 bytes a second are logged; the buffer is sized for the run and
    // written through now, or its pages, faulted in as the log grows, would be
    // counted as the window's resident growth.
    const size_t bufferSize = std::max<size_t>(size_t(runSeconds + settle + 10) * 256, 1 << 16);
    const std::unique_ptr<char[]> buffer(new char[bufferSize]);
    std::memset(buffer.get(), ' ', bufferSize);
    std::setvbuf(log, buffer.get(), _IOFBF, bufferSize);

    Form1 form;
    form.setMessageBox([log](const QString &text, const QString &informative) {
        std::fprintf(log, "%.6f message %s %s\n", seconds(nowNs()), qPrintable(text),
                     qPrintable(informative));
    });
    EventCounter counter(form);
    if (p.isSet(QStringLiteral("count-events")))
        app.installEventFilter(&counter);
    QObject::connect(form.Text10, &QLineEdit::textChanged, [log](const QString &text) {
        std::fprintf(log, "%.6f text10 %s\n", seconds(nowNs()), qPrintable(text));
    });

    // Connected after the window's own handler: stamps the moment a request went to the port.
    QObject::connect(form.Timer2, &QTimer::timeout,
                     [log] { std::fprintf(log, "%.6f tick2\n", seconds(nowNs())); });

    form.Form_Load();
    form.show();
    std::fprintf(log, "%.6f shown\n", seconds(nowNs()));

    Usage start;
    long rssStart = 0;
    QTimer::singleShot(0, &form, [&] {
        if (!port.isEmpty()) {
            form.Combo1->showUnselected(port);
            form.Command1->click();
            std::fprintf(log, "%.6f open %s %s\n", seconds(nowNs()), qPrintable(port),
                         form.MSComm1->portOpen() ? "ok" : "failed");
        }
        QTimer::singleShot(int(settle * 1000), Qt::PreciseTimer, &form, [&] {
            start = usage();
            rssStart = statusKb("VmRSS");
            std::fprintf(log, "%.6f window-start\n", seconds(nowNs()));
            counter.counting = true;
            QTimer::singleShot(int(runSeconds * 1000), Qt::PreciseTimer, &form, [&] {
                counter.counting = false;
                const Usage end = usage();
                const double t = seconds(nowNs());
                std::fprintf(log, "%.6f window-end\n", t);
                std::fprintf(log, "cpu_s %.6f\nwindow_s %.3f\n", end.cpu - start.cpu, runSeconds);
                std::fprintf(log, "voluntary_switches %ld\ninvoluntary_switches %ld\n",
                             end.voluntary - start.voluntary, end.involuntary - start.involuntary);
                std::fprintf(log, "rss_start_kb %ld\nrss_end_kb %ld\nhwm_kb %ld\n", rssStart,
                             statusKb("VmRSS"), statusKb("VmHWM"));
                for (auto it = counter.counts.cbegin(); it != counter.counts.cend(); ++it)
                    std::fprintf(log, "event %s %ld\n", qPrintable(it.key()), it.value());
                app.quit();
            });
        });
    });
    const int rc = app.exec();
    std::fclose(log);
    return rc;
}
