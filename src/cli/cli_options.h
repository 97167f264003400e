#pragma once

#include "line_choice.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What the command line asks for.
struct CliOptions {
    QString command;
    QStringList arguments; // after the command
    QStringList ports;     // --port, in the order given
    LineChoice line;       // --baud, --parity
    bool lineGiven = false;
    int address = 0;
    std::optional<int> timeoutMs; // follows the line when not given
    std::optional<int> retries; // the command's default when not given
    bool trace = false;
    // Write a new baud rate or parity over a line whose settings the tool
    // cannot follow (tcp://), which it otherwise refuses.
    bool forceLineChange = false;
    bool json = false;
    bool noRecord = false; // write, set and preset leave no line in the record of changes
    bool help = false;
    QString helpCommand; // "CMD --help": the command whose help is asked for
    bool version = false;
    // station's own options
    std::optional<QString> preset;
    QString log;
    std::optional<int> count;
    std::vector<std::pair<QString, QString>> tags; // --tag KEY=VALUE, in order
    QStringList onResult;      // --on-result: the program and its arguments
    bool onResultStops = false;
    int retryFailed = 0;
};

struct ParsedOptions {
    bool ok = false;
    CliOptions options;
    QString error; // for a person, when not ok
};

// One command of encoder-cli. Every command is listed in cliCommands(): the
// option parser, the help text and the argument checks all come from there;
// runCli() dispatches on the name.
struct CliCommand {
    const char *name;
    const char *arguments; // for the help text: "FILE|-", "" when none
    const char *summary;   // for the help text; "\n" continues on the next line
    int minArguments;
    int maxArguments; // -1: no limit
    // Why a count of arguments outside the limits is refused; empty: the
    // command takes none ("read takes no arguments, not ...").
    const char *argumentsNeeded;
};

const std::vector<CliCommand> &cliCommands();

// Options may stand before or after the command, as "--name value" or
// "--name=value"; "--" ends them. A word that starts with "-" and a digit, or
// is "-" alone, is an argument, so "preset -5" is refused for its value, not
// taken for an option. Numbers follow the window's rules for typed numbers.
// No option but --port may be given twice, and --port only for scan.
ParsedOptions parseCliOptions(const QStringList &args);

// The commands and their arguments, for --help; with a command's name, that
// command's arguments and the options that apply to it, for "CMD --help".
QString usageText(const QString &command = QString());
