// bench-report DIR: turns the files bench/run.sh leaves in DIR (encoder
// traces, driver logs, perf counts, start-up times) into the results table.

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace {
QString g_dir;

QStringList readLines(const QString &name)
{
    QFile f(g_dir + QLatin1Char('/') + name);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

struct Frame {
    double t = 0; // CLOCK_MONOTONIC seconds
    bool rx = false;
    std::vector<int> bytes;
};

// Lines "<monotonic s> <ms> ms  rx|tx  HH HH ... [(note)]" from --trace --trace-monotonic.
std::vector<Frame> readTrace(const QString &name)
{
    std::vector<Frame> frames;
    for (const QString &line : readLines(name)) {
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() < 5 || f[2] != QLatin1String("ms"))
            continue;
        if (line.contains(QLatin1Char('(')))
            continue; // ignored or unanswered frames, split parts
        Frame fr;
        fr.t = f[0].toDouble();
        fr.rx = f[3] == QLatin1String("rx");
        for (int i = 4; i < f.size(); ++i)
            fr.bytes.push_back(f[i].toInt(nullptr, 16));
        frames.push_back(fr);
    }
    return frames;
}

bool isPositionRequest(const Frame &f)
{
    return f.rx && f.bytes.size() == 8 && f.bytes[1] == 0x03 && f.bytes[2] == 0x00 &&
           f.bytes[3] == 0x15 && f.bytes[4] == 0x00 && f.bytes[5] == 0x02;
}

bool isPositionReply(const Frame &f)
{
    return !f.rx && f.bytes.size() == 9 && f.bytes[1] == 0x03 && f.bytes[2] == 0x04;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    // Nearest rank.
    const size_t rank = size_t(std::ceil(p / 100.0 * double(v.size())));
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

struct DriverLog {
    double shown = 0, windowStart = 0, windowEnd = 0;
    QMap<QString, double> values;
    QMap<QString, long> events;
    std::vector<std::pair<double, QString>> text10;
    QStringList messages;
};

DriverLog readDriver(const QString &name)
{
    DriverLog d;
    for (const QString &line : readLines(name)) {
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() < 2)
            continue;
        if (f[0] == QLatin1String("event") && f.size() >= 3) {
            d.events[f.mid(1, f.size() - 2).join(QLatin1Char(' '))] = f.last().toLong();
        } else if (f[1] == QLatin1String("shown")) {
            d.shown = f[0].toDouble();
        } else if (f[1] == QLatin1String("window-start")) {
            d.windowStart = f[0].toDouble();
        } else if (f[1] == QLatin1String("window-end")) {
            d.windowEnd = f[0].toDouble();
        } else if (f[1] == QLatin1String("text10") && f.size() >= 3) {
            d.text10.emplace_back(f[0].toDouble(), f[2]);
        } else if (f[1] == QLatin1String("message")) {
            d.messages << line;
        } else if (f.size() == 2) {
            d.values[f[0]] = f[1].toDouble();
        }
    }
    return d;
}

struct Cadence {
    int requests = 0;
    double rate = NAN, median = NAN, p1 = NAN, p99 = NAN, max = NAN, min = NAN;
};

Cadence cadence(const std::vector<Frame> &trace, double from, double to)
{
    std::vector<double> times;
    for (const Frame &f : trace)
        if (isPositionRequest(f) && f.t >= from && f.t <= to)
            times.push_back(f.t);
    Cadence c;
    c.requests = int(times.size());
    if (times.size() < 2)
        return c;
    std::vector<double> iv;
    for (size_t i = 1; i < times.size(); ++i)
        iv.push_back((times[i] - times[i - 1]) * 1000.0);
    c.rate = double(times.size() - 1) / (times.back() - times.front());
    c.median = percentile(iv, 50);
    c.p99 = percentile(iv, 99);
    c.p1 = percentile(iv, 1);
    c.max = *std::max_element(iv.begin(), iv.end());
    c.min = *std::min_element(iv.begin(), iv.end());
    return c;
}

// "value,unit,event,..." lines of perf stat -x, (or the /proc fallback).
QHash<QString, double> readPerf(const QString &name)
{
    QHash<QString, double> v;
    for (const QString &line : readLines(name)) {
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = line.split(QLatin1Char(','));
        if (f.size() >= 3) {
            bool ok = false;
            const double x = f[0].toDouble(&ok);
            if (ok)
                v[f[2]] = x;
        }
    }
    return v;
}

QString num(double v, int decimals)
{
    return std::isnan(v) ? QStringLiteral("n/a") : QString::number(v, 'f', decimals);
}

QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("**missed**");
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-report DIR\n");
        return 2;
    }
    g_dir = QString::fromLocal8Bit(argv[1]);
    QString out;
    QTextStream o(&out);

    const QStringList machine = readLines(QStringLiteral("machine.txt"));
    const QStringList params = readLines(QStringLiteral("params.txt"));
    o << "Machine: " << machine.join(QStringLiteral("; ")) << "  \n";
    o << "Run: " << params.join(QStringLiteral("; ")) << "\n\n";

    // ---- the tool, polling ----
    const DriverLog poll = readDriver(QStringLiteral("drv-poll.txt"));
    const std::vector<Frame> simTool = readTrace(QStringLiteral("sim-tool.txt"));
    const Cadence tc = cadence(simTool, poll.windowStart, poll.windowEnd);

    std::vector<double> excess;
    int unmatched = 0;
    size_t next = 0;
    for (const Frame &f : simTool) {
        if (!isPositionReply(f) || f.t < poll.windowStart || f.t > poll.windowEnd - 0.2)
            continue;
        const uint32_t pos = uint32_t(f.bytes[3]) << 24 | uint32_t(f.bytes[4]) << 16 |
                             uint32_t(f.bytes[5]) << 8 | uint32_t(f.bytes[6]);
        const QString text = QString::number(pos);
        while (next < poll.text10.size() && poll.text10[next].first < f.t)
            ++next;
        if (next < poll.text10.size() && poll.text10[next].second == text)
            excess.push_back((poll.text10[next].first - f.t) * 1000.0 - 50.0);
        else
            ++unmatched;
    }

    // ---- mbpoll on its own virtual encoder, at the same time ----
    const std::vector<Frame> simMb = readTrace(QStringLiteral("sim-mbpoll.txt"));
    const Cadence mc = cadence(simMb, 0, 1e12);

    const QHash<QString, double> perfTool = readPerf(QStringLiteral("perf-tool.txt"));
    const QHash<QString, double> perfMb = readPerf(QStringLiteral("perf-mbpoll.txt"));
    const QHash<QString, double> perfClosed = readPerf(QStringLiteral("perf-closed.txt"));
    const double perfWindow = [&] {
        const QRegularExpression w(QStringLiteral("cpu window ([0-9.]+)"));
        for (const QString &p : params)
            if (const auto m = w.match(p); m.hasMatch())
                return m.captured(1).toDouble();
        return double(NAN);
    }();
    const double toolCpuMin =
        perfTool.value(QStringLiteral("task-clock"), NAN) / 1000.0 / perfWindow * 60.0;
    const double mbCpuMin =
        perfMb.value(QStringLiteral("task-clock"), NAN) / 1000.0 / perfWindow * 60.0;
    const double ratio = toolCpuMin / mbCpuMin;
    const double toolSelfCpuMin = poll.values.value(QStringLiteral("cpu_s"), NAN) /
                                  poll.values.value(QStringLiteral("window_s"), NAN) * 60.0;

    // ---- port closed ----
    const DriverLog closed = readDriver(QStringLiteral("drv-closed.txt"));
    const double closedCpuMin =
        perfClosed.value(QStringLiteral("task-clock"), NAN) / 1000.0 / perfWindow * 60.0;
    long ownTimerTicks = 0, otherTimerTicks = 0;
    QStringList closedEvents;
    for (auto it = closed.events.cbegin(); it != closed.events.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("timer Timer")))
            ownTimerTicks += it.value();
        else if (it.key().startsWith(QLatin1String("timer ")))
            otherTimerTicks += it.value();
        closedEvents << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    }
    const double closedWindow = closed.values.value(QStringLiteral("window_s"), NAN);

    // ---- memory ----
    const double hwmMb = poll.values.value(QStringLiteral("hwm_kb"), NAN) / 1024.0;
    const double rssGrowthKb = poll.values.value(QStringLiteral("rss_end_kb"), NAN) -
                               poll.values.value(QStringLiteral("rss_start_kb"), NAN);
    std::vector<std::pair<double, double>> mem;
    for (const QString &line : readLines(QStringLiteral("mem-long.txt"))) {
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() == 2)
            mem.emplace_back(f[0].toDouble(), f[1].toDouble());
    }
    const DriverLog longRun = readDriver(QStringLiteral("drv-long.txt"));

    // ---- start-up ----
    std::vector<double> shown, painted, formLoad;
    const QRegularExpression re(
        QStringLiteral("form_load=([0-9.]+) shown=([0-9.]+) painted=([0-9.]+)"));
    for (const QString &line : readLines(QStringLiteral("startup.txt"))) {
        const auto m = re.match(line);
        if (m.hasMatch()) {
            formLoad.push_back(m.captured(1).toDouble());
            shown.push_back(m.captured(2).toDouble());
            painted.push_back(m.captured(3).toDouble());
        }
    }

    o << "| Measure | encoder-config | mbpoll (same line, same run) | Target | Verdict |\n";
    o << "|---|---|---|---|---|\n";
    o << "| Requests per second while polling | " << num(tc.rate, 3) << " (" << tc.requests
      << " requests) | " << num(mc.rate, 3) << " (" << mc.requests << " requests) | 5.00 ± 0.02 | "
      << verdict(std::abs(tc.rate - 5.0) <= 0.02) << " |\n";
    o << "| Request interval median / p1 / p99 / max (ms) | " << num(tc.median, 2) << " / "
      << num(tc.p1, 2) << " / " << num(tc.p99, 2) << " / " << num(tc.max, 2) << " | "
      << num(mc.median, 2) << " / " << num(mc.p1, 2) << " / " << num(mc.p99, 2) << " / "
      << num(mc.max, 2) << " | p1 and p99 within 200 ± 3 | "
      << verdict(std::abs(tc.p99 - 200) <= 3 && std::abs(tc.p1 - 200) <= 3) << " |\n";
    std::vector<double> floorIv;
    for (const QString &line : readLines(QStringLiteral("timer-floor.txt")))
        floorIv.push_back(line.toDouble());
    if (!floorIv.empty())
        o << "| Bare 200 ms sleep on this machine (no Qt), median / p1 / p99 / max (ms) | "
          << num(percentile(floorIv, 50), 2) << " / " << num(percentile(floorIv, 1), 2) << " / "
          << num(percentile(floorIv, 99), 2) << " / "
          << num(*std::max_element(floorIv.begin(), floorIv.end()), 2)
          << " | — | the platform's floor | — |\n";
    o << "| Reply-to-screen excess over 50 ms, median / p99 (ms) | "
      << num(percentile(excess, 50), 2) << " / " << num(percentile(excess, 99), 2) << " ("
      << excess.size() << " replies, " << unmatched << " unmatched) | — | < 3 / < 10 | "
      << verdict(percentile(excess, 50) < 3 && percentile(excess, 99) < 10 && unmatched == 0)
      << " |\n";
    o << "| CPU s per minute, polling | " << num(toolCpuMin, 3) << " (own count "
      << num(toolSelfCpuMin, 3) << ") | " << num(mbCpuMin, 3) << " | ≤ 3 × mbpoll | ratio "
      << num(ratio, 2) << ": " << verdict(ratio <= 3.0) << " |\n";
    o << "| CPU s per minute, port closed | " << num(closedCpuMin, 4) << " | — | 0 | "
      << (ownTimerTicks == 0 ? QStringLiteral("no own timer ran")
                             : QStringLiteral("**own timers ran**"))
      << " |\n";
    o << "| Timer ticks of the tool's own timers while closed (in " << num(closedWindow, 0)
      << " s) | " << ownTimerTicks << " (other timers: " << otherTimerTicks << "; wake-ups "
      << num(perfClosed.value(QStringLiteral("context-switches"), NAN), 0) << ") | — | 0 | "
      << verdict(ownTimerTicks == 0) << " |\n";
    o << "| Wake-ups per second while polling | "
      << num(perfTool.value(QStringLiteral("context-switches"), NAN) / perfWindow, 1) << " | "
      << num(perfMb.value(QStringLiteral("context-switches"), NAN) / perfWindow, 1)
      << " | — | — |\n";
    o << "| Peak resident memory (MB) | " << num(hwmMb, 1) << " | — | < 60 | "
      << verdict(hwmMb < 60) << " |\n";
    if (mem.size() >= 3) {
        // From the first minute on, so start-up allocation does not count as growth.
        double first = mem.front().second;
        for (const auto &s : mem)
            if (s.first >= 60) {
                first = s.second;
                break;
            }
        const double growth = mem.back().second - first;
        const double longHwm = longRun.values.value(QStringLiteral("hwm_kb"), NAN) / 1024.0;
        o << "| Resident growth, minute 1 to " << num(mem.back().first / 60.0, 1) << " (kB; peak "
          << num(longHwm, 1) << " MB) | " << num(growth, 0) << " | — | 0 | " << verdict(growth <= 0)
          << " |\n";
    } else {
        o << "| Resident growth over the polling window (kB; 10-minute run not made) | "
          << num(rssGrowthKb, 0) << " | — | 0 | "
          << (rssGrowthKb <= 0 ? "met" : "see 10-minute run") << " |\n";
    }
    o << "| Start-up to window shown, median of " << shown.size() << " (ms) | "
      << num(percentile(shown, 50), 1) << " (first paint " << num(percentile(painted, 50), 1)
      << ", port probe " << num(percentile(formLoad, 50), 1) << ") | — | < 300 | "
      << verdict(percentile(shown, 50) < 300) << " |\n";
    if (!closedEvents.isEmpty())
        o << "\nEvents while the port was closed: " << closedEvents.join(QStringLiteral(", "))
          << ".\n";
    QStringList pollEvents;
    for (auto it = poll.events.cbegin(); it != poll.events.cend(); ++it)
        pollEvents << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    if (!pollEvents.isEmpty())
        o << "Events while polling (" << num(poll.values.value(QStringLiteral("window_s"), NAN), 0)
          << " s): " << pollEvents.join(QStringLiteral(", ")) << ".\n";
    if (!poll.messages.isEmpty())
        o << "Message boxes while polling: " << poll.messages.join(QStringLiteral(" | ")) << "\n";
    o.flush();

    std::fputs(qPrintable(out), stdout);
    QFile f(g_dir + QStringLiteral("/results.md"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Text))
        f.write(out.toUtf8());
    return 0;
}
