#pragma once

#include "encoder_link.h"
#include "line_choice.h"
#include "serialerror.h"
#include "stoppable_waiter.h"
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
    // Why it could not be shown, when it could not: the refusal, or the value
    // the tool does not handle.
    Phrase configurationError;
    // Found at the line settings of a device server that keeps its own
    // (a raw network line), not at `line`.
    bool boxLine = false;
};

// How the scan of one port ended, and how far it got.
struct ScanPort {
    enum class End {
        Found,       // an encoder answered
        AllTried,    // every setting went unanswered
        ServersOnly, // a raw network line: only the device server's settings
        Lost,        // the device or the network line went away
        NotOpened,   // it could not be opened at all
    };
    QString port;
    End end = End::AllTried;
    int tried = 0; // settings tried to the end
    int of = 0;    // settings there are
    Phrase why;    // for Lost and NotOpened: what went wrong
    // For NotOpened, and Lost between two settings: the serial layer's code.
    std::optional<SerialError> error;
    bool network = false;
};

struct ScanReport {
    QList<ScanHit> hits;
    QList<ScanPort> ports;
    QList<Phrase> problems; // ports that could not be opened, and why
    QList<Phrase> notes;    // what people should know about how a port was scanned
    bool stopped = false; // ended before every port was scanned: asked to stop
};

// Looks for the encoder on each port at every line setting of scanOrder(),
// until it answers the configuration read (an exception reply is an answer
// too). Each setting is a fresh open of the port; a port whose line settings
// are not the tool's to set (a raw network line) is tried once. `prepare` sees each
// transaction before it is used (for a trace); `progress` each setting tried,
// with its number from 1 of `of`.
ScanReport
scanPorts(SerialComm &comm, LineWaiter &waiter, const QStringList &ports, uint8_t address,
          const TransactionOptions &options,
          const std::function<void(SerialTransaction &)> &prepare = {},
          const std::function<void(const QString &port, const LineChoice &, int number, int of)>
              &progress = {},
          const std::function<bool()> &stopped = {});

// Sets the encoder that `hit` found back to the line the window opens (115200
// baud, no parity): reads its configuration where it answers, writes it with
// those two changed, and reads it back at the new line. False, with what went
// wrong in `error`, when any step fails. The port is closed after.
bool restoreToolLine(SerialComm &comm, LineWaiter &waiter, const ScanHit &hit, uint8_t address,
                     const TransactionOptions &options, Phrase *error);

// What a scan that found nothing tried, port by port, for people: "no
// encoder answered on /dev/ttyUSB0: tried 5 of 18 settings before the device
// was lost". Empty when an encoder answered.
Phrase scanSummary(const ScanReport &report);
