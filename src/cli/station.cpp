#include "station.h"

#include "cli_port.h"
#include "config_io.h"
#include "config_keys.h"
#include "config_save.h"
#include "encoder_link.h"
#include "json_lines_log.h"
#include "json_text.h"
#include "number_text.h"
#include "reply_decode.h"
#include "serialerror.h"
#include "station_log.h"
#include "transaction_trace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <utility>

namespace {
constexpr int kPollIntervalMs = 200; // five polls a second, as the window polls
constexpr int kDefaultRetries = 2;
// Unanswered position polls in a row that mean the encoder was unplugged: a
// single lost answer must not get the same encoder configured twice.
constexpr int kGoneAfterPolls = 2;
// While a unit is waited for to leave, every so many polls read its
// configuration instead: a unit swapped between two polls holds another.
constexpr int kConfigurationEveryPolls = 5;
// How often a lost line is opened again.
constexpr int kReopenIntervalMs = 1000;

class Station {
public:
    Station(const CliOptions &o, const StationOptions &s, CliEnvironment &env)
        : m_o(o), m_s(s), m_env(env), m_home(o.line)
    {
    }

    int run();

private:
    // How a wait for a unit to leave ended.
    enum class Left { Gone, Swapped, Stopped, LineLost };

    bool checkInput();
    int openPort();
    bool openAt(const LineChoice &line);
    bool stopped() const { return m_env.stopRequested && m_env.stopRequested(); }
    // Units already configured when the station started do not count.
    bool countReached() const { return m_s.count && m_done - m_already >= *m_s.count; }
    // One position read; the link's failure says what came of it. False
    // when the line was lost (m_lost says how).
    bool poll(EncoderLink &link);
    bool answered(EncoderLink &link) const;
    void waitUntil(const QElapsedTimer &clock, qint64 deadline);
    // Lets `ms` pass while the line is down; a signal ends it early.
    void pause(int ms);
    bool waitForLine();
    UnitRecord configure();
    void readWhatItHolds(UnitRecord &r);
    void holds(const std::vector<uint16_t> &registers);
    static QString changedText(const QStringList &changed);
    Left waitUntilGone(EncoderLink &link);
    void report(UnitRecord &r);
    int finish();
    void note(const QString &message) { ::note(m_env, message); }

    const CliOptions &m_o;
    const StationOptions &m_s;
    CliEnvironment &m_env;
    const LineChoice m_home;
    Configuration m_config;
    std::optional<int32_t> m_presetValue;
    PresetEncoding m_preset;
    JsonLinesLog m_log{QStringLiteral("unit")};
    int m_nextUnit = 1;

    std::shared_ptr<SerialComm> m_comm;
    std::unique_ptr<SerialTransaction> m_transaction;
    std::unique_ptr<SerialTransaction> m_probeTransaction; // one try: for other line settings
    std::unique_ptr<EncoderLink> m_link;
    std::unique_ptr<EncoderLink> m_probe;
    QString m_port;
    LineChoice m_line;
    QString m_fatal; // why the station cannot go on
    QString m_lost;  // why the line is down, while it is
    // A unit that was dealt with is on the line, and is waited for to leave.
    bool m_present = false;
    // The registers 0x00-0x12 the unit on the line held when last read, or
    // was written with; empty when not known.
    std::vector<uint16_t> m_held;
    bool m_starting = true; // no unit has been found since the station started
    bool m_addressNoted = false;
    std::optional<TransactionTrace> m_trace;

    int m_done = 0;
    int m_ok = 0;
    int m_already = 0;
    std::vector<qint64> m_ms;
};

// Everything the command line gives is checked before a port is touched.
bool Station::checkInput()
{
    QStringList errors;
    QString why;
    if (const auto c = readConfigurationFile(m_env, m_s.configPath, &errors))
        m_config = *c;
    if (m_s.preset) {
        if (const auto p = presetArgument(QStringLiteral("--preset"), *m_s.preset, &errors)) {
            m_preset = *p;
            m_presetValue = *textToWholeInt32(*m_s.preset);
        }
    }
    if (errors.isEmpty() && !m_s.logPath.isEmpty()) {
        if (m_log.open(m_s.logPath, &why)) {
            m_nextUnit = m_log.nextNumber();
            if (!m_log.repair().isEmpty())
                note(QStringLiteral("the log %1: %2").arg(shortened(m_s.logPath), m_log.repair()));
        } else {
            errors << QStringLiteral("cannot open the log %1: %2").arg(shortened(m_s.logPath), why);
        }
    }
    return acceptInput(m_env, errors);
}

// The exit status when the port cannot be used; 0 when it is open at the station's settings.
int Station::openPort()
{
    m_comm = m_env.makeComm();
    m_port = portsOrProbed(*m_comm, m_o.ports).value(0);
    if (m_port.isEmpty()) {
        note(QStringLiteral("no serial port found; name one with --port"));
        return kExitFailed;
    }
    if (QString why; !selectNamedPort(*m_comm, m_port, &why)) {
        note(why);
        return kExitBadInput;
    }
    TransactionOptions t = transactionOptions(m_o, kDefaultRetries);
    m_transaction = std::make_unique<SerialTransaction>(*m_comm, *m_env.waiter, t);
    t.retries = 0;
    m_probeTransaction = std::make_unique<SerialTransaction>(*m_comm, *m_env.waiter, t);
    if (m_o.trace && m_env.trace) {
        m_trace.emplace(m_env.trace);
        m_trace->attach(*m_transaction);
        m_trace->attach(*m_probeTransaction);
    }
    m_link = std::make_unique<EncoderLink>(*m_transaction, uint8_t(m_o.address), cliFieldNames());
    m_probe =
        std::make_unique<EncoderLink>(*m_probeTransaction, uint8_t(m_o.address), cliFieldNames());
    if (openAt(m_home))
        return kExitOk;
    // At the start a port that cannot be opened is most likely a wrong one.
    m_fatal = m_lost;
    return kExitFailed;
}

// (Re)opens the port at `line`; on failure m_lost says why.
bool Station::openAt(const LineChoice &line)
{
    m_line = line;
    if (!reopenAt(*m_comm, *m_env.waiter, m_port, line, &m_lost))
        return false;
    m_lost.clear();
    m_transaction->lineReopened();
    m_probeTransaction->lineReopened();
    const QString where = whereText(*m_comm, m_port, line);
    m_link->setWhere(where);
    m_probe->setWhere(where);
    m_link->setLineName(lineName(m_port));
    m_probe->setLineName(lineName(m_port));
    return true;
}

// After a write that failed on the way: reads the configuration where the
// encoder answered, so the record says what it holds now (nothing when it
// does not answer there).
void Station::readWhatItHolds(UnitRecord &r)
{
    r.changed.reset();
    m_held.clear();
    const auto now = m_link->readConfiguration();
    const std::vector<uint16_t> regs = configurationReplyRegisters(m_link->lastReply());
    if (regs.empty())
        return;
    holds(regs);
    if (now)
        r.after = *now;
    r.changed = changedFields(r.beforeRegisters, regs);
}

// What a configuration read showed, for telling the unit from the next one.
void Station::holds(const std::vector<uint16_t> &registers)
{
    if (registers.size() >= std::size_t(Reg::ConfigWriteCount))
        m_held.assign(registers.begin(), registers.begin() + Reg::ConfigWriteCount);
}

QString Station::changedText(const QStringList &changed)
{
    return changed.isEmpty() ? QStringLiteral("what it held before")
                             : QStringLiteral("%1 changed: %2")
                                   .arg(changed.size() == 1 ? QStringLiteral("1 field")
                                                            : QStringLiteral("%1 fields")
                                                                  .arg(changed.size()),
                                        changed.join(QStringLiteral(", ")));
}

bool Station::poll(EncoderLink &link)
{
    link.readPosition();
    if (link.failure() == EncoderLink::Failure::PortFailed) {
        m_lost = link.message();
        return false;
    }
    return true;
}

void Station::pause(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!stopped() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
}

// The port or the device server went away: opens the line again once a
// second until it is back, at the settings it was at when a unit is still
// waited for, else at the station's own. False when the station was
// stopped first.
bool Station::waitForLine()
{
    note(m_lost + QStringLiteral("; waiting for the line to come back, trying once a second"));
    const LineChoice at = m_present ? m_line : m_home;
    for (pause(kReopenIntervalMs); !stopped(); pause(kReopenIntervalMs)) {
        if (openAt(at)) {
            note(QStringLiteral("the line to %1 is back").arg(lineName(m_port)));
            return true;
        }
    }
    return false;
}

// An answer of any kind, a refusal or a position the tool cannot show included.
bool Station::answered(EncoderLink &link) const
{
    const auto f = link.failure();
    return f == EncoderLink::Failure::None || f == EncoderLink::Failure::Refused ||
           f == EncoderLink::Failure::Undecodable;
}

// Lets the time pass (and signals come) until `deadline`; a stray late answer is dropped.
void Station::waitUntil(const QElapsedTimer &clock, qint64 deadline)
{
    for (qint64 wait = deadline - clock.elapsed(); wait > 0 && !stopped();
         wait = deadline - clock.elapsed()) {
        if (m_env.waiter->waitForBytes(*m_comm, int(wait)))
            m_comm->input();
        else if (!m_comm->portOpen())
            return;
    }
}

UnitRecord Station::configure()
{
    QElapsedTimer took;
    took.start();
    UnitRecord r;
    r.unit = m_nextUnit++;
    r.time = QDateTime::currentDateTime();
    r.port = m_port;
    const auto failed = [&](const QString &error) {
        r.result = UnitRecord::Result::Failed;
        r.error = error;
        r.ms = took.elapsed();
        return r;
    };
    // The exchange in flight is never cut off; the unit ends between two.
    const auto interrupted = [&](const char *when) {
        if (!stopped())
            return false;
        r.result = UnitRecord::Result::Interrupted;
        r.error = QStringLiteral("interrupted %1").arg(QLatin1String(when));
        r.ms = took.elapsed();
        return true;
    };

    const auto before = m_link->readConfiguration();
    r.beforeRegisters = configurationReplyRegisters(m_link->lastReply());
    holds(r.beforeRegisters);
    // A new encoder may hold anything: values outside the lists are written over.
    if (before)
        r.before = *before;
    else if (m_link->failure() != EncoderLink::Failure::Undecodable || r.beforeRegisters.empty())
        return failed(m_link->message());
    const auto check = m_link->readCheck();
    if (!check)
        return failed(m_link->message());
    r.check = *check;
    const auto version = m_link->readVersion();
    if (!version)
        return failed(m_link->message());
    r.version = *version;
    // After a restart the unit still plugged in may be the last one configured.
    const bool starting = std::exchange(m_starting, false);
    const std::vector<uint16_t> written = configRegisters(encodeConfig(m_config));
    if (starting && before && *check != checkText(false) &&
        changedFields(r.beforeRegisters, written).isEmpty()) {
        r.result = UnitRecord::Result::AlreadyConfigured;
        r.after = *before;
        r.ms = took.elapsed();
        return r;
    }
    if (interrupted("before the configuration write"))
        return r;

    if (!m_link->writeConfiguration(m_config)) {
        const QString why = writeFailure(*m_link);
        if (m_link->failure() == EncoderLink::Failure::Refused)
            return failed(why);
        if (m_link->failure() == EncoderLink::Failure::PortFailed)
            r.changed.reset();
        else
            readWhatItHolds(r);
        return failed(why + (r.changed ? QStringLiteral("; read afterwards, it holds %1")
                                             .arg(changedText(*r.changed))
                                       : QString()));
    }
    // Acknowledged: what it holds now is known once it has been read back.
    r.changed.reset();
    m_held = written;
    if (interrupted("after the configuration write, before its read-back"))
        return r;
    // A new line setting or address takes effect once the encoder has acknowledged.
    const LineChoice now{m_config.baud.value_or(0), m_config.parity.value_or(0)};
    if (!(now == m_line) && !openAt(now))
        return failed(QStringLiteral("written and acknowledged, but the read-back could not "
                                     "open the port at %1")
                          .arg(now.describe()));
    QString addressNote;
    m_link->setAddress(readBackAddress(m_link->address(),
                                       m_config.address.value_or(0), &addressNote));
    // The same for every unit: said once.
    if (!addressNote.isEmpty() && !std::exchange(m_addressNoted, true))
        note(addressNote);
    const auto back = m_link->readConfiguration();
    const std::vector<uint16_t> backRegisters = configurationReplyRegisters(m_link->lastReply());
    if (!backRegisters.empty())
        r.changed = changedFields(r.beforeRegisters, backRegisters);
    holds(backRegisters);
    if (!back)
        return failed(QStringLiteral("written and acknowledged, but the read-back failed: ") +
                      m_link->message());
    r.after = *back;
    QStringList differences;
    for (const CliField &f : cliFields()) {
        const QString key = QLatin1String(f.key);
        if ((*back)[f.field] != m_config[f.field])
            differences << QStringLiteral("%1: wrote %2, holds %3")
                               .arg(key, valueText(f, m_config[f.field].value_or(0)),
                                    valueText(f, (*back)[f.field].value_or(0)));
    }
    if (!differences.isEmpty())
        return failed(QStringLiteral("read-back differs in ") +
                      differences.join(QStringLiteral("; ")));
    if (interrupted("after the read-back"))
        return r;

    if (m_presetValue) {
        if (!m_link->writePreset(m_preset.data))
            return failed(presetFailure(*m_link));
        const auto preset = m_link->readPreset();
        if (!preset)
            return failed(
                QStringLiteral("the preset was acknowledged, but its read-back failed: ") +
                m_link->message());
        r.preset = *preset;
        if (*preset != *m_presetValue)
            return failed(QStringLiteral("preset read-back differs: wrote %1, holds %2")
                              .arg(*m_presetValue)
                              .arg(*preset));
        if (interrupted("after the preset"))
            return r;
    }
    if (*check == checkText(false))
        return failed(QStringLiteral("configured, but its check shows %1").arg(*check));
    r.result = UnitRecord::Result::Ok;
    r.ms = took.elapsed();
    return r;
}

// Polls until the encoder has stopped answering at the line and address it
// answers at now. Now and then the poll is a configuration read: a unit that
// holds other registers than the one waited for was swapped in between two
// polls, and is a new unit.
Station::Left Station::waitUntilGone(EncoderLink &link)
{
    QElapsedTimer clock;
    clock.start();
    int silent = 0;
    for (int n = 1; !stopped(); ++n) {
        const qint64 started = clock.elapsed();
        const bool readConfiguration = n % kConfigurationEveryPolls == 0;
        if (readConfiguration)
            link.readConfiguration();
        else
            link.readPosition();
        if (link.failure() == EncoderLink::Failure::PortFailed) {
            m_lost = link.message();
            return Left::LineLost;
        }
        silent = link.failure() == EncoderLink::Failure::NoAnswer ? silent + 1 : 0;
        if (silent >= kGoneAfterPolls)
            return Left::Gone;
        if (readConfiguration) {
            const std::vector<uint16_t> regs = configurationReplyRegisters(link.lastReply());
            if (m_held.empty())
                holds(regs);
            else if (regs.size() >= m_held.size() &&
                     !std::equal(m_held.begin(), m_held.end(), regs.begin()))
                return Left::Swapped;
        }
        waitUntil(clock, started + kPollIntervalMs);
    }
    return Left::Stopped;
}

void Station::report(UnitRecord &r)
{
    ++m_done;
    if (r.result == UnitRecord::Result::Ok)
        ++m_ok;
    const bool already = r.result == UnitRecord::Result::AlreadyConfigured;
    if (already)
        ++m_already;
    // The median is the time a unit takes to configure.
    if (r.ms && !already)
        m_ms.push_back(*r.ms);
    const QByteArray json = jsonText(unitJson(r), true).toUtf8();
    // On the disk before on the screen: a unit the operator saw reported is in the log.
    QString why;
    if (m_log.isOpen() && !m_log.append(json, &why))
        m_fatal = QStringLiteral("cannot write the log %1: %2").arg(shortened(m_s.logPath), why);
    *m_env.out << (m_o.json ? QString::fromUtf8(json) : unitLine(r)) << '\n' << Qt::flush;
    if (r.result != UnitRecord::Result::Ok && !already)
        *m_env.err << '\a' << Qt::flush; // the operator looks at the encoder, not the screen
}

int Station::finish()
{
    if (!m_fatal.isEmpty())
        note(m_fatal);
    const int failedUnits = m_done - m_ok - m_already;
    const qint64 median = medianMs(m_ms);
    if (m_o.json) {
        nlohmann::ordered_json s;
        s["units"] = m_done;
        s["ok"] = m_ok;
        s["failed"] = failedUnits;
        s["already_configured"] = m_already;
        s["median_ms"] =
            m_ms.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(median);
        *m_env.out << jsonText(s, true) << '\n' << Qt::flush;
    } else {
        *m_env.out << QStringLiteral("%1 unit%2: %3 OK, %4 failed")
                          .arg(m_done)
                          .arg(m_done == 1 ? "" : "s")
                          .arg(m_ok)
                          .arg(failedUnits)
                   << (m_already ? QStringLiteral(", %1 already configured").arg(m_already)
                                 : QString())
                   << (m_ms.empty() ? QString()
                                    : QStringLiteral("; %1 ms per unit (median)").arg(median))
                   << '\n'
                   << Qt::flush;
    }
    return m_fatal.isEmpty() && failedUnits == 0 ? kExitOk : kExitFailed;
}

int Station::run()
{
    if (!checkInput())
        return kExitBadInput;
    // From here on a signal ends the station with its summary.
    if (m_env.watching)
        m_env.watching();
    if (const int rc = openPort(); rc != kExitOk) {
        if (!m_fatal.isEmpty())
            note(m_fatal);
        return rc;
    }
    note(QStringLiteral("waiting for an encoder on %1 at %2").arg(m_port, m_home.describe()));
    // Between two polls at the station's settings, one other setting is tried,
    // so that an encoder set to another speed or parity is named, not missed.
    std::vector<LineChoice> others;
    for (const LineChoice &l : scanOrder())
        if (!(l == m_home))
            others.push_back(l);
    std::size_t nextOther = 0;
    std::optional<LineChoice> elsewhere; // where the last probe was answered
    QElapsedTimer clock;
    clock.start();
    while (!stopped() && !countReached() && m_fatal.isEmpty()) {
        if (m_lost.isEmpty() && !m_comm->portOpen())
            m_lost = QStringLiteral("the line to %1 was lost").arg(lineName(m_port));
        if (!m_lost.isEmpty()) {
            if (!waitForLine())
                break;
            continue;
        }
        if (m_present) {
            const Left left = waitUntilGone(*m_link);
            if (left == Left::Gone || left == Left::Swapped)
                m_present = false;
            continue;
        }
        const qint64 started = clock.elapsed();
        if (!(m_line == m_home) && !openAt(m_home))
            continue;
        m_link->setAddress(uint8_t(m_o.address));
        if (!poll(*m_link))
            continue;
        if (answered(*m_link)) {
            elsewhere.reset();
            UnitRecord r = configure();
            report(r);
            if (r.result == UnitRecord::Result::Interrupted)
                break;
            if (m_link->failure() == EncoderLink::Failure::PortFailed)
                m_lost = m_link->message();
            m_present = true;
            continue;
        }
        // Not every line tells settings apart (parity, on some adapters and on a
        // pseudo-terminal): an answer elsewhere counts once the station's own
        // settings have gone unanswered right after it.
        if (elsewhere) {
            m_starting = false;
            UnitRecord r;
            r.unit = m_nextUnit++;
            r.time = QDateTime::currentDateTime();
            r.port = m_port;
            r.result = UnitRecord::Result::NotConfigured;
            r.error = QStringLiteral("answers at %1, not at the station's %2; set it with "
                                     "encoder-cli set, or see encoder-cli scan")
                          .arg(elsewhere->describe(), m_home.describe());
            report(r);
            if (countReached())
                break;
            const LineChoice there = *elsewhere;
            elsewhere.reset();
            m_held.clear();
            m_present = openAt(there);
            continue;
        }
        // A device server keeps its own line settings: nothing else can be tried there.
        if (!m_comm->setsLineSettings()) {
            waitUntil(clock, started + kPollIntervalMs);
            continue;
        }
        const LineChoice other = others[nextOther++ % others.size()];
        if (!openAt(other) || !poll(*m_probe))
            continue;
        if (answered(*m_probe)) {
            elsewhere = other;
            continue; // back to the station's settings at once
        }
        waitUntil(clock, started + kPollIntervalMs);
    }
    return finish();
}
} // namespace

int runStation(const CliOptions &common, const StationOptions &station, CliEnvironment &env)
{
    return Station(common, station, env).run();
}
