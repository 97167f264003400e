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
};

struct ScanReport {
    QList<ScanHit> hits;
    QStringList problems; // ports that could not be opened, and why
};

// Looks for the encoder on each port at every line setting of scanOrder(),
// until it answers the configuration read (an exception reply is an answer
// too). Each setting is a fresh open of the port. `prepare` sees each
// transaction before it is used (for a trace); `progress` each setting tried.
ScanReport
scanPorts(SerialComm &comm, LineWaiter &waiter, const QStringList &ports, uint8_t address,
          const TransactionOptions &options,
          const std::function<void(SerialTransaction &)> &prepare = {},
          const std::function<void(const QString &port, const LineChoice &)> &progress = {});
