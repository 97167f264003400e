// bench-line: what a hostile line costs the window. The real window on the
// real serial layer against the virtual encoder on a pseudo-terminal, both in
// this process, with random bytes put on the line at the full rate of 115200
// baud 8N1 (11520 bytes a second; what the line cannot take is lost):
//   flood  the whole time, while a message box stays up;
//   noise  in three equal phases while the window polls: continuous, 300 ms
//          bursts with 200 ms of silence, short bursts at random gaps.
// For each it reports how much of the line rate got through (for the noise,
// all its bytes against the continuous phase's time), the requests
// the window sent, and the resident memory before and after; the targets
// are at least half the line rate and growth below 4 MB (flood) and 5 MB
// (noise), and in each phase of the noise at least a tenth of the requests
// the 200 ms poll makes on a quiet line.
//   unplugged  the adapter goes while the window polls: the CPU time the
//          process takes in the 2 s after the window has closed the port,
//          target below 0.5 s (a descriptor left open on the hung-up line
//          would keep the loop busy).
// Prints a markdown table; exits 1 when a target is missed.
//
//   bench-line [--seconds S]    S seconds of noise per run (default 30)

#include "encodersim.h"
#include "form1.h"
#include "line_noise.h"
#include "resident_memory.h"
#include "selector.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

namespace {
constexpr qint64 kLineBytesPerSecond = 11520;

void spinFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool spinUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        spinFor(10);
    }
    return true;
}

double processCpuSeconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The poll's cadence on a quiet line.
constexpr int kRequestsPerSecond = 5;

struct Figures {
    const char *name;
    qint64 bytes = 0;
    qint64 ms = 0;
    qint64 fullRateMs = 0; // the time the noise went at the full line rate
    int requests = 0;
    qint64 rssBefore = 0;
    qint64 rssAfter = 0;
    qint64 growthLimit = 0;
    bool recovered = false;
    bool phased = false;
    int phaseRequests[3] = {0, 0, 0};
    qint64 phaseMs = 0;

    // Each phase of the noise: at least a tenth of the quiet line's requests.
    bool pollingKeptUp() const
    {
        if (!phased)
            return true;
        for (int requests : phaseRequests)
            if (requests * 10 * 1000 < phaseMs * kRequestsPerSecond)
                return false;
        return true;
    }

    double share() const
    {
        return fullRateMs > 0 ? double(bytes) * 1000 / fullRateMs / kLineBytesPerSecond : 0;
    }
    bool met() const
    {
        return share() >= 0.5 && rssAfter - rssBefore < growthLimit && recovered && pollingKeptUp();
    }
};

// The window connected to a fresh encoder; nullptr (and a message) when not.
struct Rig {
    EncoderSim sim;
    Form1 w;
    std::function<void()> whileBoxUp;
    int boxes = 0;

    bool connect()
    {
        w.setMessageBox([this](const QString &, const QString &) {
            ++boxes;
            if (whileBoxUp)
                whileBoxUp();
        });
        QString error;
        if (!sim.open(&error)) {
            std::fprintf(stderr, "bench-line: no pseudo-terminal: %s\n", qPrintable(error));
            return false;
        }
        sim.setPosition(1000);
        w.Form_Load();
        w.Combo1->setEditText(sim.slavePath());
        w.Command1->click();
        return spinUntil([this] { return w.Command2->isEnabled(); }, 10000) &&
               spinUntil([this] { return w.Text10->text() == QLatin1String("1000"); }, 10000);
    }

    // The line is quiet again: the next position shows.
    bool recovers()
    {
        sim.setPosition(424242);
        return spinUntil([this] { return w.Text10->text() == QLatin1String("424242"); }, 10000) &&
               w.MSComm1->portOpen();
    }
};

// Every 10 ms what is due goes out, shaped by `phase` (0 continuous, 1 bursts
// of 300 ms in every 500, 2 short bursts at random gaps; -1 continuous).
qint64 runNoise(Rig &r, int seconds, bool phased, Figures &f)
{
    int phaseAt = 0;
    int requestsAtPhase = int(r.sim.received().size());
    LineNoise lineNoise(20240611);
    QElapsedTimer clock;
    qint64 due = 0;
    qint64 put = 0;
    QTimer noise;
    noise.setInterval(10);
    noise.setTimerType(Qt::PreciseTimer);
    QObject::connect(&noise, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const qint64 owed = now * kLineBytesPerSecond / 1000 - due;
        due += owed;
        const int phase = phased ? int(now * 3 / (seconds * 1000)) : 0;
        if (phased && phase != phaseAt && phase < 3) {
            f.phaseRequests[phaseAt] = int(r.sim.received().size()) - requestsAtPhase;
            requestsAtPhase = int(r.sim.received().size());
            phaseAt = phase;
        }
        const QByteArray bytes = lineNoise.next(phase, now, now, int(owed));
        if (!bytes.isEmpty())
            put += r.sim.putNoise(bytes);
    });
    clock.start();
    noise.start();
    spinFor(seconds * 1000);
    noise.stop();
    if (phased)
        f.phaseRequests[phaseAt] = int(r.sim.received().size()) - requestsAtPhase;
    return put;
}

// Runs the noise and takes the figures around it.
void measure(Figures &f, Rig &r, int seconds, bool phased)
{
    f.rssBefore = residentBytes();
    const int before = int(r.sim.received().size());
    QElapsedTimer clock;
    clock.start();
    f.phased = phased;
    f.bytes = runNoise(r, seconds, phased, f);
    f.ms = clock.elapsed();
    f.phaseMs = f.ms / 3;
    // The noise's phases after the first are quieter by design.
    f.fullRateMs = phased ? f.ms / 3 : f.ms;
    f.requests = int(r.sim.received().size()) - before;
    f.rssAfter = residentBytes();
}

// The flood goes on while a message box is up (a refused preset raises it);
// the noise, in its three phases, while the window polls.
Figures runOnce(bool flood, int seconds)
{
    Figures f{flood ? "flood, a message box up" : "noise in three phases, polling"};
    f.growthLimit = (flood ? 4 : 5) * 1024 * 1024;
    Rig r;
    if (!r.connect())
        return f;
    if (flood) {
        r.whileBoxUp = [&] {
            spinFor(1000); // past the box's own start-up allocations
            measure(f, r, seconds, false);
        };
        r.w.Text9->setText(QStringLiteral("not a number"));
        r.w.Command4->click();
    } else {
        measure(f, r, seconds, true);
    }
    f.recovered = r.recovers();
    return f;
}
// The CPU time the window's process takes in the 2 s after the adapter went
// and the window closed the port; a negative value when that never happened.
double unpluggedCpuSeconds()
{
    Rig r;
    if (!r.connect())
        return -1;
    r.sim.close();
    if (!spinUntil([&r] { return r.boxes > 0 && !r.w.MSComm1->portOpen(); }, 10000))
        return -1;
    const double before = processCpuSeconds();
    spinFor(2000);
    return processCpuSeconds() - before;
}
} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int seconds = 30;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(3, std::atoi(argv[i + 1]));

    const Figures runs[] = {runOnce(true, seconds), runOnce(false, seconds)};
    const double unplugged = unpluggedCpuSeconds();
    std::printf("| Run | Share of the line rate (target >= 50 %%) | Requests sent | "
                "Resident memory before, after | Growth target | Recovered | Verdict |\n"
                "|---|---|---|---|---|---|---|\n");
    bool all = true;
    for (const Figures &f : runs) {
        std::printf("| %s | %.0f %% (%lld bytes in %.1f s) | %d | %lld kB, %lld kB | < %lld MB | "
                    "%s | %s |\n",
                    f.name, 100 * f.share(), static_cast<long long>(f.bytes), f.ms / 1000.0,
                    f.requests, static_cast<long long>(f.rssBefore / 1024),
                    static_cast<long long>(f.rssAfter / 1024),
                    static_cast<long long>(f.growthLimit / (1024 * 1024)),
                    f.recovered ? "yes" : "no", f.met() ? "met" : "**missed**");
        all = all && f.met();
    }
    const Figures &noise = runs[1];
    std::printf("\n| Noise phase | Requests sent (target >= %.1f, a tenth of the quiet line's) |\n"
                "|---|---|\n",
                double(noise.phaseMs) * kRequestsPerSecond / 10000);
    const char *const phases[] = {"continuous", "300 ms bursts, 200 ms silence",
                                  "short bursts at random gaps"};
    for (int i = 0; i < 3; ++i)
        std::printf("| %s | %d |\n", phases[i], noise.phaseRequests[i]);
    const bool quiet = unplugged >= 0 && unplugged < 0.5;
    std::printf("\n| After an unplug | CPU in the 2 s after the port closed (target < 0.5 s) | "
                "Verdict |\n|---|---|---|\n| the adapter gone while polling | %s | %s |\n",
                unplugged < 0 ? "the window did not close the port"
                              : qPrintable(QString::asprintf("%.4f s", unplugged)),
                quiet ? "met" : "**missed**");
    return all && quiet ? 0 : 1;
}
