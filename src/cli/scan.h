#pragma once

#include "encoder_link.h"
#include "line_choice.h"
#include "transaction.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct ScanHit {
    QString port;
    LineChoice line;
    // What the encoder holds, when its configuration could be shown.
    std::optional<Configuration> configuration;
    // Found at the line settings of a device server that keeps its own
    // (a raw network line), not at `line`.
    bool boxLine = false;
};

struct ScanReport {
    QList<ScanHit> hits;
    QStringList problems; // ports that could not be opened, and why
    QStringList notes;    // what people should know about how a port was scanned
};

// Looks for the encoder on each port at every line setting of scanOrder(),
// until it answers the configuration read (an exception reply is an answer
// too). Each setting is a fresh open of the port; a port whose line settings
// are not the tool's to set (a raw network line) is tried once. `prepare` sees each
// transaction before it is used (for a trace); `progress` each setting tried.
ScanReport
scanPorts(SerialComm &comm, LineWaiter &waiter, const QStringList &ports, uint8_t address,
          const TransactionOptions &options,
          const std::function<void(SerialTransaction &)> &prepare = {},
          const std::function<void(const QString &port, const LineChoice &)> &progress = {});
