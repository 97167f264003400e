/*
 * Takes encoder-cli from its argument list to an exit status: the arguments are parsed, help and
 * version are answered at once, station goes to runStation, and the remaining commands run through
 * a single Run object. Run checks its input before a port exists, then selects one port, builds
 * the transaction and the link on it, opens it and dispatches; scan branches off earlier because
 * it works through a list of ports. set ends in write, so both share the check for line changes,
 * the record of the change and the read-back. Results go to the output stream, while remarks and
 * failures go through note().
 */
#include "cli_run.h"

#include "change_log.h"
#include "cli_port.h"
#include "config_io.h"
#include "config_keys.h"
#include "config_save.h"
#include "encoder_link.h"
#include "number_text.h"
#include "register_map.h"
#include "scan.h"
#include "station.h"
#include "transaction_trace.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileDevice>
#include <QScopeGuard>

#include <algorithm>

namespace {
constexpr int kWatchIntervalMs = 200; // five polls a second, as the window polls
constexpr int kDefaultRetries = 2;
constexpr int kScanRetries = 0; // 18 settings a port: one try each unless asked

// The MODBUS name of the exception reply the link got last.
QString refusalName(const EncoderLink &link)
{
    const QByteArray &reply = link.lastReply();
    // A MODBUS exception reply is the address, the function code with its top bit set, and the
    // exception code, so the code is byte 2: in 01 83 02 it is 2. A shorter reply carries no code
    // and gets the plain word.
    return reply.size() > 2 ? exceptionName(uint8_t(reply.at(2))).translated()
                            : QCoreApplication::translate("encoder-cli", "refused");
}

// One command on one encoder, meant for a single call of run(): the link, the line in use and the
// change entry stay as the command left them. The options and the environment are held by
// reference and must outlive it.
class Run {
public:
    Run(const CliOptions &o, CliEnvironment &env) : m_o(o), m_env(env) {}

    int run();

private:
    bool checkInput();
    int read();
    int write(const Configuration &c, std::optional<LineChoice> held = std::nullopt);
    std::optional<int> refuseLineChange(const Configuration &c, std::optional<LineChoice> &held);
    int set();
    int preset();
    int watch();
    int scan(const QStringList &ports);

    bool open(const LineChoice &line);
    int failed(const QString &message);
    int failed(const Phrase &message) { return failed(message.translated()); }
    QString repairHint(const QStringList &keys) const;
    void note(const QString &message) { ::note(m_env, message); }
    void note(const Phrase &message) { ::note(m_env, message); }
    TransactionOptions transactionOptions(int defaultRetries) const;
    void traceTo(SerialTransaction &t);
    void print(const QString &text) { *m_env.out << text << Qt::flush; }
    // The change about to be written, for the record of changes.
    ChangeEntry &change(const char *action);
    // What the link's last write came to.
    void writeResult(bool acknowledged);
    // Appends the change to the record, unless --no-record; a record that
    // cannot be written is said, and changes nothing of what was done.
    void record();

    const CliOptions &m_o;
    CliEnvironment &m_env;
    // The order of these three matters. The transaction is built on the comm and the link on the
    // transaction, and members are destroyed in reverse, so each goes before what it was built on.
    std::shared_ptr<SerialComm> m_comm;
    std::unique_ptr<SerialTransaction> m_transaction;
    std::unique_ptr<EncoderLink> m_link;
    QString m_port;
    LineChoice m_line;
    std::optional<TransactionTrace> m_trace;

    // The checked input of write, set and preset.
    Configuration m_file;
    QList<QPair<QString, int>> m_changes;
    PresetEncoding m_preset;
    // Empty until set, write or preset is about to change something. It may be filled and still
    // not be recorded: set() fills in the old values before write() decides whether the line
    // change is refused.
    std::optional<ChangeEntry> m_change;
};

ChangeEntry &Run::change(const char *action)
{
    // The first call fixes the time, the action and the port; later calls return the same entry.
    // After set() has called this with "set", the "write" passed by write() is ignored, so one
    // entry holds both before and after under the action "set".
    if (!m_change) {
        m_change.emplace();
        m_change->time = QDateTime::currentDateTime();
        m_change->program = QStringLiteral("encoder-cli");
        m_change->action = QLatin1String(action);
        m_change->port = m_port;
    }
    return *m_change;
}

void Run::writeResult(bool acknowledged)
{
    // change() must have been called first, since the entry is used here without a test.
    ChangeEntry &c = *m_change;
    if (acknowledged) {
        c.result = ChangeEntry::Result::Acknowledged;
        return;
    }
    c.error = m_link->message().english(); // the record is the same in every language
    switch (m_link->failure()) {
    case EncoderLink::Failure::Refused:
    case EncoderLink::Failure::DeviceFailed:
        // Both kinds share one result in the record; the error text and the exception code, when
        // the reply is long enough to hold one, carry the difference.
        c.result = ChangeEntry::Result::Refused;
        if (m_link->lastReply().size() > 2)
            c.exception = uint8_t(m_link->lastReply().at(2));
        break;
    case EncoderLink::Failure::NoAnswer:
        c.result = ChangeEntry::Result::Unanswered;
        break;
    default:
        c.result = ChangeEntry::Result::Failed;
        break;
    }
}

void Run::record()
{
    // This runs from a scope guard when write() or preset() returns, so failed writes are recorded
    // as well as acknowledged ones.
    if (!m_change || m_o.noRecord)
        return;
    ChangeLog log;
    QString why;
    if (!log.append(changeJson(*m_change), &why))
        note(QCoreApplication::translate("encoder-cli", "the change was made, but not recorded: ") +
             why);
}

// Returns the failing exit status so that a caller can report and leave in one statement. The hint
// is for silence alone: after a refusal or a garbled value the line settings are evidently right.
// m_link is still null when no port was found and during a scan, hence the test for it.
int Run::failed(const QString &message)
{
    note(message);
    // Silence at the line settings used: the encoder may be set to others.
    if (m_link && m_link->failure() == EncoderLink::Failure::NoAnswer)
        note(scanHint(*m_comm, m_port));
    return kExitFailed;
}

// How fields the tool cannot read are put right.
QString Run::repairHint(const QStringList &keys) const
{
    // Two unreadable keys K1 and K2 give "set K1=VALUE (...) K2=VALUE (...)", one command that
    // repairs both. The keys must be known to cliField(), whose result is dereferenced.
    QStringList ways;
    for (const QString &key : keys)
        ways << QStringLiteral("%1=VALUE (%2)").arg(key, allowedValues(*cliField(key)));
    return QCoreApplication::translate("encoder-cli", "; encoder-cli set %1 repairs it, as does a write of a whole "
                          "configuration")
        .arg(ways.join(QLatin1Char(' ')));
}

TransactionOptions Run::transactionOptions(int defaultRetries) const
{
    return ::transactionOptions(m_o, defaultRetries);
}

void Run::traceTo(SerialTransaction &t)
{
    if (!m_o.trace || !m_env.trace)
        return;
    // One trace serves the whole run. It is made on first use and then attached to whatever
    // transaction comes, because scan's callback can bring more than one here.
    if (!m_trace)
        m_trace.emplace(m_env.trace);
    m_trace->attach(t);
}

// Opens the chosen port at `line`, closing it first if it is open.
bool Run::open(const LineChoice &line)
{
    // Remembered even if the opening fails; write() compares the new settings with it to decide
    // whether to reopen.
    m_line = line;
    Phrase why;
    if (!reopenAt(*m_comm, *m_env.waiter, m_port, line, &why)) {
        note(why);
        return false;
    }
    // The transaction and the link must exist by now, which is why run() builds them before its
    // first open(). The texts are set after the reopening because whereText() asks the comm
    // whether it sets the line's settings, and that can depend on the device server's answer.
    m_transaction->lineReopened();
    m_link->setWhere(whereText(*m_comm, m_port, line));
    m_link->setLineName(lineName(m_port));
    return true;
}

// Everything the command line gives is checked before a port is touched.
bool Run::checkInput()
{
    // Problems are collected and judged once at the end, so several can be told in one go. The
    // calls of first() rely on the parser having enforced the command's number of arguments.
    QStringList errors;
    const QString &cmd = m_o.command;
    if (cmd == QLatin1String("write")) {
        if (const auto c = readConfigurationFile(m_env, m_o.arguments.first(), &errors))
            m_file = *c;
    } else if (cmd == QLatin1String("set")) {
        if (const auto c = parseAssignments(m_o.arguments, &errors))
            m_changes = *c;
    } else if (cmd == QLatin1String("preset")) {
        if (const auto p = presetArgument(QStringLiteral("preset"), m_o.arguments.first(), &errors))
            m_preset = *p;
    }
    return acceptInput(m_env, errors);
}

int Run::run()
{
    if (!checkInput())
        return kExitBadInput;
    m_comm = m_env.makeComm();
    const QStringList ports = portsOrProbed(*m_comm, m_o.ports);
    if (ports.isEmpty())
        return failed(noPortFound(*m_comm));
    // Scan leaves before a port is selected, so m_port, m_transaction and m_link stay unset while
    // it runs.
    if (m_o.command == QLatin1String("scan"))
        return scan(ports);

    m_port = ports.first();
    if (QString why; !selectNamedPort(*m_comm, m_port, &why)) {
        note(why);
        return kExitBadInput;
    }
    m_transaction = std::make_unique<SerialTransaction>(*m_comm, *m_env.waiter,
                                                        transactionOptions(kDefaultRetries));
    traceTo(*m_transaction);
    m_link = std::make_unique<EncoderLink>(*m_transaction, uint8_t(m_o.address), cliFieldNames());
    if (!open(m_o.line))
        return kExitFailed;

    const QString &cmd = m_o.command;
    if (cmd == QLatin1String("read"))
        return read();
    if (cmd == QLatin1String("write"))
        return write(m_file);
    if (cmd == QLatin1String("set"))
        return set();
    if (cmd == QLatin1String("preset"))
        return preset();
    // Whatever matches no name above ends here, so a new command needs its own branch before this
    // line.
    return watch();
}

int Run::read()
{
    // In the window's order: configuration, check, position, version. What was
    // read is shown even when a later read fails.
    const auto config = m_link->readConfiguration();
    // Undecodable means an answer came but some field holds a value the tool cannot read. The rest
    // is still worth showing, so that case goes on with the partial configuration; other failures
    // end the command with nothing printed.
    if (!config && m_link->failure() != EncoderLink::Failure::Undecodable)
        return failed(m_link->message());
    QStringList problems;
    if (!config)
        problems << m_link->message().translated() + repairHint(m_link->unreadable().keys());
    EncoderState state;
    state.versionRead = false;
    state.heldOutside = m_link->heldOutside();
    for (const EncoderLink::HeldOutside &h : state.heldOutside)
        note(heldOutsideNote(h));
    // A refused check or version read is shown as the window shows it, and is
    // still a refusal.
    const auto refusal = [this, &problems](const char *what) {
        if (m_link->refused())
            problems << QCoreApplication::translate("encoder-cli", "the encoder refused the %1 (%2); shown as the window "
                                       "shows it")
                            .arg(QCoreApplication::translate("encoder-cli", what), refusalName(*m_link));
    };
    // A read that fails on the line ends the reading; a value the tool does not
    // handle does not.
    const auto lineFailed = [this, &problems] {
        problems << m_link->message().translated();
        return m_link->failure() != EncoderLink::Failure::Undecodable;
    };
    bool stop = false;
    if (const auto check = m_link->readCheck()) {
        state.check = *check;
        refusal(QT_TRANSLATE_NOOP("encoder-cli", "check read"));
    } else {
        // An undecodable check leaves stop false and the position is still read. Silence sets it,
        // and the position and version reads are skipped, which spares the user waiting for two
        // more timeouts.
        stop = lineFailed();
    }
    if (!stop) {
        if (const auto position = m_link->readPosition())
            state.position = *position;
        else
            stop = lineFailed();
    }
    if (!stop) {
        if (const auto version = m_link->readVersion()) {
            state.version = *version;
            state.versionRead = true;
            refusal(QT_TRANSLATE_NOOP("encoder-cli", "version read"));
        } else {
            // The result is not needed: no read follows the version.
            lineFailed();
        }
    }
    const Configuration &shown = config ? *config : m_link->partialConfiguration();
    print(m_o.json ? configurationJson(shown, state) + QLatin1Char('\n')
                   : configurationTable(shown, state, m_link->unreadable()));
    if (problems.isEmpty())
        return kExitOk;
    // With three problems, the first two are noted here and the third goes through failed(), which
    // supplies the exit status and, after silence, the hint to scan. One problem is enough for a
    // failing status, although the values were printed.
    for (qsizetype i = 0; i + 1 < problems.size(); ++i)
        note(problems.at(i));
    return failed(problems.last());
}

// The 19-register write, then the read-back where the encoder answers now.
// The line settings a configuration holds, when it holds both.
std::optional<LineChoice> lineOf(const Configuration &c)
{
    // Half a setting cannot be compared, so it counts as unknown, and refuseLineChange() treats
    // unknown as a possible move.
    if (!c.baud || !c.parity)
        return std::nullopt;
    return LineChoice{*c.baud, *c.parity};
}

// Over a line whose settings stay the device server's, an encoder moved to
// another baud rate or parity could not be reached again: refused unless
// asked for. `held` is where the encoder answers now, when known; otherwise
// it is read (and kept there). The exit status when refused (or the read failed), nothing
// when the write may go on.
std::optional<int> Run::refuseLineChange(const Configuration &c,
                                         std::optional<LineChoice> &held)
{
    if (m_comm->setsLineSettings())
        return std::nullopt;
    // set() passes in what it has just read, which saves a second read; a plain write gets here
    // with nothing. An undecodable configuration is no obstacle, because its baud rate and parity
    // may still be among the readable fields.
    if (!held) {
        const auto now = m_link->readConfiguration();
        if (!now && m_link->failure() != EncoderLink::Failure::Undecodable)
            return failed(m_link->message().translated() +
                          QCoreApplication::translate("encoder-cli", "; nothing was written"));
        held = lineOf(now ? *now : m_link->partialConfiguration());
    }
    const auto next = lineOf(c);
    // The write goes on only when both settings are known and equal. From 115200 baud without
    // parity to 115200 baud with parity counts as a move, and so does a write whose starting point
    // could not be read.
    if (held && next && *held == *next)
        return std::nullopt;
    const QString what =
        held && next
            ? QCoreApplication::translate("encoder-cli",
                                          "the configuration moves the encoder from %1 to %2")
                  .arg(held->describe().translated(), next->describe().translated())
            : QCoreApplication::translate("encoder-cli",
                                          "the configuration may move the encoder to another baud "
                                          "rate or parity (what it is set to now cannot be read)");
    const QString why = fixedLineReason(*m_comm, m_port);
    if (m_o.forceLineChange) {
        note(QCoreApplication::translate("encoder-cli", "%1; %2, so it cannot be read back after the write "
                            "(--force-line-change)")
                 .arg(what, why));
        return std::nullopt;
    }
    note(QCoreApplication::translate("encoder-cli", "%1, but %2: the encoder could not be reached again after the write; "
                        "nothing was written")
             .arg(what, why));
    note(QCoreApplication::translate("encoder-cli", "use rfc2217://, whose line settings the tool sets and follows, or give "
                        "--force-line-change to write it all the same (then set the device "
                        "server's line to match)"));
    return kExitFailed;
}

int Run::write(const Configuration &c, std::optional<LineChoice> held)
{
    if (const auto refused = refuseLineChange(c, held))
        return *refused;
    change("write").after = configurationObject(c, std::nullopt);
    // From here on each way out of the function appends the record, and it is written last, so it
    // includes the result and the read-back filled in below. A line change refused above returns
    // before this and leaves no entry.
    const auto recorded = qScopeGuard([this] { record(); });
    const bool acknowledged = m_link->writeConfiguration(c);
    // This has to follow the write directly: it takes the failure and the last reply from the
    // link, and another request would replace them.
    writeResult(acknowledged);
    if (!acknowledged)
        return failed(writeFailure(*m_link).translated() +
                      (m_link->failure() == EncoderLink::Failure::Refused
                           ? QString()
                           : QCoreApplication::translate("encoder-cli", ": read it to see")));
    // A new line setting or address takes effect once the encoder has acknowledged.
    const LineChoice now{c.baud.value_or(0), c.parity.value_or(0)};
    // held was filled in by refuseLineChange() if it was not passed in. When a forced write moved
    // the encoder, or may have, the device server's line no longer matches, so a read-back would
    // only time out; the command ends as a success on the acknowledgement alone. A forced write
    // that moves nothing goes on to the read-back.
    if (!m_comm->setsLineSettings() && m_o.forceLineChange && !(lineOf(c) == held)) {
        note(QCoreApplication::translate(
                 "encoder-cli", "written and acknowledged; the encoder now answers only at %1: set "
                                "the device server's line to that, then encoder-cli --port %2 read")
                 .arg(now.describe().translated(), m_port));
        return kExitOk;
    }
    // Only a changed setting needs the port reopened; otherwise the read-back uses the line as it
    // is.
    if (m_comm->setsLineSettings() && !(now == m_line)) {
        note(QCoreApplication::translate("encoder-cli",
                                         "the encoder now answers at %1; reading back there")
                 .arg(now.describe().translated()));
        if (!open(now))
            return failed(QCoreApplication::translate("encoder-cli", "the configuration was written and acknowledged, but "
                                         "the read-back could not open the port"));
    }
    Phrase addressNote;
    // Reading back at the old address would meet silence once the encoder has moved: after a write
    // through address 5 that stores 12, the link goes on at 12. A write through 0 stays at 0.
    m_link->setAddress(
        readBackAddress(m_link->address(), c.address.value_or(0), &addressNote));
    if (!addressNote.isEmpty())
        note(addressNote);
    const auto back = m_link->readConfiguration();
    if (!back)
        return failed(QCoreApplication::translate(
                          "encoder-cli", "the configuration was written and acknowledged, but the "
                                         "read-back failed: ") +
                      m_link->message().translated());
    // Stored before the comparison, so the record shows what the encoder holds even when it
    // differs from what was written.
    m_change->readBack = configurationObject(*back, std::nullopt);
    QStringList differences;
    for (const CliField &f : cliFields()) {
        const QString key = QLatin1String(f.key);
        // The optionals themselves are compared, so a field present on one side only counts as a
        // difference. The 0 put in for a missing value serves the message and does not affect the
        // comparison.
        if ((*back)[f.field] != c[f.field])
            differences << QCoreApplication::translate("encoder-cli", "%1: written %2, the encoder holds %3")
                               .arg(key, valueText(f, c[f.field].value_or(0)),
                                    valueText(f, (*back)[f.field].value_or(0)));
    }
    if (!differences.isEmpty()) {
        for (const QString &d : differences)
            note(d);
        return failed(QCoreApplication::translate("encoder-cli", "the encoder does not hold what was written"));
    }
    for (const EncoderLink::HeldOutside &h : m_link->heldOutside())
        note(heldOutsideNote(h));
    print(m_o.json ? configurationJson(*back, std::nullopt) + QLatin1Char('\n')
                   : configurationTable(*back, std::nullopt));
    return kExitOk;
}

int Run::set()
{
    // The encoder is written as a whole configuration, so the current one is read first and the
    // fields not named on the command line keep their values.
    auto config = m_link->readConfiguration();
    if (!config && m_link->failure() == EncoderLink::Failure::Undecodable) {
        // The fields that cannot be read are repaired by giving them.
        QStringList missing = m_link->unreadable().keys();
        for (const auto &change : m_changes)
            missing.removeAll(change.first);
        // If two fields are unreadable and the command gives one, the other is still missing and
        // nothing is written, since there is no value to write for it. If it gives both, the
        // partial configuration becomes complete once the changes are applied below.
        if (missing.isEmpty())
            config = m_link->partialConfiguration();
        else
            return failed(m_link->message().translated() +
                          QCoreApplication::translate("encoder-cli", "; nothing was written") +
                          repairHint(missing));
    }
    if (!config)
        return failed(m_link->message().translated() +
                      QCoreApplication::translate("encoder-cli", "; nothing was written"));
    change("set").before = configurationObject(*config, std::nullopt);
    // Taken before the loop overwrites the fields. Taken after it, the old and the new settings
    // would always be equal and a move to another baud rate would go unnoticed.
    const auto held = lineOf(*config);
    for (const auto &change : m_changes)
        (*config)[cliField(change.first)->field] = change.second;
    return write(*config, held);
}

int Run::preset()
{
    // The dereference relies on checkInput(), which has already refused a text that is not a whole
    // number in range. The plain value is for the record and the comparison; m_preset holds the
    // encoded form that is sent.
    const int32_t value = *textToWholeInt32(m_o.arguments.first());
    change("preset").preset = value;
    const auto recorded = qScopeGuard([this] { record(); });
    const bool acknowledged = m_link->writePreset(m_preset.data);
    writeResult(acknowledged);
    if (!acknowledged)
        return failed(presetFailure(*m_link));
    const auto back = m_link->readPreset();
    if (back)
        m_change->readBack = {{"preset", *back}};
    if (!back)
        return failed(
            QCoreApplication::translate("encoder-cli",
                                        "the preset was acknowledged, but its read-back failed: ") +
            m_link->message().translated());
    // An acknowledgement shows that the request was accepted; this comparison shows what the
    // registers hold.
    if (*back != value)
        return failed(QCoreApplication::translate("encoder-cli", "the preset was acknowledged, but the encoder's preset "
                                     "registers hold %1, not %2")
                          .arg(*back)
                          .arg(value));
    // A failure here leaves the preset in place, which the message says, but the command still
    // counts as failed.
    const auto position = m_link->readPosition();
    if (!position)
        return failed(QCoreApplication::translate(
                          "encoder-cli", "the position was preset, but reading it failed: ") +
                      m_link->message().translated());
    m_change->readBack["position"] = *position;
    print(m_o.json ? jsonText({{JsonKey::preset, value}, {JsonKey::position, *position}}) +
                         QLatin1Char('\n')
                   : QStringLiteral("preset    %1\nposition  %2\n").arg(value).arg(*position));
    return kExitOk;
}

int Run::watch()
{
    if (m_env.watching)
        m_env.watching();
    QElapsedTimer since;
    since.start();
    // Polls stand at multiples of the interval from the start; one that
    // cannot be on time (an outage, a stop) is skipped, never made up.
    qint64 slot = 0;
    bool first = true;
    while (!(m_env.stopRequested && m_env.stopRequested())) {
        const qint64 wait = slot * kWatchIntervalMs - since.elapsed();
        // At slot 3 the poll is due at 600 ms. At 650 ms it is 50 ms late and still made; at 730
        // ms it is more than half an interval late, so slot becomes (730 + 199) / 200 = 4 and the
        // next poll waits for 800 ms.
        if (wait <= -kWatchIntervalMs / 2) {
            // Woken far past its time (the process was stopped): the next one.
            slot = (since.elapsed() + kWatchIntervalMs - 1) / kWatchIntervalMs;
            continue;
        }
        // After listening the loop starts over, so a request to stop is noticed and the time left
        // is worked out afresh.
        if (wait > 0) {
            // Nothing is expected on the line: this lets the time (and
            // signals) pass, and whatever comes is judged and traced.
            m_transaction->listen(int(wait));
            continue;
        }
        const auto position = m_link->readPosition();
        // The time is taken after the answer has arrived, so it stands for the end of the read and
        // not for its start.
        const QDateTime now = QDateTime::currentDateTime();
        // Rounds the elapsed time up to the next slot: after an outage that ends at 1650 ms, slot
        // 3 is followed by 9, due at 1800 ms. Without slot + 1, a read finished at exactly 600 ms
        // would give slot 3 again and poll twice.
        slot = std::max(slot + 1, (since.elapsed() + kWatchIntervalMs - 1) / kWatchIntervalMs);
        if (!position) {
            // An encoder that does not answer the first poll is taken as a failed command. Once a
            // position has been read, later failures are noted and polling goes on, except when
            // the port itself fails.
            if (first || m_link->failure() == EncoderLink::Failure::PortFailed)
                return failed(m_link->message());
            note(m_link->message());
            continue;
        }
        first = false;
        if (m_o.json)
            print(jsonText({{JsonKey::time, now.toUTC().toString(Qt::ISODateWithMs).toStdString()},
                            {JsonKey::position, *position}},
                           true) +
                  QLatin1Char('\n'));
        else
            print(QStringLiteral("%1  %2\n")
                      .arg(now.toString(QStringLiteral("HH:mm:ss.zzz")))
                      .arg(*position));
        // Polls that nobody sees are no use: cliMain says why the output failed.
        if (m_env.out->status() != QTextStream::Ok)
            return kExitFailed;
    }
    return kExitOk;
}

int Run::scan(const QStringList &ports)
{
    const auto report = scanPorts(
        *m_comm, *m_env.waiter, ports, uint8_t(m_o.address), transactionOptions(kScanRetries),
        [this](SerialTransaction &t) { traceTo(t); },
        [this](const QString &port, const LineChoice &line, int number, int of) {
            if (m_o.trace)
                note(QCoreApplication::translate("encoder-cli", "trying %1 at %2")
                         .arg(port, line.describe().translated()));
            else if (m_env.progress)
                m_env.progress(
                    QCoreApplication::translate("encoder-cli", "scanning %1: %2 of %3, %4")
                        .arg(port)
                        .arg(number)
                        .arg(of)
                        .arg(line.describe().translated()));
        });
    // An empty text tells the progress display that the scan is over, before the notes follow.
    if (m_env.progress)
        m_env.progress(QString());
    for (const Phrase &n : report.notes)
        note(n);
    for (const Phrase &p : report.problems)
        note(p);
    QStringList found;
    nlohmann::ordered_json foundJson = nlohmann::ordered_json::array();
    const CliField &baud = *cliField(QLatin1String(JsonKey::baud));
    const CliField &parity = *cliField(QLatin1String(JsonKey::parity));
    for (const ScanHit &hit : report.hits) {
        const QString parityText = valueText(parity, hit.line.parityIndex);
        const auto &c = hit.configuration;
        // A raw network line's settings are the device server's own: not known here.
        nlohmann::ordered_json one = {
            {JsonKey::port, hit.port.toStdString()},
            {JsonKey::baud, hit.boxLine ? nlohmann::ordered_json()
                                        : nlohmann::ordered_json(
                                              valueText(baud, hit.line.baudIndex).toStdString())},
            {JsonKey::parity, hit.boxLine ? nlohmann::ordered_json()
                                          : nlohmann::ordered_json(parityText.toStdString())},
            {JsonKey::configuration,
             c ? configurationObject(*c, std::nullopt) : nlohmann::ordered_json()}};
        // A configuration that cannot be shown says why.
        if (!c)
            one[JsonKey::configurationError] = hit.configurationError.english().toStdString();
        foundJson.push_back(one);
        // What the encoder itself is set to tells apart settings a line cannot (parity on
        // some adapters).
        found << QStringLiteral("%1  %2 (%3)%4")
                     .arg(hit.port,
                          hit.boxLine ? QCoreApplication::translate(
                                            "encoder-cli", "the device server's line settings")
                                      : hit.line.describe().translated(),
                          hit.boxLine ? QStringLiteral("raw") : parityText,
                          c ? QCoreApplication::translate("encoder-cli",
                                                          "  set to %1, %2, address %3")
                                  .arg(valueText(baud, c->baud.value_or(0)),
                                       valueText(parity, c->parity.value_or(0)))
                                  .arg(c->address.value_or(0))
                            : QCoreApplication::translate("encoder-cli",
                                                          "  configuration not shown: %1")
                                  .arg(hit.configurationError.translated()));
    }
    // JSON output is printed even without a hit, as an empty array, so a program reading it gets a
    // valid document. The text form prints nothing then.
    if (m_o.json)
        print(jsonText(foundJson) + QLatin1Char('\n'));
    else if (!found.isEmpty())
        print(found.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // m_link is null during a scan, so failed() does not add its hint to try a scan.
    if (report.hits.isEmpty())
        return failed(scanSummary(report));
    return kExitOk;
}
} // namespace

int runCli(const CliOptions &options, CliEnvironment &env)
{
    if (options.help) {
        *env.out << usageText(options.helpCommand) << Qt::flush;
        return kExitOk;
    }
    if (options.version) {
        *env.out << "encoder-cli " << ENCODER_CLI_VERSION << Qt::endl;
        return kExitOk;
    }
    // station takes its own set of options and does not go through Run, so the input checks and
    // the port selection there do not apply to it.
    if (options.command == QLatin1String("station"))
        return runStation(options,
                          {options.arguments.first(), options.preset, options.log, options.count,
                           options.tags, options.onResult, options.onResultStops,
                           options.retryFailed},
                          env);
    return Run(options, env).run();
}

int cliMain(const QStringList &args, CliEnvironment &env)
{
    const ParsedOptions parsed = parseCliOptions(args);
    if (!parsed.ok) {
        *env.err << "encoder-cli: " << parsed.error << Qt::endl;
        return kExitBadInput;
    }
    // A command line that was refused above has returned by now, so nothing is run on options that
    // did not parse.
    int status = runCli(parsed.options, env);
    // Output that was not written is no success: a full disk, a closed pipe.
    env.out->flush();
    if (env.out->status() != QTextStream::Ok) {
        const QIODevice *device = env.out->device();
        const auto *file = qobject_cast<const QFileDevice *>(device);
        // A file says why when it knows; another device (a closed output) always does.
        const QString why = file ? (file->error() != QFileDevice::NoError ? file->errorString()
                                                                          : QString())
                            : device ? device->errorString()
                                     : QString();
        note(env, why.isEmpty()
                      ? QCoreApplication::translate("encoder-cli", "cannot write the output")
                      : QCoreApplication::translate("encoder-cli", "cannot write the output: %1")
                            .arg(why));
        // A higher status from the command is kept, and success is raised to a failure.
        status = std::max(status, int(kExitFailed));
    }
    return status;
}
