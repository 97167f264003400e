#pragma once

// The encoder-cli program as a script runs it, while the test's event loop
// keeps serving the virtual encoder.

#include <QByteArray>
#include <QProcess>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

struct CliOutcome {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// `program` as the test's event loop goes on; `outputFile`: standard output
// goes there instead of into the outcome.
inline CliOutcome runProgram(const QString &program, const QStringList &args,
                             const QByteArray &input = QByteArray(), int timeoutMs = 60000,
                             const QString &outputFile = QString())
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    if (!outputFile.isEmpty())
        p.setStandardOutputFile(outputFile);
    QSignalSpy done(&p, &QProcess::finished);
    p.start();
    if (!p.waitForStarted(10000))
        return {};
    p.write(input);
    p.closeWriteChannel();
    // Wait on the event loop, which the encoder needs, not on the process.
    if (done.isEmpty() && !done.wait(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    CliOutcome r;
    r.finished = p.exitStatus() == QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// encoder-cli as a script runs it.
inline CliOutcome runCliProgram(const QStringList &args, const QByteArray &input = QByteArray(),
                                int timeoutMs = 60000, const QString &outputFile = QString())
{
    return runProgram(QStringLiteral(ENCODER_CLI_PROGRAM), args, input, timeoutMs, outputFile);
}

// encoder-cli with a last argument of any bytes, which QProcess would turn
// into UTF-8: the shell's printf makes them from octal escapes.
inline CliOutcome runCliWithBytes(const QStringList &args, const QByteArray &lastArgument,
                                  const QByteArray &input = QByteArray(), int timeoutMs = 60000)
{
    QString escaped;
    for (const char c : lastArgument)
        escaped += QStringLiteral("\\%1").arg(uint(uchar(c)), 3, 8, QLatin1Char('0'));
    return runProgram(QStringLiteral("/bin/sh"),
                      QStringList{QStringLiteral("-c"),
                                  QStringLiteral("exec \"$0\" \"$@\" \"$(printf '%1')\"")
                                      .arg(escaped),
                                  QStringLiteral(ENCODER_CLI_PROGRAM)} +
                          args,
                      input, timeoutMs);
}
