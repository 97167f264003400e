#pragma once

#include "cli_environment.h"
#include "cli_options.h"
#include "config_save.h"
#include "encoder_link.h"
#include "line_choice.h"
#include "network_address.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the commands of encoder-cli share on the way to the encoder.

// The options of a transaction as the command line gives them.
TransactionOptions transactionOptions(const CliOptions &o, int defaultRetries);

// A configuration file (or standard input for "-") in read --json's form;
// nothing when it cannot be read or is refused, every problem in `errors`.
std::optional<Configuration> readConfigurationFile(CliEnvironment &env, const QString &path,
                                                   QStringList *errors);

// `given`, or the ports the window would list when none is given, adapters
// first (empty when there is none).
QStringList portsOrProbed(SerialComm &comm, const QStringList &given);

// Why no port was found when none was given, for people: none is there, or
// those there may not be opened by this user (then the group that may and
// how to join it, on Linux).
QString noPortFound(SerialComm &comm);

// Selects `port` on `comm`; false, with a message for people, when it is
// neither COMn nor a device path.
bool selectNamedPort(SerialComm &comm, const QString &port, QString *error);

// Closes `comm`, sets `line` and opens it again; false, with a message
// naming `port`, when it cannot be opened.
bool reopenAt(SerialComm &comm, LineWaiter &waiter, const QString &port, const LineChoice &line,
              Phrase *error);

// The preset value as `name` ("preset", "--preset") gives it: a whole number
// from 0 to 2147483647, a fraction refused; nothing, with the problem added to
// `errors`, when it is not one.
std::optional<PresetEncoding> presetArgument(const QString &name, const QString &text,
                                             QStringList *errors);

// The highest address a MODBUS request can name (0 is the broadcast).
constexpr int kMaxSlaveAddress = 247;

// Where to read back after a write gave the encoder `written` as its
// address, from `current`, the address the write went to: 0 stays 0; a new
// address a request can name (1 to 247) is taken; any other (0, or above
// 247: the register holds up to 65535) goes to 0, which the encoder always
// answers. `note` gets what people should be told; empty when nothing.
uint8_t readBackAddress(uint8_t current, int written, Phrase *note);

// Why a write of the configuration failed, for people: the link's message and
// what the encoder may hold now ("...; nothing was written").
Phrase writeFailure(const EncoderLink &link);
// The same for a write of the preset.
Phrase presetFailure(const EncoderLink &link);

// A line's settings as they are, for people: "115200 baud, no parity" where
// the tool sets them, "the device server's own line settings" where it
// cannot (tcp://, or a device server that refused RFC 2217's COM-PORT-OPTION).
Phrase lineSettingsText(const SerialComm &comm, const LineChoice &line);

// Why the tool cannot set the line's settings, for people (`comm` does not
// set them): "over tcp:// the device server keeps its own line settings".
QString fixedLineReason(const SerialComm &comm, const QString &port);

// What scan can try on `port`, for a hint: "encoder-cli --port P scan tries
// all 18", or, where the line's settings are the device server's, that it
// tries only those.
QString scanHint(const SerialComm &comm, const QString &port);

// Where the encoder is, for messages: "/dev/ttyUSB0, 115200 baud, no parity", or
// the device server's settings on a network port that does not set them.
Phrase whereText(const SerialComm &comm, const QString &port, const LineChoice &line);
