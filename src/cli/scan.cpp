/*
 * Tries the given ports in turn, reopening each at the settings of scanOrder() until a
 * configuration read is answered. One transaction and one link serve the whole scan, so the
 * transaction has to hear of each reopening before the link reads. A port that fails adds a line
 * to the report's problems, and the scan goes on with the next.
 */
#include "scan.h"

#include "config_keys.h"
#include "port_naming.h"
#include "serialerror.h"

ScanReport scanPorts(SerialComm &comm, LineWaiter &waiter, const QStringList &ports,
                     uint8_t address, const TransactionOptions &options,
                     const std::function<void(SerialTransaction &)> &prepare,
                     const std::function<void(const QString &, const LineChoice &)> &progress)
{
    ScanReport report;
    SerialTransaction transaction(comm, waiter, options);
    // Called once per scan, as the same transaction is reused for every port.
    if (prepare)
        prepare(transaction);
    EncoderLink link(transaction, address, cliFieldNames());
    for (const QString &port : ports) {
        try {
            comm.setPortOpen(false);
            selectPort(comm, port);
            for (const LineChoice &line : scanOrder()) {
                if (progress)
                    progress(port, line);
                // Settings take effect when the port opens.
                openLine(comm, waiter, line.settingsText());
                // A raw network line has the one setting its device server is set to.
                const bool boxLine = !comm.setsLineSettings();
                if (boxLine)
                    report.notes << QStringLiteral("%1: the line settings of this connection are "
                                                   "the device server's own; trying only those")
                                        .arg(port);
                transaction.lineReopened();
                const auto config = link.readConfiguration();
                const EncoderLink::Failure f = link.failure();
                // A refused or undecodable read still proves that an encoder answers at this
                // setting; the hit then carries no configuration.
                if (config || f == EncoderLink::Failure::Refused ||
                    f == EncoderLink::Failure::Undecodable) {
                    report.hits << ScanHit{port, line, config, boxLine};
                    break;
                }
                if (f == EncoderLink::Failure::PortFailed) {
                    report.problems << QStringLiteral("%1: %2").arg(port, link.message());
                    break;
                }
                // Silence is final here: the other settings would not change this line.
                if (boxLine)
                    break;
            }
        } catch (const SerialException &e) {
            report.problems
                << QStringLiteral("%1: cannot open it: %2").arg(port, serialProblem(e, port));
        }
        // Reached after a hit, a failure or a caught exception alike, so the port is closed before
        // the next one.
        comm.setPortOpen(false);
    }
    return report;
}
