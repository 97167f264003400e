#pragma once

#include "cli_environment.h"
#include "cli_options.h"

#include <QStringList>

int runCli(const CliOptions &options, CliEnvironment &env);

// The whole program after the program name: options, then the command.
int cliMain(const QStringList &args, CliEnvironment &env);
