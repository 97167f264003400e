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

// `outputFile`: standard output goes there instead of into the outcome.
inline CliOutcome runCliProgram(const QStringList &args, const QByteArray &input = QByteArray(),
                                int timeoutMs = 60000, const QString &outputFile = QString())
{
    QProcess p;
    p.setProgram(QStringLiteral(ENCODER_CLI_PROGRAM));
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
