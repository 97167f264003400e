/*
 * Searches ports for an encoder by opening each at one line setting after another and reading its
 * configuration, and can set a found encoder back to the default LineChoice. scanPorts records how
 * every port it began ended, and adds a hit where something answered; scanSummary makes one
 * sentence of those endings when there was no hit. The port functions share the caller's
 * SerialComm and close it after use. After each openLine the transaction is told through
 * lineReopened() before the next read. A SerialException is caught per port, so one bad port does
 * not end the scan.
 */
#include "scan.h"

#include "config_keys.h"
#include "network_address.h"
#include "port_naming.h"
#include "serialerror.h"

#include <algorithm>

ScanReport scanPorts(
    SerialComm &comm, LineWaiter &waiter, const QStringList &ports, uint8_t address,
    const TransactionOptions &options, const std::function<void(SerialTransaction &)> &prepare,
    const std::function<void(const QString &, const LineChoice &, int, int)> &progress,
    const std::function<bool()> &stopped)
{
    ScanReport report;
    // One transaction and one link serve every port and setting, so prepare runs once, before the
    // first port is touched.
    SerialTransaction transaction(comm, waiter, options);
    if (prepare)
        prepare(transaction);
    EncoderLink link(transaction, address, cliFieldNames());
    const std::vector<LineChoice> order = scanOrder();
    for (const QString &port : ports) {
        // A stop breaks only the loop over the settings. The port in progress is still recorded
        // below, and this test keeps the next one from being opened.
        if (report.stopped)
            break;
        ScanPort scanned;
        scanned.port = port;
        scanned.of = int(order.size());
        scanned.network = isNetworkAddress(port);
        link.setLineName(lineName(port));
        try {
            comm.setPortOpen(false);
            selectPort(comm, port);
            for (const LineChoice &line : order) {
                if (stopped && stopped()) {
                    report.stopped = true;
                    break;
                }
                // tried goes up only when a setting is finished, so the number shown is one ahead:
                // 1 for the first.
                if (progress)
                    progress(port, line, scanned.tried + 1, scanned.of);
                // Settings take effect when the port opens.
                openLine(comm, waiter, line.settingsText());
                // A raw network line has the one setting its device server is set to.
                const bool boxLine = !comm.setsLineSettings();
                // Noted once a port, because with boxLine each way through the rest of this pass
                // leaves the loop.
                if (boxLine)
                    report.notes << Phrase(QT_TRANSLATE_NOOP(
                                               "encoder-cli",
                                               "%1: the line settings of this connection "
                                               "are the device server's own; trying "
                                               "only those"))
                                        .arg(port);
                transaction.lineReopened();
                const auto config = link.readConfiguration();
                const EncoderLink::Failure f = link.failure();
                // A refusal or a value that cannot be decoded still proves that something answers
                // at this setting. The hit then has no configuration and carries the link's
                // message instead.
                if (config || f == EncoderLink::Failure::Refused ||
                    f == EncoderLink::Failure::Undecodable) {
                    ++scanned.tried;
                    scanned.end = ScanPort::End::Found;
                    report.hits << ScanHit{port, line, config, config ? Phrase() : link.message(),
                                           boxLine};
                    break;
                }
                // The setting was cut short, so it is not counted in tried: a port lost during the
                // sixth setting reports 5. The remaining settings are skipped.
                if (f == EncoderLink::Failure::PortFailed) {
                    scanned.end = ScanPort::End::Lost;
                    scanned.why = link.message();
                    report.problems << Phrase(QT_TRANSLATE_NOOP("encoder-cli", "%1: %2"))
                                           .arg(port)
                                           .arg(link.message());
                    break;
                }
                // Any other failure counts as no answer, and the next setting gets its turn.
                ++scanned.tried;
                if (boxLine) {
                    scanned.end = ScanPort::End::ServersOnly;
                    break;
                }
            }
        } catch (const SerialException &e) {
            // Opened before: the device went away in between two settings.
            scanned.end = scanned.tried > 0 ? ScanPort::End::Lost : ScanPort::End::NotOpened;
            // Said inside brackets below, so its detail takes a comma, not brackets of its own.
            const QString detail = e.detail();
            scanned.why = serialErrorPhrase(e.code());
            // Set on this path only. A Lost port without a code failed during a read, and its
            // reason came from the link.
            scanned.error = e.code();
            // The detail is left out when it is just the port's name, which scanSummary() already
            // puts before the brackets.
            if (!detail.isEmpty() && detail != port)
                scanned.why += Phrase::plain(QStringLiteral(", ") + detail);
            report.problems << Phrase(QT_TRANSLATE_NOOP("encoder-cli", "%1: cannot open it: %2"))
                                   .arg(port)
                                   .arg(serialProblem(e, port));
        }
        // Reached however the settings loop ended, by a break or by a SerialException, so each
        // port begun has its entry.
        report.ports << scanned;
        comm.setPortOpen(false);
    }
    return report;
}

bool restoreToolLine(SerialComm &comm, LineWaiter &waiter, const ScanHit &hit, uint8_t address,
                     const TransactionOptions &options, Phrase *error)
{
    SerialTransaction transaction(comm, waiter, options);
    EncoderLink link(transaction, address, cliFieldNames());
    link.setLineName(lineName(hit.port));
    // A default LineChoice is the target: baudIndex 5 and parityIndex 0. Changing those defaults
    // changes what is written to the encoder here.
    const LineChoice tool;
    bool done = false;
    try {
        comm.setPortOpen(false);
        selectPort(comm, hit.port);
        openLine(comm, waiter, hit.line.settingsText());
        transaction.lineReopened();
        auto config = link.readConfiguration();
        if (!config) {
            *error = link.message();
        } else {
            // Only these two fields change; the others go back as just read, which is why the read
            // comes first and a failed read writes nothing.
            config->baud = tool.baudIndex;
            config->parity = tool.parityIndex;
            if (!link.writeConfiguration(*config)) {
                *error = link.message();
            } else {
                // The new line takes effect once the encoder has acknowledged.
                openLine(comm, waiter, tool.settingsText());
                transaction.lineReopened();
                const auto back = link.readConfiguration();
                // By now the write has been acknowledged, so a false result no longer means that
                // the encoder still listens at hit.line. Only baud and parity are compared, not
                // the other fields.
                done = back && (*back)[Field::Baud] == tool.baudIndex &&
                       (*back)[Field::Parity] == tool.parityIndex;
                if (!done)
                    *error = back
                                 ? Phrase(QT_TRANSLATE_NOOP(
                                       "encoder-cli", "the encoder does not hold what was written"))
                                 : link.message();
            }
        }
    } catch (const SerialException &e) {
        *error = serialProblem(e, hit.port);
    }
    // Outside the try block, so the port is closed after a failure too. error is written on
    // failure only and must not be null.
    comm.setPortOpen(false);
    return done;
}

Phrase scanSummary(const ScanReport &report)
{
    if (!report.hits.isEmpty())
        return Phrase();
    Phrase clauses;
    for (const ScanPort &p : report.ports) {
        const Phrase tried = Phrase(QT_TRANSLATE_NOOP("encoder-cli", "tried %1 of %2 settings"))
                                 .arg(p.tried)
                                 .arg(p.of);
        Phrase clause;
        switch (p.end) {
        // A Found port comes with a hit, and with hits the function has already returned. The
        // continue belongs to the for loop and would skip the joining below.
        case ScanPort::End::Found:
            continue;
        case ScanPort::End::AllTried:
            clause =
                Phrase(QT_TRANSLATE_NOOP("encoder-cli", "on %1 at any of its %2 line settings"))
                    .arg(p.port)
                    .arg(p.of);
            break;
        case ScanPort::End::ServersOnly:
            // The 1 can be fixed text because scanPorts sets ServersOnly right after the first
            // setting.
            clause = Phrase(QT_TRANSLATE_NOOP("encoder-cli",
                                              "on %1 at the device server's own line settings, "
                                              "the only ones a tcp:// line has (rfc2217:// lets "
                                              "the tool set them): tried 1 of %2 settings"))
                         .arg(p.port)
                         .arg(p.of);
            break;
        case ScanPort::End::Lost:
            clause = Phrase(QT_TRANSLATE_NOOP("encoder-cli", "on %1: %2 before %3 was lost"))
                         .arg(p.port)
                         .arg(tried)
                         .arg(p.network ? Phrase(QT_TRANSLATE_NOOP("encoder-cli", "the line to %1"))
                                              .arg(lineName(p.port))
                                        : Phrase(QT_TRANSLATE_NOOP("encoder-cli", "the device")));
            break;
        case ScanPort::End::NotOpened:
            clause = Phrase(QT_TRANSLATE_NOOP("encoder-cli", "on %1: it could not be opened (%2), "
                                                             "so no setting was tried"))
                         .arg(p.port)
                         .arg(p.why);
            break;
        }
        // The separator goes before each clause but the first, so two ports read "on A ...; on B
        // ...".
        if (!clauses.isEmpty())
            clauses += Phrase::plain(QStringLiteral("; "));
        clauses += clause;
    }
    return Phrase(QT_TRANSLATE_NOOP("encoder-cli", "no encoder answered %1")).arg(clauses);
}
