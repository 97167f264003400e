// bench-report DIR: turns the files bench/run.sh leaves in DIR (the list of
// instances, bench-probe counts at the start and end of each round's window,
// encoder traces, driver logs, start-up times, screenshots, expose costs,
// encoder-cli times) into DIR/results.md and prints it.
//
// Every figure is a median over the instances of a variant, all rounds
// pooled, with the smallest and largest instance beside it, and a target is
// judged by the median. A ratio between two variants is the median of the
// rounds' ratios of their medians, with the range of those.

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
#include <cstring>
#include <functional>
#include <vector>

namespace {
// The directory from the last command-line argument. main sets it before the first file is read;
// readLines puts it in front of each name it is given, and results.md is written to the same
// place.
QString g_dir;

// A file that cannot be opened gives the same empty list as an empty one, so a measurement that
// was not made shows up further on as missing data and does not stop the report. Dropping empty
// parts also removes the piece after the last newline.
QStringList readLines(const QString &name)
{
    QFile f(g_dir + QLatin1Char('/') + name);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Runs of spaces count as one separator, so padded columns still split into the expected number of
// words, and the parsers below recognise a line largely by that number. Tabs do not separate.
QStringList words(const QString &line)
{
    return line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Works on its own copy, so the caller's order survives the sort. An even number of values has its
// 50th percentile taken as the mean of the middle two; other cases use the nearest rank and return
// a value that was really measured. NaN comes back when nothing is left to rank.
double percentile(std::vector<double> v, double p)
{
    // NaN stands for "not measured" throughout. It has to go before the sort, because it compares
    // false with everything and so breaks the ordering std::sort requires.
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    // For 1, 2, 3, 10 this gives (2 + 3) / 2 = 2.5, where the nearest rank below would give 2.
    if (p == 50 && v.size() % 2 == 0)
        return (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    // Nearest rank.
    const size_t rank = size_t(std::ceil(p / 100.0 * double(v.size())));
    // The rank counts from 1, hence the -1. With 150 values, p = 99 gives 148.5, rounded up to
    // rank 149, index 148. The clamp turns the rank 0 of p = 0 into the smallest value instead of
    // an index before the start.
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

// The summary of one figure over instances or rounds. n counts the values that were left after
// dropping NaN; with n = 0 the three figures stay NaN, which passes on through later arithmetic
// and makes a comparison with a target false.
struct Stat {
    double median = NAN, min = NAN, max = NAN;
    int n = 0;
};

// Drops NaN here as well as in percentile, because n, min and max are taken from the same vector:
// an instance without the figure neither counts in n nor disturbs the range.
Stat stat(std::vector<double> v)
{
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
    Stat s;
    s.n = int(v.size());
    if (v.empty())
        return s;
    s.median = percentile(v, 50);
    s.min = *std::min_element(v.begin(), v.end());
    s.max = *std::max_element(v.begin(), v.end());
    return s;
}

// Missing figures print as n/a, so the rows can be built without checking first whether a
// measurement was made.
QString num(double v, int decimals)
{
    return std::isnan(v) ? QStringLiteral("n/a") : QString::number(v, 'f', decimals);
}

// "median (min–max)"
QString spread(const Stat &s, int decimals)
{
    // n is the number of usable values, not of instances: three instances of which one has the
    // figure print as a single number without a range.
    if (s.n == 0)
        return QStringLiteral("n/a");
    if (s.n == 1)
        return num(s.median, decimals);
    return QStringLiteral("%1 (%2–%3)")
        .arg(num(s.median, decimals), num(s.min, decimals), num(s.max, decimals));
}

// Callers pass the result of a comparison with a target. A missing figure is NaN, and a comparison
// such as NaN <= 0.85 is false, so a target without data is reported as missed.
QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("**missed**");
}

// ---- the station ------------------------------------------------------------------

// The station's own time per unit, from "encoder answers" to its result (the log's
// "ms"), against a whole `encoder-cli write` of the same configuration (start-up, write,
// read-back; from cli.txt) plus one position poll interval.
QString stationRow(QStringList &problems)
{
    // In milliseconds, added to the median of `encoder-cli write` to make the limit: with a write
    // median of 300 ms the station may take 500 ms.
    constexpr double kPollIntervalMs = 200;
    std::vector<double> unitMs;
    for (const QString &line : readLines(QStringLiteral("station-ms.txt")))
        unitMs.push_back(line.toDouble());
    std::vector<double> writeMs;
    // Of the three-word lines in cli.txt just the "write" ones matter here. The second word is in
    // microseconds and is divided down to the milliseconds that station-ms.txt is compared in.
    for (const QString &line : readLines(QStringLiteral("cli.txt"))) {
        const QStringList f = words(line);
        if (f.size() == 3 && f[0] == QLatin1String("write"))
            writeMs.push_back(f[1].toDouble() / 1000.0);
    }
    // The exit status file decides whether the station took part at all. Without it the row says
    // "not built" and no problem is recorded, so a run without the station can still end with
    // status 0.
    const QStringList rc = readLines(QStringLiteral("station-rc.txt"));
    if (rc.isEmpty())
        return QStringLiteral("| The station's time per unit | not built | — | — | — |\n");
    const Stat unit = stat(unitMs), write = stat(writeMs);
    const bool ok = rc.first() == QLatin1String("0");
    // A batch that ended with another status than 0 misses the target however fast it was, and so
    // does one without unit times. If cli.txt has no writes the limit is NaN and the comparison
    // fails.
    const bool met = ok && unit.n > 0 && unit.median <= write.median + kPollIntervalMs;
    // Recorded as a problem besides the missed verdict, because problems change the exit status of
    // the report and verdicts do not.
    if (!ok)
        problems << QStringLiteral("the station's batch did not end with every unit OK");
    return QStringLiteral("| The station's time per unit, encoder answers → OK, ≤ `encoder-cli "
                          "write` + one poll interval (%1 ms) | %2 ms (median of %3 units) | "
                          "`encoder-cli write` %4 ms (median of %5) | %6 | %7 |\n")
        .arg(num(kPollIntervalMs, 0), spread(unit, 0))
        .arg(unit.n)
        .arg(spread(write, 0))
        .arg(write.n)
        .arg(verdict(met),
             met ? QStringLiteral("—") : QStringLiteral("station exit status %1").arg(rc.first()));
}

// ---- encoder traces -----------------------------------------------------------

struct Frame {
    // The same clock as the bench-probe stamps and, as readDriverLog uses them, the driver log's
    // times; that is what lets frames be cut to a probe window and matched with the field.
    double t = 0; // CLOCK_MONOTONIC seconds
    bool rx = false;
    std::vector<int> bytes;
};

// Lines "<monotonic s> <ms> ms  rx|tx  HH HH ... [(note)]" from --trace --trace-monotonic.
std::vector<Frame> readTrace(const QString &name)
{
    // Frames come back in the order of the file. readDriverLog walks them forward once beside the
    // log, so that order has to be the order in time.
    std::vector<Frame> frames;
    for (const QString &line : readLines(name)) {
        const QStringList f = words(line);
        // The words are the monotonic seconds, the milliseconds, "ms", the direction and then at
        // least one byte, so a frame has five or more. Testing the third word keeps other trace
        // output out.
        if (f.size() < 5 || f[2] != QLatin1String("ms"))
            continue;
        if (line.contains(QLatin1Char('(')))
            continue; // ignored or unanswered frames, split parts
        Frame fr;
        fr.t = f[0].toDouble();
        fr.rx = f[3] == QLatin1String("rx");
        // Bytes are written in hexadecimal, hence the base 16. They start at the fifth word and
        // run to the end of the line, which holds because lines with a note in brackets were
        // skipped above.
        for (int i = 4; i < f.size(); ++i)
            fr.bytes.push_back(f[i].toInt(nullptr, 16));
        frames.push_back(fr);
    }
    return frames;
}

// A read of the two position registers, of any slave.
bool isPositionRequest(const Frame &f)
{
    // Function 3, first register 0x0015, two registers: six bytes and the two of the CRC make 8.
    // The slave address in byte 0 and the CRC are not compared.
    return f.rx && f.bytes.size() == 8 && f.bytes[1] == 0x03 && f.bytes[2] == 0x00 &&
           f.bytes[3] == 0x15 && f.bytes[4] == 0x00 && f.bytes[5] == 0x02;
}

// Address, function 3, a byte count of 4, the four data bytes and the CRC make 9 bytes. A reply
// does not name the registers it answers for, so the reply to another read of two registers would
// match too.
bool isPositionReply(const Frame &f)
{
    return !f.rx && f.bytes.size() == 9 && f.bytes[1] == 0x03 && f.bytes[2] == 0x04;
}

// How regularly one instance polled within its window. The rate is in requests per second, the
// other figures are intervals in milliseconds; they stay NaN when fewer than two requests fall
// inside, since that leaves no interval.
struct Cadence {
    int requests = 0;
    double rate = NAN, median = NAN, p1 = NAN, p99 = NAN, max = NAN;
};

// Keeps the position requests between the two probe times, both ends included, and works on the
// gaps between neighbours. Other traffic in the trace, such as configuration reads, does not count
// as a poll.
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
    // Intervals divided by the time they span, not requests by the length of the window: 301
    // requests with 60 s from first to last give 300 / 60 = 5.00. Dividing by the window would
    // make the rate depend on where its ends fall between two polls.
    c.rate = double(times.size() - 1) / (times.back() - times.front());
    c.median = percentile(iv, 50);
    c.p1 = percentile(iv, 1);
    c.p99 = percentile(iv, 99);
    c.max = *std::max_element(iv.begin(), iv.end());
    return c;
}

// ---- bench-probe counts -----------------------------------------------------

struct ThreadCounts {
    double cpuNs = 0, voluntary = 0, involuntary = 0;
    QString name;
};

// One process at one moment. ok is set by the process line alone, so a pid that is absent from the
// file, or was printed as gone, leaves it false and the instance is reported as not running.
struct Probe {
    bool ok = false;
    double t = NAN, rssKb = NAN, hwmKb = NAN;
    QMap<QString, ThreadCounts> threads; // by thread id
};

// What the threads did between two probes: threads that ended meanwhile
// are gone from the second and are counted in `ended`.
struct Delta {
    double cpuNs = 0, voluntary = 0, involuntary = 0;
    int ended = 0;
    QMap<QString, double> wakeupsByName;
};

// Counters in /proc run from the start of a thread, so the work in the window is the second
// reading minus the first. A thread that started in between has no entry in a; value() then gives
// zeros and its whole count belongs to the window.
Delta delta(const Probe &a, const Probe &b)
{
    Delta d;
    for (auto it = b.threads.cbegin(); it != b.threads.cend(); ++it) {
        const ThreadCounts before = a.threads.value(it.key());
        d.cpuNs += it->cpuNs - before.cpuNs;
        d.voluntary += it->voluntary - before.voluntary;
        d.involuntary += it->involuntary - before.involuntary;
        // Grouped by name, so several threads with the same name add up to one entry. Threads that
        // did not wake get no entry, which keeps the list of wakers in the report to those that
        // did.
        if (it->voluntary > before.voluntary)
            d.wakeupsByName[it->name] += it->voluntary - before.voluntary;
    }
    // contains() gives a bool, so this adds 1 for each thread of the first probe that the second
    // lacks. What such a thread did inside the window is in none of the sums; the count shows that
    // something was left out.
    for (auto it = a.threads.cbegin(); it != a.threads.cend(); ++it)
        d.ended += !b.threads.contains(it.key());
    return d;
}

// The content of one bench-probe output: its processes by pid, and the machine's own line. busy
// and total are running jiffy counts, so they say something only as a difference between two
// files.
struct ProbeFile {
    QHash<QString, Probe> byPid;
    double t = NAN, busy = NAN, total = NAN, load = NAN;
};

// Tells the kinds of line apart by their number of words: 5 for the machine, 7 for a process, 8
// for a thread. A "gone" line has 3 and matches nothing, so that pid keeps ok == false.
ProbeFile readProbe(const QString &name)
{
    ProbeFile pf;
    for (const QString &line : readLines(name)) {
        const QStringList f = words(line);
        if (f.size() == 5 && f[1] == QLatin1String("machine")) {
            pf.t = f[0].toDouble();
            pf.busy = f[2].toDouble();
            pf.total = f[3].toDouble();
            pf.load = f[4].toDouble();
        } else if (f.size() == 7) {
            Probe &p = pf.byPid[f[1]];
            p.ok = true;
            p.t = f[0].toDouble();
            p.rssKb = f[5].toDouble();
            p.hwmKb = f[6].toDouble();
        } else if (f.size() == 8 && f[2] == QLatin1String("task")) {
            // Indexing creates what is missing, for the process as well as the thread. A thread
            // line alone therefore does not mark its process as present; that takes the seven-word
            // line.
            ThreadCounts &t = pf.byPid[f[1]].threads[f[3]];
            t.cpuNs = f[4].toDouble();
            t.voluntary = f[5].toDouble();
            t.involuntary = f[6].toDouble();
            t.name = f[7];
        }
    }
    return pf;
}

// ---- instances ----------------------------------------------------------------

struct Instance {
    // One program run, seen through one round's window. Round 0 in instances.txt stands for a run
    // that lasted through the whole bench; main replaces it by one copy for each round, with the
    // same id and pid but other probes.
    int round = 0;
    QString id, where, prog, motion, pid, xpid;
    double window = NAN; // seconds between the two probes
    // CPU is in seconds per minute of window, the wake-ups and involuntary switches are per
    // second, so windows of different length compare. The x figures belong to the X server and
    // stay NaN without one.
    double cpuMin = NAN, xCpuMin = NAN, wakeups = NAN, involuntary = NAN, xWakeups = NAN;
    double rssGrowthKb = NAN, hwmMb = NAN, passesPerPoll = NAN;
    Cadence cad;
    std::vector<double> excess;
    int unmatched = 0, endedThreads = 0;
    bool throughout = false; // ran through every round
    double rssEndKb = NAN;
    QMap<QString, double> wakeupsByThread;
    // active starts as true and is cleared by a "counting" line that lacks active=1. A log without
    // that line therefore leaves a closed window counted as active, which main reports as a
    // problem.
    bool logged = false, active = true;
    long ownTicks = 0, otherTicks = 0;
    QMap<QString, long> events;
    QStringList messages;

    // The key under which instances are pooled, for example "x:tool:moving" or "off:closed:-".
    // main looks variants up by exactly these strings, so a change of the format has to be made
    // there too.
    QString variant() const { return where + QLatin1Char(':') + prog + QLatin1Char(':') + motion; }
    // An xpid of "-" means there is no X server to add. If there is one but its probes failed,
    // xCpuMin is NaN and so is the sum: the instance drops out of the statistics and does not pass
    // for a cheap one.
    double totalCpuMin() const { return xpid == QLatin1String("-") ? cpuMin : cpuMin + xCpuMin; }
};

// The programs that leave a driver log and so go through readDriverLog. main adds "closed"
// separately; the floor variants and mbpoll have just a trace and probe counts.
bool drivesTheTool(const QString &prog)
{
    return prog == QLatin1String("tool") || prog == QLatin1String("tool-shm") ||
           prog == QLatin1String("base") || prog == QLatin1String("base-shm");
}

// Fills in what the probes cannot show: event counts, message boxes, loop passes per poll and the
// delay from reply to field. from and to are the probe times; they limit the passes and the
// delays, while events and messages are taken from the whole log.
void readDriverLog(Instance &in, double from, double to)
{
    const QStringList lines = readLines(in.id + QStringLiteral(".log"));
    in.logged = !lines.isEmpty();
    std::vector<std::pair<double, QString>> text10;
    std::vector<std::pair<double, double>> ticks; // time, loop passes so far
    for (const QString &line : lines) {
        const QStringList f = words(line);
        if (f.size() < 2)
            continue;
        if (f[0] == QLatin1String("event") && f.size() >= 3) {
            // An event's name may hold several words: everything between "event" and the last word
            // is the name, the last word the count. "event timer Timer2 300" becomes events["timer
            // Timer2"] = 300.
            const QString what = f.mid(1, f.size() - 2).join(QLatin1Char(' '));
            in.events[what] = f.last().toLong();
            // The narrower prefix has to be tested first, since "timer Timer..." also begins with
            // "timer " and would otherwise be counted among the other ticks.
            if (what.startsWith(QLatin1String("timer Timer")))
                in.ownTicks += f.last().toLong();
            else if (what.startsWith(QLatin1String("timer ")))
                in.otherTicks += f.last().toLong();
        } else if (f[1] == QLatin1String("text10") && f.size() >= 3) {
            text10.emplace_back(f[0].toDouble(), f[2]);
        } else if (f[1] == QLatin1String("tick2") && f.size() >= 3) {
            ticks.emplace_back(f[0].toDouble(), f[2].toDouble());
        } else if (f[1] == QLatin1String("counting")) {
            in.active = line.contains(QLatin1String("active=1"));
        } else if (f[1] == QLatin1String("message")) {
            in.messages << line;
        }
    }
    // Each tick carries the loop passes counted so far, so the first and last in the window are
    // enough. 201 ticks with the counter going from 1000 to 1600 give 600 / 200 = 3 passes per
    // poll.
    std::vector<std::pair<double, double>> inWindow;
    for (const auto &t : ticks)
        if (t.first >= from && t.first <= to)
            inWindow.push_back(t);
    if (inWindow.size() >= 2)
        in.passesPerPoll =
            (inWindow.back().second - inWindow.front().second) / double(inWindow.size() - 1);

    // From the last byte of each position reply to the field showing it.
    const std::vector<Frame> trace = readTrace(in.id + QStringLiteral(".trace"));
    // An index that moves forward through text10 for the whole loop, never back. It makes the
    // matching one pass over both lists and relies on both being in order of time.
    size_t next = 0;
    for (const Frame &f : trace) {
        // A reply in the last 0.2 s of the window is left out, because the field may show it only
        // after the window has ended and it would count as unmatched.
        if (!isPositionReply(f) || f.t < from || f.t > to - 0.2)
            continue;
        // The position is in bytes 3 to 6, highest first: 00 06 79 32 is 424242. The casts come
        // before the shifts because a byte of 0x80 or more shifted by 24 does not fit a signed
        // int.
        const uint32_t pos = uint32_t(f.bytes[3]) << 24 | uint32_t(f.bytes[4]) << 16 |
                             uint32_t(f.bytes[5]) << 8 | uint32_t(f.bytes[6]);
        const QString text = QString::number(pos);
        // Stops at the first change of the field that is not earlier than the reply. The entry is
        // not used up on a match; the next reply passes over it when it is older than that reply.
        while (next < text10.size() && text10[next].first < f.t)
            ++next;
        // The fixed 50 ms of silence is taken off, so the rest is what the program itself adds: a
        // reply at 12.0000 s shown at 12.0512 s gives 1.2 ms. An encoder at rest leaves the field
        // unchanged and finds no entry, so a miss is counted just for a moving one.
        if (next < text10.size() && text10[next].second == text)
            in.excess.push_back((text10[next].first - f.t) * 1000.0 - 50.0);
        else if (in.motion == QLatin1String("moving"))
            ++in.unmatched;
    }
}

// The instances pooled under one key. It holds pointers into main's vector of instances, which
// must not grow or move while a Variant is in use.
struct Variant {
    QList<const Instance *> all;
    // Round 0 means all rounds pooled; a number from 1 up picks that round. NaN values are handed
    // on as they are and dropped later in stat.
    std::vector<double> values(const std::function<double(const Instance &)> &f,
                               int round = 0) const
    {
        std::vector<double> v;
        for (const Instance *in : all)
            if (round == 0 || in->round == round)
                v.push_back(f(*in));
        return v;
    }
    Stat of(const std::function<double(const Instance &)> &f, int round = 0) const
    {
        return stat(values(f, round));
    }
};

// CPU of the program alone, for offscreen runs; totalCpuOf adds the X server, which does the
// drawing under Xvfb and would otherwise be left out of the cost.
const auto cpuOf = [](const Instance &i) { return i.cpuMin; };
const auto totalCpuOf = [](const Instance &i) { return i.totalCpuMin(); };
const auto wakeupsOf = [](const Instance &i) { return i.wakeups; };

// overall is the median of the rounds' ratios, equal to rounds.median; rounds also holds their
// range for printing.
struct Ratio {
    double overall = NAN;
    Stat rounds;
};

// Each round's ratio of medians, and the median of those: the load of the
// machine changes between rounds, not within one.
Ratio ratio(const Variant &a, const Variant &b, const std::function<double(const Instance &)> &f,
            int rounds)
{
    // Rounds with the ratios 0.80, 0.90 and 0.84 give 0.84. A round in which one side has no
    // instance gives NaN and is dropped by stat; if no round has both, overall stays NaN and a
    // target on it is missed.
    Ratio r;
    std::vector<double> perRound;
    for (int k = 1; k <= rounds; ++k)
        perRound.push_back(a.of(f, k).median / b.of(f, k).median);
    r.rounds = stat(perRound);
    r.overall = r.rounds.median;
    return r;
}

QString ratioText(const Ratio &r)
{
    return QStringLiteral("%1 (rounds %2–%3)")
        .arg(num(r.overall, 2), num(r.rounds.min, 2), num(r.rounds.max, 2));
}

// Picks the number after "key=" wherever it stands in a line, so one file can serve several keys,
// as startup-x.txt does for "shown" and "painted". Lines without the key add nothing. The key goes
// into the pattern as it is, so it must hold no characters special to a regular expression.
std::vector<double> startupColumn(const QString &file, const QString &key)
{
    std::vector<double> v;
    const QRegularExpression re(key + QStringLiteral("=([0-9.]+)"));
    for (const QString &line : readLines(file))
        if (const auto m = re.match(line); m.hasMatch())
            v.push_back(m.captured(1).toDouble());
    return v;
}
} // namespace

// ---- encoder-cli against mbpoll -------------------------------------------------

// The waiting a scan of a silent port cannot do without: at each of the 18
// settings, one try of the configuration read (8 bytes out, 47 back) for as
// long as the request and the answer take on the line, plus 100 ms.
double scanFloorSeconds()
{
    // Six baud rates with three character lengths each make the 18 settings. At 4800 baud and 11
    // bits the 55 bytes take 126.04 ms, rounded up to 127, plus 100. The whole sum is 2544 ms, so
    // the report prints 2.54 s.
    double ms = 0;
    for (int baud : {115200, 57600, 38400, 19200, 9600, 4800})
        for (int bits : {10, 11, 11})
            ms += std::ceil((8 + 47) * bits * 1000.0 / baud) + 100;
    return ms / 1000.0;
}

// Rows of the targets table from cli.txt: "WHAT MICROSECONDS EXIT-STATUS" a line.
QString cliRows(QStringList &problems)
{
    // Times grouped by the first word of the line, converted to milliseconds. cli.txt mixes the
    // runs of encoder-cli with those of mbpoll, and each group becomes one Stat below.
    QMap<QString, std::vector<double>> ms;
    int failed = 0;
    for (const QString &line : readLines(QStringLiteral("cli.txt"))) {
        const QStringList f = words(line);
        if (f.size() != 3)
            continue;
        ms[f[0]].push_back(f[1].toDouble() / 1000.0);
        // A scan that finds nothing ends with status 1.
        failed += f[2] != QLatin1String(f[0] == QLatin1String("scan-silent") ? "1" : "0");
    }
    QString out;
    QTextStream o(&out);
    const auto row = [&o](const QString &target, const QString &measured, const QString &against,
                          bool met, const QString &why) {
        o << "| " << target << " | " << measured << " | " << against << " | " << verdict(met)
          << " | " << (met || why.isEmpty() ? QStringLiteral("—") : why) << " |\n";
    };
    // Nothing timed means the programs were not there. That gives a row without a verdict and adds
    // no problem.
    if (ms.isEmpty()) {
        o << "| encoder-cli against mbpoll | not built | — | — | — |\n";
        return out;
    }
    // The yardstick for the read and write rows. Without mbpoll runs its median is NaN, so both
    // ratios print as n/a and both rows are missed.
    const Stat mb = stat(ms.value(QStringLiteral("mbpoll-read")));
    const QString mbText = QStringLiteral("mbpoll's 21-register read %1 ms").arg(spread(mb, 1));
    for (const char *what : {"read", "write"}) {
        const Stat s = stat(ms.value(QLatin1String(what)));
        const double r = s.median / mb.median;
        row(QStringLiteral("`encoder-cli %1` (%2) ≤ 1.5 × one mbpoll read, 115200 on a pty")
                .arg(QLatin1String(what),
                     QLatin1String(what == QLatin1String("read") ? "its four exchanges"
                                                                 : "the write and its read-back")),
            QStringLiteral("%1 ms (median of %2)").arg(spread(s, 1)).arg(s.n),
            QStringLiteral("%1; ratio %2").arg(mbText, num(r, 2)), r <= 1.5,
            QStringLiteral("start-up of a Qt program and the exchanges on the line"));
    }
    // The times are kept in milliseconds, so the limit of 1.5 s is tested as 1500; for display the
    // figures are divided by 1000 and n is carried over unchanged.
    const Stat scan = stat(ms.value(QStringLiteral("scan-silent")));
    row(QStringLiteral("`encoder-cli scan` of a silent port ≤ 1.5 s"),
        QStringLiteral("%1 s (median of %2)")
            .arg(spread(Stat{scan.median / 1000, scan.min / 1000, scan.max / 1000, scan.n}, 2))
            .arg(scan.n),
        mbText, scan.median <= 1500,
        QStringLiteral("each of the 18 line settings waits as long as the configuration read "
                       "and its answer take on the line, plus the 100 ms turnaround margin: "
                       "%1 s of waiting alone, before opening the port 18 times is counted")
            .arg(num(scanFloorSeconds(), 2)));
    const Stat tcp = stat(ms.value(QStringLiteral("tcp-read")));
    const Stat rfc2217 = stat(ms.value(QStringLiteral("rfc2217-read")));
    // Both kinds of run are needed for a ratio. If one is absent the row says so and has no
    // verdict, unlike the mbpoll rows above, where absent data counts as missed.
    if (tcp.n > 0 && rfc2217.n > 0) {
        const double r = rfc2217.median / tcp.median;
        row(QStringLiteral("`encoder-cli read` over `rfc2217://` ≤ 1.5 × over `tcp://`, through "
                           "ser2net's default configuration (no `nodelay`)"),
            QStringLiteral("%1 ms (median of %2)").arg(spread(rfc2217, 1)).arg(rfc2217.n),
            QStringLiteral("over `tcp://` %1 ms; ratio %2").arg(spread(tcp, 1), num(r, 2)),
            r <= 1.5,
            QStringLiteral("each request's Telnet purges are answered by the server, whose "
                           "reply then waits for their acknowledgement"));
    } else {
        o << "| `encoder-cli read` over `rfc2217://` ≤ 1.5 × over `tcp://` | not measured "
             "(no ser2net) | — | — | — |\n";
    }
    // Failed runs stay in the medians, since the time was stored before the status was looked at.
    // The problem recorded here is what makes the report end with status 1.
    if (failed > 0)
        problems << QStringLiteral("encoder-cli or mbpoll failed %1 times").arg(failed);
    return out;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The short form reads just the command timings and the station's files, without needing
    // instances or probes.
    const bool cliOnly = argc == 3 && std::strcmp(argv[1], "--cli-only") == 0;
    if (argc < 2 || (argc == 3 && !cliOnly)) {
        std::fprintf(stderr, "usage: bench-report [--cli-only] DIR\n");
        return 2;
    }
    g_dir = QString::fromLocal8Bit(argv[argc - 1]);
    if (cliOnly) {
        QStringList problems;
        QString out;
        QTextStream o(&out);
        o << "Machine: " << readLines(QStringLiteral("machine.txt")).join(QStringLiteral("; "))
          << "  \nRun: " << readLines(QStringLiteral("params.txt")).join(QStringLiteral("; "))
          << "\n\n| Target | encoder-cli | Compared with | Verdict | Why |\n|---|---|---|---|---|\n"
          << cliRows(problems) << stationRow(problems);
        if (!problems.isEmpty())
            o << "\nProblems: " << problems.join(QStringLiteral("; ")) << ".\n";
        o.flush();
        std::fputs(qPrintable(out), stdout);
        QFile f(g_dir + QStringLiteral("/results.md"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Text) || f.write(out.toUtf8()) < 0)
            return 1;
        // The status tells whether the measurements themselves went well. A missed target is
        // visible in the table but does not change it.
        return problems.isEmpty() ? 0 : 1;
    }

    // ---- collect ----
    std::vector<Instance> instances;
    // The start and end probes of each round, by round number from 1. One file covers the
    // instances of that round, so they share its time stamp.
    QMap<int, std::pair<ProbeFile, ProbeFile>> probes;
    int rounds = 0;
    // A line needs at least eight words, of which the first seven are used: round, id, where,
    // program, motion, pid and the X server's pid or "-". Shorter lines are skipped silently.
    for (const QString &line : readLines(QStringLiteral("instances.txt"))) {
        const QStringList f = words(line);
        if (f.size() < 8)
            continue;
        Instance in;
        in.round = f[0].toInt();
        in.id = f[1];
        in.where = f[2];
        in.prog = f[3];
        in.motion = f[4];
        in.pid = f[5];
        in.xpid = f[6];
        rounds = std::max(rounds, in.round);
        instances.push_back(in);
    }
    // Those that ran through every round are counted in each.
    std::vector<Instance> perRound;
    // The number of rounds must be known before this loop, since it decides how many copies a
    // round-0 instance gets. With 3 rounds such an instance becomes three, each later given its
    // own window. If no line names a round, rounds is 0, nothing is copied and the report stops
    // below.
    for (const Instance &in : instances) {
        if (in.round != 0) {
            perRound.push_back(in);
            continue;
        }
        for (int r = 1; r <= rounds; ++r) {
            Instance copy = in;
            copy.round = r;
            copy.throughout = true;
            perRound.push_back(copy);
        }
    }
    instances = perRound;
    if (instances.empty()) {
        std::fprintf(stderr, "bench-report: no instances in %s\n", qPrintable(g_dir));
        return 1;
    }
    for (int r = 1; r <= rounds; ++r)
        probes[r] = {readProbe(QStringLiteral("probe%1-start.txt").arg(r)),
                     readProbe(QStringLiteral("probe%1-end.txt").arg(r))};

    QStringList problems;
    for (Instance &in : instances) {
        const auto &[p0, p1] = probes[in.round];
        const Probe a = p0.byPid.value(in.pid), b = p1.byPid.value(in.pid);
        // Both probes must have seen the process; otherwise there is no difference to take. The
        // instance keeps window as NaN, which keeps it out of the variants further down, and its
        // log and trace are not read.
        if (!a.ok || !b.ok) {
            problems << QStringLiteral("%1 was not running through its window").arg(in.id);
            continue;
        }
        in.window = b.t - a.t;
        const Delta d = delta(a, b);
        // Nanoseconds to seconds, then scaled to a minute: 150 ms of CPU in a 30 s window is 0.15
        // / 30 * 60 = 0.3 s/min.
        in.cpuMin = d.cpuNs / 1e9 / in.window * 60.0;
        // Voluntary switches stand for wake-ups: a thread that goes to sleep gives up the
        // processor once, so the number of sleeps per second is taken as the number of wakes.
        in.wakeups = d.voluntary / in.window;
        in.involuntary = d.involuntary / in.window;
        in.endedThreads = d.ended;
        in.wakeupsByThread = d.wakeupsByName;
        in.rssGrowthKb = b.rssKb - a.rssKb;
        in.rssEndKb = b.rssKb;
        in.hwmMb = b.hwmKb / 1024.0;
        if (in.xpid != QLatin1String("-")) {
            const Probe xa = p0.byPid.value(in.xpid), xb = p1.byPid.value(in.xpid);
            if (xa.ok && xb.ok) {
                const Delta xd = delta(xa, xb);
                in.xCpuMin = xd.cpuNs / 1e9 / in.window * 60.0;
                in.xWakeups = xd.voluntary / in.window;
            }
        }
        // The window is cut by the probe's own stamps, so the cadence covers the same stretch of
        // time as the CPU and the switches.
        in.cad = cadence(readTrace(in.id + QStringLiteral(".trace")), a.t, b.t);
        if (drivesTheTool(in.prog) || in.prog == QLatin1String("closed")) {
            readDriverLog(in, a.t, b.t);
            if (!in.logged)
                problems << QStringLiteral("%1 left no log").arg(in.id);
            if (in.prog == QLatin1String("closed") && in.active)
                problems << QStringLiteral("%1: the window was active").arg(in.id);
        }
        // A closed window is expected to send nothing, so it is exempt. For the rest, fewer than
        // two requests leave no interval, and low CPU from a program that did not poll would
        // otherwise look like a good result.
        if (in.prog != QLatin1String("closed") && in.cad.requests < 2)
            problems << QStringLiteral("%1 polled nothing").arg(in.id);
    }

    // The addresses taken here stay valid because instances is complete and is not changed from
    // this point on. QMap keeps its keys sorted, which gives the table of variants its order.
    QMap<QString, Variant> variants;
    for (const Instance &in : instances)
        if (!std::isnan(in.window))
            variants[in.variant()].all << &in;
    // An unknown key gives an empty Variant, whose figures are NaN and print as n/a. A variant
    // that was not run therefore needs no special case in the rows.
    const auto v = [&](const char *key) { return variants.value(QString::fromLatin1(key)); };

    // The machine while the windows ran.
    std::vector<double> busy, load;
    // Jiffies count up from boot, so the busy share is a ratio of differences: 300 busy out of
    // 1200 passed is 25 %. A missing machine line leaves NaN, the test is false and that round
    // adds no busy value.
    for (const auto &[p0, p1] : probes) {
        if (p1.total > p0.total)
            busy.push_back((p1.busy - p0.busy) / (p1.total - p0.total) * 100.0);
        load.push_back(p1.load);
    }

    QString out;
    QTextStream o(&out);
    o << "Machine: " << readLines(QStringLiteral("machine.txt")).join(QStringLiteral("; "))
      << "  \n";
    o << "Run: " << readLines(QStringLiteral("params.txt")).join(QStringLiteral("; ")) << "  \n";
    o << "Load while counting: the machine " << spread(stat(busy), 0)
      << " % busy by rounds, load average " << spread(stat(load), 1) << "; CPU, wake-ups and "
      << "memory from /proc (schedstat and voluntary context switches, all threads), cadence "
         "and latency from each virtual encoder's trace.\n\n";

    // ---- the targets ----
    const Variant xTool = v("x:tool:moving"), xFloor = v("x:floor:moving");
    const Variant offTool = v("off:tool:moving"), offFloor = v("off:floor:moving");
    const Variant offRest = v("off:tool:rest"), mbRest = v("off:mbpoll:rest");
    const Variant xRest = v("x:tool:rest");
    const Variant offClosed = v("off:closed:-"), xClosed = v("x:closed:-");
    // Under Xvfb the X server's CPU is added on the tool's side and, in the next-but-three lines,
    // in the ratio at rest as well; offscreen runs are compared by the process alone.
    const Ratio rx = ratio(xTool, xFloor, totalCpuOf, rounds);
    const Ratio roff = ratio(offTool, offFloor, cpuOf, rounds);
    const Ratio rrest = ratio(offRest, mbRest, cpuOf, rounds);
    const Ratio rxrest = ratio(xRest, mbRest, totalCpuOf, rounds);

    // Pools four variants for the figures that should not depend on the display or on movement:
    // cadence, interval limits and memory. The shm, base and memory variants stay out.
    Variant polling; // every instance of the tool as it is, polling
    for (const char *key : {"off:tool:moving", "off:tool:rest", "x:tool:moving", "x:tool:rest"})
        polling.all += v(key).all;

    // One row per target; the reason is given where it is missed.
    o << "| Target | encoder-config | Compared with | Verdict | Why |\n|---|---|---|---|---|\n";
    // The reason is written for each row in advance and printed just when the target is missed, so
    // it has to read as an explanation of a miss.
    const auto row = [&o](const QString &target, const QString &measured, const QString &against,
                          bool met, const QString &why) {
        o << "| " << target << " | " << measured << " | " << against << " | " << verdict(met)
          << " | " << (met || why.isEmpty() ? QStringLiteral("—") : why) << " |\n";
    };
    const Variant floor50 = v("off:floor-50ms:moving"), floor50c = v("off:floor-50ms-clear:moving");
    const Variant xShm = v("x:tool-shm:moving");
    const Ratio framing = ratio(floor50, offFloor, cpuOf, rounds);
    const Ratio clearing = ratio(floor50c, offFloor, cpuOf, rounds);
    // Shared by the two CPU rows against the plain floor. Both ratios are offscreen, which keeps
    // the X server out of the comparison; the text is built whether or not a row turns out to need
    // it.
    const QString framingWhy =
        QStringLiteral("the floor with the tool's 50 ms framing added (floor-50ms) is already "
                       "%1 × the floor offscreen (%2 × with the queue clearing as well, "
                       "floor-50ms-clear): the silence after each reply costs a wake-up that "
                       "the floor does not have, and the framing stays as it is")
            .arg(num(framing.overall, 2), num(clearing.overall, 2));
    row(QStringLiteral("CPU polling a moving encoder under Xvfb, tool + its X server ≤ 0.85 × "
                       "floor"),
        spread(xTool.of(totalCpuOf), 3) + QStringLiteral(" s/min"),
        QStringLiteral("floor %1 s/min; ratio %2; with MIT-SHM the tool is %3 × the floor")
            .arg(spread(xFloor.of(totalCpuOf), 3), ratioText(rx),
                 num(ratio(xShm, xFloor, totalCpuOf, rounds).overall, 2)),
        rx.overall <= 0.85, framingWhy);
    row(QStringLiteral("CPU polling a moving encoder offscreen ≤ 1.0 × floor"),
        spread(offTool.of(cpuOf), 3) + QStringLiteral(" s/min"),
        QStringLiteral("floor %1 s/min; ratio %2")
            .arg(spread(offFloor.of(cpuOf), 3), ratioText(roff)),
        roff.overall <= 1.0, framingWhy);
    // The floor that frames and empties the port's queues as the tool does:
    // what is left is the window and its conversation.
    const Ratio rsame = ratio(offTool, floor50c, cpuOf, rounds);
    row(QStringLiteral("CPU polling a moving encoder offscreen ≤ 1.0 × the floor with the same "
                       "framing (floor-50ms-clear)"),
        spread(offTool.of(cpuOf), 3) + QStringLiteral(" s/min"),
        QStringLiteral("floor-50ms-clear %1 s/min; ratio %2")
            .arg(spread(floor50c.of(cpuOf), 3), ratioText(rsame)),
        rsame.overall <= 1.0,
        QStringLiteral("the window and its conversation cost more than the floor's one field"));
    // The verdict rests on the offscreen ratio alone. The Xvfb ratio, which includes the X server,
    // is shown beside it for information.
    row(QStringLiteral("CPU at rest (position not changing) ≤ 1.5 × mbpoll"),
        QStringLiteral("offscreen %1 s/min; Xvfb with its server %2")
            .arg(spread(offRest.of(cpuOf), 3), spread(xRest.of(totalCpuOf), 3)),
        QStringLiteral("mbpoll %1 s/min; ratio %2 offscreen, %3 Xvfb")
            .arg(spread(mbRest.of(cpuOf), 3), ratioText(rrest), num(rxrest.overall, 2)),
        rrest.overall <= 1.5,
        QStringLiteral("mbpoll is a plain C loop that wakes twice a poll; the tool wakes three "
                       "times through Qt's event loop, and even the floor at rest is %1 × mbpoll")
            .arg(num(ratio(v("off:floor:rest"), mbRest, cpuOf, rounds).overall, 2)));
    // Both displays have to keep within the limit. Three wakes a poll at five polls a second are
    // 15 a second, two are 10, so 10.5 leaves room for two and a little more.
    const Stat wOff = offTool.of(wakeupsOf), wX = xTool.of(wakeupsOf);
    row(QStringLiteral("Wake-ups per second while polling ≤ 10.5"),
        QStringLiteral("offscreen %1; Xvfb %2").arg(spread(wOff, 1), spread(wX, 1)),
        QStringLiteral("floor %1 offscreen, %2 Xvfb; floor-50ms %3; mbpoll %4")
            .arg(spread(offFloor.of(wakeupsOf), 1), spread(xFloor.of(wakeupsOf), 1),
                 spread(floor50.of(wakeupsOf), 1), spread(v("off:mbpoll:moving").of(wakeupsOf), 1)),
        wOff.median <= 10.5 && wX.median <= 10.5,
        QStringLiteral("three a poll: the tick that sends, the reply, and the end of the 50 ms "
                       "of silence that frames it; the floor handles the reply as it comes, so "
                       "two (the notifier passes saved do not sleep, so they were no wake-ups)"));
    // The closed windows ran through every round; the last round is the
    // steady state, the first still has Qt's pixmap cache ageing its entries.
    const Stat cOff = offClosed.of(wakeupsOf, rounds), cX = xClosed.of(wakeupsOf, rounds);
    // One "offscreen / Xvfb" pair of medians for each round, so that wake-ups dying away after the
    // start can be told from a steady rate.
    QStringList closedByRound;
    for (int r = 1; r <= rounds; ++r)
        closedByRound << QStringLiteral("%1 / %2").arg(num(offClosed.of(wakeupsOf, r).median, 2),
                                                       num(xClosed.of(wakeupsOf, r).median, 2));
    long closedTicks = 0;
    // Timer ticks by name, added over the offscreen and Xvfb instances. mid(6) cuts off the
    // leading "timer ", which is six characters long.
    QMap<QString, long> closedTimerCounts;
    for (const Instance *in : offClosed.all + xClosed.all) {
        if (in->round != rounds)
            continue; // the log covers the whole run; count each instance once
        closedTicks += in->ownTicks + in->otherTicks;
        for (auto it = in->events.cbegin(); it != in->events.cend(); ++it)
            if (it.key().startsWith(QLatin1String("timer ")))
                closedTimerCounts[it.key().mid(6)] += it.value();
    }
    QStringList closedTimers;
    for (auto it = closedTimerCounts.cbegin(); it != closedTimerCounts.cend(); ++it)
        closedTimers << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    // Names the threads behind a missed target. Unlike the timer ticks, these counts come from the
    // probe difference and so cover the last round's window alone.
    QMap<QString, double> closedWakers;
    int closedEnded = 0;
    for (const Instance *in : offClosed.all + xClosed.all) {
        if (in->round != rounds)
            continue;
        closedEnded += in->endedThreads;
        for (auto it = in->wakeupsByThread.cbegin(); it != in->wakeupsByThread.cend(); ++it)
            closedWakers[it.key()] += it.value();
    }
    QStringList wakers;
    for (auto it = closedWakers.cbegin(); it != closedWakers.cend(); ++it)
        wakers << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    // Judged by the maximum and not the median: one closed window that woke once is enough to miss
    // it. Without such instances the maximum is NaN, which is not equal to 0, so the row is missed
    // too.
    row(QStringLiteral("Wake-ups per second, port closed and window inactive = 0"),
        QStringLiteral("last round: offscreen %1; Xvfb %2").arg(spread(cOff, 2), spread(cX, 2)),
        QStringLiteral("by round (offscreen / Xvfb): %1; timer ticks over the whole run: %2 (%3)")
            .arg(closedByRound.join(QStringLiteral(", ")))
            .arg(closedTicks)
            .arg(closedTimers.join(QStringLiteral(", "))),
        cOff.max == 0 && cX.max == 0,
        QStringLiteral("threads that woke in the last round: %1; threads that ended: %2")
            .arg(wakers.isEmpty() ? QStringLiteral("none") : wakers.join(QStringLiteral(", ")))
            .arg(closedEnded));
    // The median over the polling instances of each one's own rate; accepted from about 4.98 to
    // 5.02 requests a second.
    const Stat rate = polling.of([](const Instance &i) { return i.cad.rate; });
    row(QStringLiteral("Cadence 5.00 ± 0.02 requests/s"), spread(rate, 3),
        QStringLiteral("mbpoll %1")
            .arg(
                spread(v("off:mbpoll:moving").of([](const Instance &i) { return i.cad.rate; }), 3)),
        std::abs(rate.median - 5) <= 0.02, QString());
    // Percentiles are taken within each instance first and then summarised over the instances. One
    // badly disturbed run widens the printed range but hardly moves the median that is judged.
    const Stat p99 = polling.of([](const Instance &i) { return i.cad.p99; });
    const Stat p1 = polling.of([](const Instance &i) { return i.cad.p1; });
    // Lengths in milliseconds of plain 200 ms sleeps from the same rounds, pooled. They show how
    // punctual the machine itself was.
    std::vector<double> sleeps;
    for (int r = 1; r <= rounds; ++r)
        for (const QString &line : readLines(QStringLiteral("timer-floor%1.txt").arg(r)))
            sleeps.push_back(line.toDouble());
    // Chooses between two explanations and does not touch the verdict. Without sleep files the
    // percentiles are NaN, both comparisons are false and the lateness is put down to the tool.
    const bool sleepMisses = percentile(sleeps, 99) > 203 || percentile(sleeps, 1) < 197;
    row(QStringLiteral("Request interval p99 and p1 within 200 ± 3 ms"),
        QStringLiteral("p99 %1; p1 %2").arg(spread(p99, 2), spread(p1, 2)),
        QStringLiteral("a bare 200 ms sleep meanwhile: p1 %1, p99 %2")
            .arg(num(percentile(sleeps, 1), 2), num(percentile(sleeps, 99), 2)),
        std::abs(p99.median - 200) <= 3 && std::abs(p1.median - 200) <= 3,
        sleepMisses ? QStringLiteral("the machine's own sleep misses it too: it was loaded")
                    : QStringLiteral("late ticks of the tool's own"));
    // Just the two variants with a changing position: with a position at rest the field does not
    // change, so there is nothing to time the reply against.
    Variant moving;
    for (const char *key : {"off:tool:moving", "x:tool:moving"})
        moving.all += v(key).all;
    const Stat exMedian = moving.of([](const Instance &i) { return percentile(i.excess, 50); });
    const Stat exP99 = moving.of([](const Instance &i) { return percentile(i.excess, 99); });
    int unmatched = 0;
    size_t replies = 0;
    for (const Instance *in : moving.all) {
        unmatched += in->unmatched;
        replies += in->excess.size();
    }
    // One reply whose value did not appear as the next change of the field is enough to miss this
    // target, whatever the median says. The numbers of replies and unmatched ones are totals over
    // the instances, not medians.
    row(QStringLiteral("Reply-to-screen excess over the 50 ms silence, median < 3 ms"),
        QStringLiteral("%1 (p99 %2; %3 replies, %4 unmatched)")
            .arg(spread(exMedian, 2), spread(exP99, 2))
            .arg(replies)
            .arg(unmatched),
        QStringLiteral("—"), exMedian.median < 3 && unmatched == 0, QString());
    const Stat growth = polling.of([](const Instance &i) { return i.rssGrowthKb; });
    const Stat hwm = polling.of([](const Instance &i) { return i.hwmMb; });
    // Lines have the seven words of a bench-probe process line, so word 0 is the time and word 5
    // the resident size. Thread and machine lines have 8 and 5 words and fall out.
    std::vector<std::pair<double, double>> mem; // seconds, kB
    for (const QString &line : readLines(QStringLiteral("mem-long.txt"))) {
        const QStringList f = words(line);
        if (f.size() == 7)
            mem.emplace_back(f[0].toDouble(), f[5].toDouble());
    }
    QString longText;
    // Stays true when there are fewer than three samples, so a bench without the long run is
    // judged by the memory instances alone.
    bool longFlat = true;
    if (mem.size() >= 3) {
        // From the first minute on, so start-up allocation does not count as growth.
        double first = mem.front().second;
        for (const auto &s : mem)
            if (s.first - mem.front().first >= 60) {
                // The first sample at least 60 s after the start becomes the base. If the run was
                // shorter, the base remains the very first sample.
                first = s.second;
                break;
            }
        // Compares two readings, the base and the last: 30000 kB and then 30012 kB is a growth of
        // 12 kB and misses the target. A rise in between that was given back does not count.
        const double g = mem.back().second - first;
        longFlat = g <= 0;
        longText = QStringLiteral("; minute 1 to %1 of a long run: %2 kB")
                       .arg(num((mem.back().first - mem.front().first) / 60.0, 1), num(g, 0));
    }
    // The memory instances poll through every round: from the end of the first
    // round's window to the end of the last.
    QStringList memText;
    bool memFlat = true;
    // The time between the two readings compared below, from the end of round 1 to the end of the
    // last. With a single round both are the same probe, and the time and the growth are 0.
    const double minutes = (probes[rounds].second.t - probes[1].second.t) / 60.0;
    for (const char *key : {"off:tool:memory", "x:tool:memory"}) {
        // These instances have a copy for each round, so rssEndKb holds the size of the same
        // processes at the end of each window and the two medians can be subtracted.
        const Variant m = v(key);
        const double g = m.of([](const Instance &i) { return i.rssEndKb; }, rounds).median -
                         m.of([](const Instance &i) { return i.rssEndKb; }, 1).median;
        // With no such instances g is NaN and `g > 0` is false, so memFlat keeps its value and the
        // row prints n/a for that display.
        memFlat = memFlat && !(g > 0);
        memText << QStringLiteral("%1 %2 kB")
                       .arg(key[0] == 'x' ? QStringLiteral("Xvfb") : QStringLiteral("offscreen"),
                            num(g, 0));
    }
    row(QStringLiteral("Resident memory flat while polling"),
        QStringLiteral("from the first round's end to the last's (%1 min): %2%3")
            .arg(num(minutes, 1), memText.join(QStringLiteral(", ")), longText),
        QStringLiteral("peak %1 MB; within one round's window %2 kB (still warming up)")
            .arg(spread(hwm, 1), spread(growth, 0)),
        memFlat && longFlat, QStringLiteral("it grew"));
    const std::vector<double> shown =
        startupColumn(QStringLiteral("startup-off.txt"), QStringLiteral("shown"));
    const std::vector<double> shownX =
        startupColumn(QStringLiteral("startup-x.txt"), QStringLiteral("shown"));
    const std::vector<double> paintedX =
        startupColumn(QStringLiteral("startup-x.txt"), QStringLiteral("painted"));
    const std::vector<double> paintedXShm =
        startupColumn(QStringLiteral("startup-x-shm.txt"), QStringLiteral("painted"));
    // Probes from before and after the start-up runs. Just their machine lines are used, to say
    // how busy the machine was while the windows opened.
    const ProbeFile su0 = readProbe(QStringLiteral("startup-probe-start.txt"));
    const ProbeFile su1 = readProbe(QStringLiteral("startup-probe-end.txt"));
    const double startupBusy = (su1.busy - su0.busy) / (su1.total - su0.total) * 100.0;
    // Both displays must be under the limit. The first paint is shown for comparison and is not
    // judged; the number in the row's title counts the offscreen starts.
    row(QStringLiteral("Start-up to window shown < 300 ms (median of %1)").arg(shown.size()),
        QStringLiteral("offscreen %1 ms; Xvfb %2 ms")
            .arg(num(percentile(shown, 50), 1), num(percentile(shownX, 50), 1)),
        QStringLiteral("first paint under Xvfb %1 ms (%2 with MIT-SHM)")
            .arg(num(percentile(paintedX, 50), 1), num(percentile(paintedXShm, 50), 1)),
        percentile(shown, 50) < 300 && percentile(shownX, 50) < 300,
        QStringLiteral("start-up is loading Qt, the fonts and the window from disk and cache, "
                       "and slows with the machine: it was %1 % busy meanwhile")
            .arg(num(startupBusy, 0)));
    // The same rows as in the --cli-only form, under the same five-column header, so a change of
    // the columns has to be made in both places. Failures found here join the problems collected
    // so far.
    o << cliRows(problems);

    o << stationRow(problems);

    // ---- every variant ----
    o << "\n| Variant | n | CPU s/min | + X server s/min | wake-ups/s | X server wake-ups/s | "
         "involuntary/s | loop passes per poll | requests/s | interval p99 ms |\n";
    o << "|---|---|---|---|---|---|---|---|---|---|\n";
    // Lists whatever variants were measured, including those no target uses. The X server columns
    // have a dash for offscreen keys, while n/a marks a figure that was looked for and not found,
    // such as loop passes for a program without a driver log.
    for (auto it = variants.cbegin(); it != variants.cend(); ++it) {
        const Variant &var = it.value();
        const bool x = it.key().startsWith(QLatin1String("x:"));
        o << "| " << it.key() << " | " << var.all.size() << " | " << spread(var.of(cpuOf), 3)
          << " | " << (x ? spread(var.of(totalCpuOf), 3) : QStringLiteral("—")) << " | "
          << spread(var.of(wakeupsOf), 1) << " | "
          << (x ? spread(var.of([](const Instance &i) { return i.xWakeups; }), 1)
                : QStringLiteral("—"))
          << " | " << spread(var.of([](const Instance &i) { return i.involuntary; }), 1) << " | "
          << spread(var.of([](const Instance &i) { return i.passesPerPoll; }), 2) << " | "
          << spread(var.of([](const Instance &i) { return i.cad.rate; }), 3) << " | "
          << spread(var.of([](const Instance &i) { return i.cad.p99; }), 2) << " |\n";
    }

    // ---- the two changes ----
    o << "\n";
    // The paragraph appears just when the MIT-SHM variant was run. The ratio has the tool without
    // it on top, so a value below 1 means that doing without is cheaper.
    if (!xShm.all.isEmpty()) {
        const Ratio r = ratio(xTool, xShm, totalCpuOf, rounds);
        o << "MIT-SHM off (the tool) against on, moving, under Xvfb with the server: CPU ratio "
          << ratioText(r) << "; wake-ups " << spread(xTool.of(wakeupsOf), 1) << " against "
          << spread(xShm.of(wakeupsOf), 1) << " a second.  \n";
    }
    // The build compared with runs as "base" offscreen and as "base-shm" under Xvfb. The ratio of
    // xShm to xBase has MIT-SHM on both sides, so that difference drops out and the remaining
    // change is seen alone.
    const Variant offBase = v("off:base:moving"), xBase = v("x:base-shm:moving");
    if (!offBase.all.isEmpty()) {
        const QStringList rev = readLines(QStringLiteral("compare.txt"));
        o << "Against the build of " << (rev.isEmpty() ? QStringLiteral("?") : rev.first().left(10))
          << ", moving: offscreen CPU ratio " << ratioText(ratio(offTool, offBase, cpuOf, rounds))
          << ", loop passes per poll "
          << spread(offTool.of([](const Instance &i) { return i.passesPerPoll; }), 2) << " against "
          << spread(offBase.of([](const Instance &i) { return i.passesPerPoll; }), 2)
          << "; under Xvfb (the build with MIT-SHM) CPU ratio "
          << ratioText(ratio(xTool, xBase, totalCpuOf, rounds)) << ", flush alone "
          << ratioText(ratio(xShm, xBase, totalCpuOf, rounds)) << ".  \n";
    }
    // A nine-word line gives the name in word 0, the number of exposes in word 2 and three totals
    // in words 4, 6 and 8. Dividing by the number makes runs comparable: 240 ms for 100 exposes is
    // 2.4 ms each.
    QMap<QString, std::vector<double>> expose;
    for (const QString &line : readLines(QStringLiteral("exposes.txt"))) {
        const QStringList f = words(line);
        if (f.size() == 9) {
            const double n = f[2].toDouble();
            expose[f[0] + QStringLiteral(" wall")].push_back(f[4].toDouble() / n);
            expose[f[0] + QStringLiteral(" tool")].push_back(f[6].toDouble() / n);
            expose[f[0] + QStringLiteral(" server")].push_back(f[8].toDouble() / n);
        }
    }
    if (!expose.isEmpty()) {
        o << "One expose of the whole window (covered and uncovered), ms, median of "
          << expose.value(QStringLiteral("noshm wall")).size() << " runs: without MIT-SHM wall "
          << num(percentile(expose.value(QStringLiteral("noshm wall")), 50), 2) << ", tool CPU "
          << num(percentile(expose.value(QStringLiteral("noshm tool")), 50), 2) << ", X server "
          << num(percentile(expose.value(QStringLiteral("noshm server")), 50), 2)
          << "; with it wall " << num(percentile(expose.value(QStringLiteral("shm wall")), 50), 2)
          << ", tool " << num(percentile(expose.value(QStringLiteral("shm tool")), 50), 2)
          << ", X server " << num(percentile(expose.value(QStringLiteral("shm server")), 50), 2)
          << ".  \n";
    }
    // One line per screenshot; contains() adds 1 for those marked " same ", with the spaces so
    // that the word must stand alone. Without the file both counts are 0, which the exit status
    // below accepts as equal.
    int shots = 0, same = 0;
    for (const QString &line : readLines(QStringLiteral("pixels.txt"))) {
        ++shots;
        same += line.contains(QLatin1String(" same "));
    }
    if (shots > 0)
        o << "Screenshots from the X server, with and without MIT-SHM, after repaints and after "
             "exposes: "
          << same << " of " << shots << " byte for byte the same as the first.\n";

    if (!problems.isEmpty())
        o << "\nProblems: " << problems.join(QStringLiteral("; ")) << ".\n";
    // Message boxes are listed for the reader and are not counted as problems, so they leave the
    // exit status as it is.
    QStringList messages;
    for (const Instance &in : instances)
        messages += in.messages;
    if (!messages.isEmpty())
        o << "\nMessage boxes while polling: " << messages.join(QStringLiteral(" | ")) << "\n";
    o.flush();

    // Standard output gets the text in the locale's encoding, through qPrintable, while results.md
    // is written as UTF-8. Printing comes first, so the result is on the screen even if the file
    // cannot be written.
    std::fputs(qPrintable(out), stdout);
    QFile f(g_dir + QStringLiteral("/results.md"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text) || f.write(out.toUtf8()) < 0)
        return 1;
    // Ends with 0 when no problem was recorded and all screenshots matched. As with --cli-only, a
    // missed target is left to the table and does not show in the status.
    return problems.isEmpty() && same == shots ? 0 : 1;
}
