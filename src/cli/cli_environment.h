#pragma once

#include "phrase.h"
#include "transaction.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <memory>
#include <optional>

// Exit status of encoder-cli.
enum CliExit {
    kExitOk = 0,
    kExitFailed = 1,   // the port or the encoder failed, or the read-back differs
    kExitBadInput = 2, // refused before anything was sent
};

// The largest configuration file or standard input taken; a configuration
// in read --json's form is about 500 bytes.
constexpr qint64 kMaxInputBytes = 1 << 20;

// What a run of encoder-cli works with; main() gives the real ones.
struct CliEnvironment {
    QTextStream *out = nullptr;
    QTextStream *err = nullptr;
    std::function<std::shared_ptr<SerialComm>()> makeComm;
    LineWaiter *waiter = nullptr;
    // The bytes of a file, or of standard input for "-", up to `limit` bytes and at most one
    // more, so that a larger input is seen without reading it all; nothing, with a reason,
    // when it cannot be read.
    std::function<std::optional<QByteArray>(const QString &path, qint64 limit, QString *error)>
        readFile;
    // Called when watch begins; stopRequested() is true once it should end.
    std::function<void()> watching;
    std::function<bool()> stopRequested;
    // True once the operator asked for a failed unit to be tried again (a
    // line typed at the terminal); unset when standard input is no terminal.
    std::function<bool()> retryRequested;
    // One line of the line trace, for standard error.
    std::function<void(const QString &line)> trace;
    // What a long command is doing, on a terminal: one line on standard error,
    // written over by the next; an empty text clears it. Unset when standard
    // error is no terminal (a log or a pipe gets no progress).
    std::function<void(const QString &text)> progress;
};

// One line on standard error, in the program's name.
void note(CliEnvironment &env, const QString &message);
// The same, in the language the program speaks.
void note(CliEnvironment &env, const Phrase &message);

// Problems on standard error, one a line: the first ten, then how many more.
void noteEach(CliEnvironment &env, const QStringList &problems);

// Refuses the command line's input when `errors` holds a problem: each is
// noted, then that nothing was sent. True when there was none.
bool acceptInput(CliEnvironment &env, const QStringList &errors);
