// encoder-cli: configure the encoder from a script, keep configurations in
// files, and reach an encoder at any of its line settings.

#include "cli_language.h"
#include "cli_run.h"
#include "closed_pipe.h"
#include "console_output.h"
#include "file_name.h"
#include "terminal.h"
#include "transportchooser.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdlib>
#include <cstdio>

namespace {
volatile std::sig_atomic_t g_stop = 0;

// watch looks at the flag between polls (at least five times a second), so an
// interrupt never cuts a request off.
void onSignal(int)
{
    g_stop = 1;
}

QTextStream *g_err = nullptr;

// Standard output that was closed before the program started: every write
// fails, and says why.
class ClosedOutput : public QIODevice {
public:
    ClosedOutput()
    {
        open(QIODevice::WriteOnly);
        setErrorString(QCoreApplication::translate("encoder-cli", "standard output is closed"));
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64) override { return -1; }
};

// The serial layer's notes (a device server that refuses to set the line) are
// the program's own messages: said in its name, not in the logging
// category's. Debug lines (encoder.line.debug) keep their category.
void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool debug = type == QtDebugMsg || type == QtInfoMsg;
    const QString prefix = debug && context.category && qstrcmp(context.category, "default") != 0
                               ? QString::fromLatin1(context.category) + QStringLiteral(": ")
                           : debug ? QString()
                                   : QStringLiteral("encoder-cli: ");
    if (g_err)
        *g_err << prefix << message << Qt::endl;
    else
        std::fprintf(stderr, "%s%s\n", qUtf8Printable(prefix), qUtf8Printable(message));
    if (type == QtFatalMsg)
        std::abort();
}

std::optional<QByteArray> readFile(const QString &path, qint64 limit, QString *error)
{
    QFile f;
    if (path == QLatin1String("-") ? !f.open(stdin, QIODevice::ReadOnly)
                                   : !openFileNamed(f, path, QIODevice::ReadOnly, error)) {
        if (error->isEmpty())
            *error = f.errorString();
        return std::nullopt;
    }
    // A pipe gives its bytes in pieces; one more than the limit tells enough.
    QByteArray bytes;
    while (bytes.size() <= limit) {
        const QByteArray piece = f.read(limit + 1 - bytes.size());
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    if (f.error() != QFileDevice::NoError) {
        *error = f.errorString();
        return std::nullopt;
    }
    return bytes;
}
} // namespace

int main(int argc, char *argv[])
{
    const int closedStreams = holdClosedStandardStreams();
    QCoreApplication app(argc, argv);
    loadCliTranslations(app, cliLanguage([](const char *name) { return qgetenv(name); }));
    ignoreClosedPipe();
    // File names reach the system byte for byte, whatever their bytes.
    const QStringList args = commandLineWords(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    ClosedOutput closedOutput;
    if (closedStreams & (1 << 1))
        out.setDevice(&closedOutput);
    else if (QIODevice *console = consoleDevice(stdout, &app))
        out.setDevice(console);
    if (QIODevice *console = consoleDevice(stderr, &app))
        err.setDevice(console);
    g_err = &err;
    qInstallMessageHandler(onMessage);

    EventLoopWaiter waiter;
    CliEnvironment env;
    env.out = &out;
    env.err = &err;
    env.makeComm = [] { return std::make_shared<TransportChooser>(); };
    env.waiter = &waiter;
    env.readFile = readFile;
    env.watching = [] {
        for (int s : {SIGINT, SIGTERM})
            std::signal(s, onSignal);
    };
    env.stopRequested = [] { return g_stop != 0; };
    if (standardInputIsTerminal())
        env.retryRequested = [] { return lineTypedAtTerminal(); };
    env.trace = [&err](const QString &line) { err << line << Qt::endl; };
    // Written over with blanks, not a terminal's control sequence, so that
    // any console shows it.
    qsizetype shown = 0;
    if (standardErrorIsTerminal())
        env.progress = [&err, &shown](const QString &text) {
            err << '\r' << text.leftJustified(shown) << (text.isEmpty() ? "\r" : "") << Qt::flush;
            shown = text.size();
        };
    return cliMain(args, env);
}
