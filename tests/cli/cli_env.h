#pragma once

// encoder-cli's environment for unit tests: output into strings, files from
// memory, and the serial control the test gives (or none: then any attempt
// to make one is recorded).

#include "cli_run.h"

#include <QMap>
#include <QTextStream>

struct CliTestEnv {
    QString out;
    QString err;
    QTextStream outStream{&out};
    QTextStream errStream{&err};
    QMap<QString, QByteArray> files;
    int commsMade = 0;
    std::function<std::shared_ptr<SerialComm>()> makeComm;
    LineWaiter *waiter = nullptr;
    CliEnvironment env;

    CliTestEnv()
    {
        env.out = &outStream;
        env.err = &errStream;
        env.makeComm = [this]() -> std::shared_ptr<SerialComm> {
            ++commsMade;
            return makeComm ? makeComm() : nullptr;
        };
        env.readFile = [this](const QString &path, qint64,
                              QString *error) -> std::optional<QByteArray> {
            if (!files.contains(path)) {
                *error = QStringLiteral("No such file or directory");
                return std::nullopt;
            }
            return files.value(path);
        };
        env.trace = [this](const QString &line) { errStream << line << Qt::endl; };
    }

    int run(const QStringList &args)
    {
        env.waiter = waiter;
        return cliMain(args, env);
    }
};
