#pragma once

#include "cli_environment.h"
#include "cli_options.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// What `encoder-cli station` takes besides the common options.
struct StationOptions {
    QString configPath;            // the configuration every unit gets; "-": standard input
    std::optional<QString> preset; // the position to preset each unit to, as typed
    QString logPath;               // appended to, one JSON line a unit; empty: no log
    std::optional<int> count;      // end after this many units
    // KEY=VALUE pairs put in every log line, in the order given.
    std::vector<std::pair<QString, QString>> tags;
    // Run after each unit with its log line on standard input: the program
    // and its arguments, no shell. Empty: none.
    QStringList onResult;
    bool stopOnResultFailure = false; // a failed --on-result ends the station
    int retries = 0; // a failed unit is tried again so many times where it stands
};

// The production station: waits for an encoder at the common line settings,
// reads it, writes the configuration, reads it back (and presets it), reports
// and logs the unit, waits until it is unplugged, and so on until a signal
// or `count` units. The input is checked before any port is opened. Returns
// the exit status: 0 when every unit was OK.
int runStation(const CliOptions &common, const StationOptions &station, CliEnvironment &env);
