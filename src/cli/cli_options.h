#pragma once

#include "line_choice.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the command line asks for.
struct CliOptions {
    QString command;
    QStringList arguments; // after the command
    QStringList ports;     // --port, in the order given
    LineChoice line;       // --baud, --parity
    bool lineGiven = false;
    int address = 0;
    int timeoutMs = 300;
    std::optional<int> retries; // the command's default when not given
    bool trace = false;
    bool json = false;
    bool help = false;
    bool version = false;
    // station's own options
    std::optional<QString> preset;
    QString log;
    std::optional<int> count;
};

struct ParsedOptions {
    bool ok = false;
    CliOptions options;
    QString error; // for a person, when not ok
};

// Options may stand before or after the command, as "--name value" or
// "--name=value"; "--" ends them. A word that starts with "-" and a digit, or
// is "-" alone, is an argument, so "preset -5" is refused for its value, not
// taken for an option. Numbers follow the window's rules for typed numbers.
ParsedOptions parseCliOptions(const QStringList &args);

// The commands and their arguments, for --help.
QString usageText();
