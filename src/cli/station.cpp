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
#include "station_state.h"
#include "stoppable_waiter.h"
#include "transaction_trace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <utility>

namespace {
constexpr int kPollIntervalMs = 200; // five polls a second, as the window polls
constexpr int kDefaultRetries = 2;
// Unanswered position polls in a row that mean the encoder was unplugged.
// One poll gives up only after every try went without a byte: a unit that
// answers again after one such poll was off the line, and is another.
constexpr int kGoneAfterPolls = 2;
// While a unit is waited for to leave, every so many polls read its
// configuration and version instead: a unit swapped between two polls holds another.
constexpr int kConfigurationEveryPolls = 5;
// How often a lost line is opened again.
constexpr int kReopenIntervalMs = 1000;
// A probe at other line settings over a network line waits this long on top
// of the line's time and the round trip: a missed answer is found on the next
// round, so the device server's full margin is not waited for each setting.
constexpr int kProbeNetworkMarginMs = 150;

// How long the program after a unit may take before it is ended.
constexpr int kResultProgramMs = 30000;

// Runs `command` (a program and its arguments, no shell) with `input` on its
// standard input. False, with why, when it could not start, failed or took too long.
bool runResultProgram(const QStringList &command, const QByteArray &input, Phrase *why)
{
    QProcess p;
    p.setProgram(command.first());
    p.setArguments(command.mid(1));
    // Its messages go where the station's go; its output would mix with the units' lines.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(kResultProgramMs)) {
        *why = Phrase(QT_TRANSLATE_NOOP("encoder-cli", "it could not be started: %1"))
                   .arg(p.errorString());
        return false;
    }
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(kResultProgramMs)) {
        p.kill();
        p.waitForFinished(1000);
        *why = Phrase(QT_TRANSLATE_NOOP("encoder-cli", "it did not end within %1 s, and was ended"))
                   .arg(kResultProgramMs / 1000);
        return false;
    }
    if (p.exitStatus() == QProcess::CrashExit) {
        *why = Phrase(QT_TRANSLATE_NOOP("encoder-cli", "it was ended by a signal"));
        return false;
    }
    if (p.exitCode() != 0) {
        *why = Phrase(QT_TRANSLATE_NOOP("encoder-cli", "it ended with exit status %1"))
                   .arg(p.exitCode());
        return false;
    }
    return true;
}

// An answer of any kind, a refusal or a position the tool cannot show included.
bool answered(const EncoderLink &link)
{
    const auto f = link.failure();
    return f == EncoderLink::Failure::None || f == EncoderLink::Failure::Refused ||
           f == EncoderLink::Failure::Undecodable;
}

class Station {
public:
    Station(const CliOptions &o, const StationOptions &s, CliEnvironment &env)
        : m_o(o), m_s(s), m_env(env), m_home(o.line),
          m_waiter(env.waiter, [&env] { return env.stopRequested && env.stopRequested(); })
    {
    }

    int run();

private:
    bool checkInput();
    int openPort();
    bool openAt(const LineChoice &line);
    bool stopped() const { return m_env.stopRequested && m_env.stopRequested(); }
    bool countReached() const { return m_s.count && m_tally.counted() >= *m_s.count; }
    StationEvent work(StationState state);
    void enter(StationState from, StationEvent event, const StationStep &step);
    int finish();
    // The work of each state; what came of it is the event.
    StationEvent waitForUnit();
    StationEvent pollHome(EncoderLink &link);
    StationEvent readUnit();
    StationEvent writeUnit();
    StationEvent verifyUnit();
    StationEvent presetUnit();
    StationEvent watchUnit();
    StationEvent reopenLine(bool unitWaitedFor);
    // A step of the unit failed: its record says why.
    StationEvent failed(const Phrase &error);
    StationEvent lineLost(EncoderLink &link);
    void readWhatItHolds();
    void holds(const std::vector<uint16_t> &registers);
    bool swappedIn(EncoderLink &link);
    void waitUntil(const QElapsedTimer &clock, qint64 deadline);
    void pause(int ms);
    void report(UnitRecord::Result result);
    void runOnResult(const QByteArray &line);
    void note(const Phrase &message) { ::note(m_env, message); }

    const CliOptions &m_o;
    const StationOptions &m_s;
    CliEnvironment &m_env;
    const LineChoice m_home;
    StoppableWaiter m_waiter;
    Configuration m_config;
    std::optional<int32_t> m_presetValue;
    PresetEncoding m_preset;
    JsonLinesLog m_log{QString::fromLatin1(JsonKey::unit)};
    int m_nextUnit = 1; // without a log

    std::shared_ptr<SerialComm> m_comm;
    std::unique_ptr<SerialTransaction> m_transaction;
    std::unique_ptr<SerialTransaction> m_waitTransaction;  // one try: while no unit is there
    std::unique_ptr<SerialTransaction> m_probeTransaction; // one try: for other line settings
    std::unique_ptr<EncoderLink> m_link;
    std::unique_ptr<EncoderLink> m_waitLink;
    std::unique_ptr<EncoderLink> m_probe;
    QString m_port;
    LineChoice m_line;
    Phrase m_fatal; // why the station cannot go on
    Phrase m_lost;  // why the line is down, while it is
    std::optional<TransactionTrace> m_trace;

    // Other line settings, probed one a round while no unit answers.
    std::vector<LineChoice> m_others;
    std::size_t m_nextOther = 0;
    std::optional<LineChoice> m_elsewhere; // where the last probe was answered
    QElapsedTimer m_clock;

    // The unit in progress, or the last one.
    UnitRecord m_unit;
    QElapsedTimer m_took;
    int m_triesLeft = 0; // further tries of a failed unit where it stands
    // What the unit on the line held when last read, or was written with:
    // registers 0x00-0x12 (empty when not known) and its version.
    std::vector<uint16_t> m_held;
    std::optional<int> m_heldVersion;
    std::optional<QString> m_heldCheck;
    int m_polls = 0;  // since the unit was dealt with
    int m_silent = 0; // unanswered polls in a row
    bool m_starting = true; // no unit has been found since the station started
    bool m_addressNoted = false;

    StationTally m_tally;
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
            if (!m_log.repair().isEmpty())
                note(Phrase(QT_TRANSLATE_NOOP("encoder-cli", "the log %1: %2"))
                         .arg(shortened(m_s.logPath))
                         .arg(m_log.repair()));
        } else {
            errors << QCoreApplication::translate("encoder-cli", "cannot open the log %1: %2")
                          .arg(shortened(m_s.logPath), why);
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
        ::note(m_env, noPortFound(*m_comm));
        return kExitFailed;
    }
    if (QString why; !selectNamedPort(*m_comm, m_port, &why)) {
        ::note(m_env, why);
        return kExitBadInput;
    }
    TransactionOptions t = transactionOptions(m_o, kDefaultRetries);
    m_transaction = std::make_unique<SerialTransaction>(*m_comm, m_waiter, t);
    // While no unit is there a poll is not tried again: the next one comes soon.
    t.retries = 0;
    m_waitTransaction = std::make_unique<SerialTransaction>(*m_comm, m_waiter, t);
    t.networkMarginMs = kProbeNetworkMarginMs;
    m_probeTransaction = std::make_unique<SerialTransaction>(*m_comm, m_waiter, t);
    if (m_o.trace && m_env.trace) {
        m_trace.emplace(m_env.trace);
        for (SerialTransaction *each :
             {m_transaction.get(), m_waitTransaction.get(), m_probeTransaction.get()})
            m_trace->attach(*each);
    }
    const auto names = cliFieldNames();
    m_link = std::make_unique<EncoderLink>(*m_transaction, uint8_t(m_o.address), names);
    m_waitLink = std::make_unique<EncoderLink>(*m_waitTransaction, uint8_t(m_o.address), names);
    m_probe = std::make_unique<EncoderLink>(*m_probeTransaction, uint8_t(m_o.address), names);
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
    if (!reopenAt(*m_comm, m_waiter, m_port, line, &m_lost))
        return false;
    m_lost = Phrase();
    const Phrase where = whereText(*m_comm, m_port, line);
    for (SerialTransaction *each :
         {m_transaction.get(), m_waitTransaction.get(), m_probeTransaction.get()})
        each->lineReopened();
    for (EncoderLink *each : {m_link.get(), m_waitLink.get(), m_probe.get()}) {
        each->setWhere(where);
        each->setLineName(lineName(m_port));
    }
    return true;
}

StationEvent Station::work(StationState state)
{
    // Polls and reopens may be cut short by a stop; a unit's exchanges may not.
    m_waiter.setArmed(state != StationState::Reading && state != StationState::Writing &&
                      state != StationState::Verifying);
    switch (state) {
    case StationState::Waiting:
        return waitForUnit();
    case StationState::Elsewhere:
        // Its second chance at home (the poll before the probes was its first):
        // one try, as the first.
        return pollHome(*m_waitLink);
    case StationState::Reading:
        return readUnit();
    case StationState::Writing:
        return writeUnit();
    case StationState::Verifying:
        return verifyUnit();
    case StationState::Present:
        return watchUnit();
    case StationState::LineDown:
    case StationState::LineDownUnit:
        return reopenLine(state == StationState::LineDownUnit);
    case StationState::Stopped:
        break;
    }
    return StationEvent::Stop;
}

StationEvent Station::lineLost(EncoderLink &link)
{
    m_lost = link.message();
    return StationEvent::LineLost;
}

StationEvent Station::failed(const Phrase &error)
{
    m_unit.error = error;
    if (m_link->failure() == EncoderLink::Failure::PortFailed)
        return lineLost(*m_link);
    return StationEvent::Failed;
}

// No unit: one poll at the station's settings; unanswered, other settings
// are tried for as long as that poll took (one at least), so that an encoder
// set to another speed or parity is named, not missed, in about the same
// time on a device server's line as on a local one.
StationEvent Station::waitForUnit()
{
    if (stopped())
        return StationEvent::Stop;
    const qint64 started = m_clock.elapsed();
    // While no unit is there, whatever answers a poll shows that one came:
    // the answer to an unanswered poll before is as good as this one's, and
    // must not be dropped as late, poll after poll.
    m_waitTransaction->lineReopened();
    const StationEvent home = pollHome(*m_waitLink);
    if (home != StationEvent::NoAnswer)
        return home;
    // A device server keeps its own line settings: nothing else can be tried there.
    if (!m_comm->setsLineSettings() || m_others.empty()) {
        waitUntil(m_clock, started + kPollIntervalMs);
        return StationEvent::NoAnswer;
    }
    const qint64 homeMs = m_clock.elapsed() - started;
    const qint64 probing = m_clock.elapsed();
    do {
        const LineChoice other = m_others[m_nextOther++ % m_others.size()];
        if (!openAt(other))
            return StationEvent::LineLost;
        m_probe->readPosition();
        if (m_probe->failure() == EncoderLink::Failure::PortFailed)
            return lineLost(*m_probe);
        if (stopped())
            return StationEvent::Stop;
        if (answered(*m_probe)) {
            m_elsewhere = other;
            return StationEvent::AnsweredElsewhere; // back to the station's settings at once
        }
    } while (m_clock.elapsed() - probing < homeMs);
    waitUntil(m_clock, started + kPollIntervalMs);
    return StationEvent::NoAnswer;
}

// One position poll at the station's settings. Not every line tells settings
// apart (parity, on some adapters and on a pseudo-terminal): an answer
// elsewhere counts once the station's own have gone unanswered right after it.
StationEvent Station::pollHome(EncoderLink &link)
{
    if (stopped())
        return StationEvent::Stop;
    if (!(m_line == m_home) && !openAt(m_home))
        return StationEvent::LineLost;
    for (EncoderLink *each : {m_link.get(), m_waitLink.get()})
        each->setAddress(uint8_t(m_o.address));
    link.readPosition();
    if (link.failure() == EncoderLink::Failure::PortFailed)
        return lineLost(link);
    if (answered(link))
        return StationEvent::UnitArrived;
    return stopped() ? StationEvent::Stop : StationEvent::NoAnswer;
}

StationEvent Station::readUnit()
{
    const auto before = m_link->readConfiguration();
    m_unit.beforeRegisters = configurationReplyRegisters(m_link->lastReply());
    holds(m_unit.beforeRegisters);
    // A new encoder may hold anything: values outside the lists are written over.
    if (before)
        m_unit.before = *before;
    else if (m_link->failure() != EncoderLink::Failure::Undecodable ||
             m_unit.beforeRegisters.empty())
        return failed(m_link->message());
    const auto check = m_link->readCheck();
    if (!check)
        return failed(m_link->message());
    m_unit.check = *check;
    m_heldCheck = *check;
    const auto version = m_link->readVersion();
    if (!version)
        return failed(m_link->message());
    m_unit.version = *version;
    m_heldVersion = *version;
    // After a restart the unit still plugged in may be the last one configured.
    const bool starting = std::exchange(m_starting, false);
    if (starting && before && *check != checkText(false) &&
        changedFields(m_unit.beforeRegisters, configRegisters(encodeConfig(m_config))).isEmpty()) {
        m_unit.after = *before;
        return StationEvent::AlreadyConfigured;
    }
    // The exchange in flight is never cut off; the unit ends between two.
    if (stopped()) {
        m_unit.error =
            Phrase(QT_TRANSLATE_NOOP("encoder-cli", "interrupted before the configuration write"));
        return StationEvent::Stop;
    }
    return StationEvent::NeedsWriting;
}

StationEvent Station::writeUnit()
{
    if (m_link->writeConfiguration(m_config)) {
        // Acknowledged: what it holds now is known once it has been read back.
        m_unit.changed.reset();
        m_held = configRegisters(encodeConfig(m_config));
        m_heldCheck.reset(); // a write may mend what the check found
        return StationEvent::Written;
    }
    const Phrase why = writeFailure(*m_link);
    if (m_link->failure() == EncoderLink::Failure::Refused)
        return failed(why);
    if (m_link->failure() == EncoderLink::Failure::PortFailed) {
        m_unit.changed.reset();
        return failed(why);
    }
    readWhatItHolds();
    if (!m_unit.changed)
        return failed(why);
    const QStringList &changed = *m_unit.changed;
    const Phrase holds =
        changed.isEmpty()     ? Phrase(QT_TRANSLATE_NOOP("encoder-cli", "what it held before"))
        : changed.size() == 1 ? Phrase(QT_TRANSLATE_NOOP("encoder-cli", "1 field changed: %1"))
                                    .arg(changed.join(QStringLiteral(", ")))
                              : Phrase(QT_TRANSLATE_NOOP("encoder-cli", "%1 fields changed: %2"))
                                    .arg(changed.size())
                                    .arg(changed.join(QStringLiteral(", ")));
    return failed(
        why +
        Phrase(QT_TRANSLATE_NOOP("encoder-cli", "; read afterwards, it holds %1")).arg(holds));
}

// After a write that failed on the way: reads the configuration where the
// encoder answered, so the record says what it holds now (nothing when it
// does not answer there).
void Station::readWhatItHolds()
{
    m_unit.changed.reset();
    m_held.clear();
    m_heldCheck.reset();
    const auto now = m_link->readConfiguration();
    const std::vector<uint16_t> regs = configurationReplyRegisters(m_link->lastReply());
    if (regs.empty())
        return;
    holds(regs);
    if (now)
        m_unit.after = *now;
    m_unit.changed = changedFields(m_unit.beforeRegisters, regs);
}

// What a configuration read showed, for telling the unit from the next one.
void Station::holds(const std::vector<uint16_t> &registers)
{
    if (registers.size() >= std::size_t(Reg::ConfigWriteCount))
        m_held.assign(registers.begin(), registers.begin() + Reg::ConfigWriteCount);
}

StationEvent Station::verifyUnit()
{
    if (stopped()) {
        m_unit.error = Phrase(QT_TRANSLATE_NOOP(
            "encoder-cli", "interrupted after the configuration write, before its read-back"));
        return StationEvent::Stop;
    }
    // A new line setting or address takes effect once the encoder has acknowledged.
    const LineChoice now{m_config.baud.value_or(0), m_config.parity.value_or(0)};
    if (!(now == m_line) && !openAt(now))
        return failed(
            Phrase(QT_TRANSLATE_NOOP("encoder-cli", "written and acknowledged, but the read-back "
                                                    "could not open the port at %1"))
                .arg(now.describe()));
    Phrase addressNote;
    m_link->setAddress(
        readBackAddress(m_link->address(), m_config.address.value_or(0), &addressNote));
    // The same for every unit: said once.
    if (!addressNote.isEmpty() && !std::exchange(m_addressNoted, true))
        note(addressNote);
    const auto back = m_link->readConfiguration();
    const std::vector<uint16_t> backRegisters = configurationReplyRegisters(m_link->lastReply());
    if (!backRegisters.empty())
        m_unit.changed = changedFields(m_unit.beforeRegisters, backRegisters);
    holds(backRegisters);
    if (!back)
        return failed(
            Phrase(QT_TRANSLATE_NOOP("encoder-cli", "written and acknowledged, but the read-back "
                                                    "failed: %1"))
                .arg(m_link->message()));
    m_unit.after = *back;
    Phrase differences;
    for (const CliField &f : cliFields()) {
        if ((*back)[f.field] == m_config[f.field])
            continue;
        if (!differences.isEmpty())
            differences += Phrase::plain(QStringLiteral("; "));
        differences += Phrase(QT_TRANSLATE_NOOP("encoder-cli", "%1: wrote %2, holds %3"))
                           .arg(QLatin1String(f.key))
                           .arg(valueText(f, m_config[f.field].value_or(0)))
                           .arg(valueText(f, (*back)[f.field].value_or(0)));
    }
    if (!differences.isEmpty())
        return failed(
            Phrase(QT_TRANSLATE_NOOP("encoder-cli", "read-back differs in %1")).arg(differences));
    // A matching read-back stands whatever signal comes now: the unit is finished.
    return presetUnit();
}

StationEvent Station::presetUnit()
{
    if (m_presetValue) {
        if (!m_link->writePreset(m_preset.data))
            return failed(presetFailure(*m_link));
        const auto preset = m_link->readPreset();
        if (!preset)
            return failed(Phrase(QT_TRANSLATE_NOOP("encoder-cli", "the preset was acknowledged, "
                                                                  "but its read-back failed: %1"))
                              .arg(m_link->message()));
        m_unit.preset = *preset;
        if (*preset != *m_presetValue)
            return failed(Phrase(QT_TRANSLATE_NOOP("encoder-cli",
                                                   "preset read-back differs: wrote %1, holds %2"))
                              .arg(*m_presetValue)
                              .arg(*preset));
    }
    if (m_unit.check == checkText(false))
        return failed(Phrase(QT_TRANSLATE_NOOP("encoder-cli", "configured, but its check shows %1"))
                          .arg(*m_unit.check));
    return StationEvent::Verified;
}

// A configuration read while the unit is waited for: another configuration,
// version or check than the unit held is another unit. What was not known
// is learnt from it.
bool Station::swappedIn(EncoderLink &link)
{
    const std::vector<uint16_t> regs = configurationReplyRegisters(link.lastReply());
    if (regs.empty())
        return false;
    if (!m_held.empty() && !std::equal(m_held.begin(), m_held.end(), regs.begin()))
        return true;
    holds(regs);
    const auto version = link.readVersion();
    if (version && m_heldVersion && *version != *m_heldVersion)
        return true;
    if (version)
        m_heldVersion = *version;
    const auto check = link.readCheck();
    if (check && m_heldCheck && *check != *m_heldCheck)
        return true;
    if (check)
        m_heldCheck = *check;
    return false;
}

// One poll of the unit dealt with, at the line and address it answers at
// now; now and then a configuration read instead (see swappedIn()).
StationEvent Station::watchUnit()
{
    if (stopped())
        return StationEvent::Stop;
    // A failed unit is tried again where it stands, as often as asked.
    if (m_polls == 0 && m_unit.result == UnitRecord::Result::Failed && m_triesLeft > 0) {
        --m_triesLeft;
        return StationEvent::Retry;
    }
    if (m_unit.result == UnitRecord::Result::Failed && m_env.retryRequested &&
        m_env.retryRequested())
        return StationEvent::Retry;
    const qint64 started = m_clock.elapsed();
    const bool full = ++m_polls % kConfigurationEveryPolls == 0;
    if (full)
        m_link->readConfiguration();
    else
        m_link->readPosition();
    if (m_link->failure() == EncoderLink::Failure::PortFailed)
        return lineLost(*m_link);
    if (stopped())
        return StationEvent::Stop;
    if (m_link->failure() == EncoderLink::Failure::NoAnswer) {
        if (++m_silent >= kGoneAfterPolls)
            return StationEvent::Gone;
        waitUntil(m_clock, started + kPollIntervalMs);
        return StationEvent::StillThere;
    }
    // Back after a whole poll went unanswered: it was off the line, and
    // whatever answers now is another unit, though it may hold the same.
    // One that took the place of a unit at other settings is looked for at
    // the station's own, as any new one is.
    const bool wasAway = std::exchange(m_silent, 0) > 0;
    if ((wasAway && answered(*m_link)) || (full && swappedIn(*m_link)))
        return m_unit.result == UnitRecord::Result::NotConfigured ? StationEvent::Gone
                                                                   : StationEvent::Swapped;
    waitUntil(m_clock, started + kPollIntervalMs);
    return StationEvent::StillThere;
}

// The port or the device server went away: opened again once a second until
// it is back, at the settings it was at when a unit is still waited for,
// else at the station's own.
StationEvent Station::reopenLine(bool unitWaitedFor)
{
    pause(kReopenIntervalMs);
    if (stopped())
        return StationEvent::Stop;
    if (!openAt(unitWaitedFor ? m_line : m_home))
        return StationEvent::NoAnswer;
    note(Phrase(QT_TRANSLATE_NOOP("encoder-cli", "the line to %1 is back")).arg(lineName(m_port)));
    return StationEvent::LineBack;
}

// Lets the time pass (and signals come) until `deadline`; what comes
// meanwhile goes through the master, which traces and drops it.
void Station::waitUntil(const QElapsedTimer &clock, qint64 deadline)
{
    const qint64 left = deadline - clock.elapsed();
    if (left > 0)
        m_transaction->idleUntil(m_waiter.nowMs() + left);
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

// What a step does on its way: the unit it begins or reports, what is said.
void Station::enter(StationState from, StationEvent event, const StationStep &step)
{
    if (step.next == StationState::Reading) {
        const int number = event == StationEvent::Retry ? m_unit.unit : 0;
        const int tries = event == StationEvent::Retry ? m_unit.tries + 1 : 1;
        if (event != StationEvent::Retry)
            m_triesLeft = m_s.retries;
        m_unit = UnitRecord();
        m_unit.unit = number;
        m_unit.tries = tries;
        m_unit.time = QDateTime::currentDateTime();
        m_unit.port = m_port;
        m_took.restart();
        m_elsewhere.reset();
    }
    if (step.report == UnitRecord::Result::NotConfigured) {
        m_starting = false;
        m_unit = UnitRecord();
        m_unit.time = QDateTime::currentDateTime();
        m_unit.port = m_port;
        m_unit.error = Phrase(QT_TRANSLATE_NOOP("encoder-cli",
                                                "answers at %1, not at the station's %2; set it "
                                                "with encoder-cli set, or see encoder-cli scan"))
                           .arg(m_elsewhere->describe())
                           .arg(m_home.describe());
    }
    if (step.report)
        report(*step.report);
    const bool lineDown =
        step.next == StationState::LineDown || step.next == StationState::LineDownUnit;
    if (lineDown && from != StationState::LineDown && from != StationState::LineDownUnit)
        note(m_lost +
             Phrase(QT_TRANSLATE_NOOP(
                 "encoder-cli", "; waiting for the line to come back, trying once a second")));
    if (step.next == StationState::Present && from != StationState::Present &&
        from != StationState::LineDownUnit) {
        m_polls = 0;
        m_silent = 0;
    }
    if (step.report == UnitRecord::Result::NotConfigured) {
        // It is waited for where it answers.
        m_held.clear();
        m_heldVersion.reset();
        m_heldCheck.reset();
        const LineChoice there = *std::exchange(m_elsewhere, std::nullopt);
        openAt(there);
    }
}

void Station::report(UnitRecord::Result result)
{
    m_unit.result = result;
    const bool already = result == UnitRecord::Result::AlreadyConfigured;
    // One left plugged in over a restart takes no number.
    if (!already && m_unit.unit == 0)
        m_unit.unit = m_log.isOpen() ? m_log.takeNumber() : m_nextUnit++;
    if (result != UnitRecord::Result::NotConfigured)
        m_unit.ms = m_took.elapsed();
    m_unit.tags = m_s.tags;
    const QByteArray json = jsonText(unitJson(m_unit), true).toUtf8();
    // On the disk before on the screen: a unit the operator saw reported is in the log.
    QString why;
    bool logged = true;
    if (m_log.isOpen() && !m_log.append(json, &why)) {
        logged = false;
        m_fatal =
            Phrase(QT_TRANSLATE_NOOP("encoder-cli", "cannot write the log %1: %2; the station "
                                                    "stops, and the last unit is not in the "
                                                    "log"))
                .arg(shortened(m_s.logPath))
                .arg(why);
    }
    m_tally.add(m_unit, logged);
    *m_env.out << (m_o.json ? QString::fromUtf8(json) : unitLine(m_unit)) << '\n' << Qt::flush;
    if (result != UnitRecord::Result::Ok && !already)
        *m_env.err << '\a' << Qt::flush; // the operator looks at the encoder, not the screen
    if (!m_s.onResult.isEmpty())
        runOnResult(json);
    // Only Enter pressed after the unit failed tries it again.
    if (result == UnitRecord::Result::Failed && m_env.retryRequested)
        m_env.retryRequested();
}

// The program after each unit: its log line on standard input, its
// arguments as given, no shell between.
void Station::runOnResult(const QByteArray &line)
{
    Phrase why;
    if (runResultProgram(m_s.onResult, line + '\n', &why))
        return;
    const Phrase message =
        Phrase(QT_TRANSLATE_NOOP("encoder-cli", "--on-result %1 failed for unit #%2: %3"))
            .arg(m_s.onResult.first())
            .arg(m_unit.unit)
            .arg(why);
    if (m_s.stopOnResultFailure && m_fatal.isEmpty())
        m_fatal = message + Phrase(QT_TRANSLATE_NOOP(
                                "encoder-cli", "; the station stops, as --on-result-stops asks"));
    else
        note(message);
}

int Station::finish()
{
    if (!m_fatal.isEmpty())
        note(m_fatal);
    *m_env.out << (m_o.json ? jsonText(summaryJson(m_tally), true) : summaryLine(m_tally))
               << '\n'
               << Qt::flush;
    return m_fatal.isEmpty() && m_tally.allOk() ? kExitOk : kExitFailed;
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
    // A device server keeps its own line settings, whatever the station's are.
    note(Phrase(QT_TRANSLATE_NOOP("encoder-cli", "waiting for an encoder on %1 at %2"))
             .arg(m_port)
             .arg(m_comm->setsLineSettings()
                      ? m_home.describe()
                      : Phrase(QT_TRANSLATE_NOOP("encoder-cli",
                                                 "the device server's line settings"))));
    for (const LineChoice &l : scanOrder())
        if (!(l == m_home))
            m_others.push_back(l);
    m_clock.start();
    StationState state = StationState::Waiting;
    while (state != StationState::Stopped) {
        if (state != StationState::LineDown && state != StationState::LineDownUnit &&
            !m_comm->portOpen() && m_lost.isEmpty())
            m_lost = Phrase(QT_TRANSLATE_NOOP("encoder-cli", "the line to %1 was lost"))
                         .arg(lineName(m_port));
        const StationEvent event = m_lost.isEmpty() || state == StationState::LineDown ||
                                           state == StationState::LineDownUnit
                                       ? work(state)
                                       : StationEvent::LineLost;
        const StationStep step = stationStep(state, event);
        enter(state, event, step);
        state = step.next;
        if (!m_fatal.isEmpty())
            state = StationState::Stopped;
        else if (step.report && countReached())
            state = stationStep(state, StationEvent::CountReached).next;
    }
    return finish();
}
} // namespace

int runStation(const CliOptions &common, const StationOptions &station, CliEnvironment &env)
{
    return Station(common, station, env).run();
}
