// The bash completion of encoder-cli loads, and completes what the program
// takes: its commands, its options, the keys of set and the values of each
// list field, as the program itself lists them.

#include "cli_options.h"
#include "config_keys.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The candidates bash offers for the line `words`, the last word being
// completed, with the line split at "=" as bash splits it.
QStringList complete(const QStringList &words)
{
    // Single quotes make bash take a word literally, an empty one or "=" included. A word that
    // itself holds a single quote would end the quoting, so callers must not pass one.
    QStringList quoted;
    for (const QString &w : words)
        quoted << QLatin1Char('\'') + w + QLatin1Char('\'');
    // Sets the variables bash would set on Tab and calls the completion function directly, without
    // a terminal. COMP_CWORD counts from 0: for "encoder-cli", "set", "" it is 2. The printf %s
    // survives arg(), which replaces % followed by a digit.
    const QString script =
        QStringLiteral("source '%1' || exit 3; COMP_WORDS=(%2); COMP_CWORD=%3; _encoder_cli; "
                       "printf '%s\\n' \"${COMPREPLY[@]}\"")
            .arg(QStringLiteral(ENCODER_CLI_COMPLETION), quoted.join(QLatin1Char(' ')))
            .arg(words.size() - 1);
    QProcess bash;
    bash.start(QStringLiteral("bash"), {QStringLiteral("--norc"), QStringLiteral("-c"), script});
    // A failure comes back as a one-entry list, so the caller's comparison fails and shows what
    // bash wrote to standard error.
    if (!bash.waitForFinished(20000) || bash.exitCode() != 0)
        return {QStringLiteral("bash failed: ") + QString::fromUtf8(bash.readAllStandardError())};
    QStringList out = QString::fromUtf8(bash.readAllStandardOutput()).split(QLatin1Char('\n'));
    // With no candidates printf still prints one empty line; dropping it gives an empty list.
    // Duplicates are kept, so a candidate offered twice does not equal a list from sorted().
    out.removeAll(QString());
    out.sort();
    return out;
}

// A long option as the help names it: "--port", "--force-line-change".
const QRegularExpression &longOption()
{
    // A hyphen must be followed by letters, so a bare "--" does not match and "--port=COM1" yields
    // "--port".
    static const QRegularExpression option(QStringLiteral("(--[a-z]+(?:-[a-z]+)*)"));
    return option;
}

// Help text may name an option more than once, hence the removal of duplicates before the
// comparison.
QStringList sorted(QStringList l)
{
    l.removeDuplicates();
    l.sort();
    return l;
}

// The words a list field takes that a shell completes: plain ASCII, no blanks, in
// lower case (case does not matter to encoder-cli).
QStringList completableValues(const CliField &f)
{
    // Entries are parted by ", " and the names of one entry by "/". From "6组/six sets/6, 7组/seven
    // sets/7" this keeps 6 and 7: the others hold a blank or a character above 0x7F.
    QStringList out;
    for (const QString &entry : allowedValues(f).split(QStringLiteral(", ")))
        for (const QString &word : entry.split(QLatin1Char('/')))
            if (!word.contains(QLatin1Char(' ')) &&
                std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() < 0x80; }))
                out << word.toLower();
    return sorted(out);
}
} // namespace

// The expected lists come from the program's own tables and help text, so a command, option or key
// added there but not to the completion script fails here. Qt Test runs a slot once for each row
// that the slot of the same name ending in _data makes.
class TestCliCompletion : public QObject {
    Q_OBJECT
private slots:
    void itLoads();
    void commands();
    void options();
    void keysOfSet();
    void valuesOfEachListField_data();
    void valuesOfEachListField();
    void valuesOfTheLineOptions();
    void eachCommandIsOfferedItsOwnOptions_data();
    void eachCommandIsOfferedItsOwnOptions();
    void typedInAnInteractiveBash_data();
    void typedInAnInteractiveBash();
};

void TestCliCompletion::itLoads()
{
    QProcess bash;
    // "&&" lets a script that fails to load give a failing exit code; complete -p then prints how
    // the command was registered.
    bash.start(QStringLiteral("bash"), {QStringLiteral("--norc"), QStringLiteral("-c"),
                                        QStringLiteral("source '%1' && complete -p encoder-cli")
                                            .arg(QStringLiteral(ENCODER_CLI_COMPLETION))});
    QVERIFY(bash.waitForFinished(20000));
    QCOMPARE(bash.exitCode(), 0);
    // The exact text pins the function's name too, which complete() above calls directly.
    QCOMPARE(QString::fromUtf8(bash.readAllStandardOutput()).trimmed(),
             QStringLiteral("complete -F _encoder_cli encoder-cli"));
}

void TestCliCompletion::commands()
{
    QStringList names;
    for (const CliCommand &c : cliCommands())
        names << QLatin1String(c.name);
    QCOMPARE(complete({"encoder-cli", ""}), sorted(names));
    // The value after --port must not be taken for the command; the completion has to step over
    // both words before it matches "s".
    QCOMPARE(complete({"encoder-cli", "--port", "COM1", "s"}), sorted({"scan", "set", "station"}));
}

void TestCliCompletion::options()
{
    // Every long option the program's help names, and no other.
    QStringList help;
    for (auto m = longOption().globalMatch(usageText()); m.hasNext();)
        help << m.next().captured(1);
    help = sorted(help);
    // Before a command is typed the full list is offered, options of single commands included.
    QCOMPARE(complete({"encoder-cli", "--"}), help);
    // After a command, only what applies to it.
    const QStringList afterRead = complete({"encoder-cli", "read", "--"});
    QVERIFY2(!afterRead.contains(QStringLiteral("--log")), qPrintable(afterRead.join(' ')));
    QVERIFY2(afterRead.contains(QStringLiteral("--timeout")), qPrintable(afterRead.join(' ')));
    QVERIFY(complete({"encoder-cli", "station", "--"}).contains(QStringLiteral("--log")));
    QVERIFY(!afterRead.contains(QStringLiteral("--no-record")));
    for (const char *command : {"write", "set", "preset"})
        QVERIFY2(complete({"encoder-cli", command, "--"}).contains(QStringLiteral("--no-record")),
                 command);
}

void TestCliCompletion::keysOfSet()
{
    QStringList keys;
    // The "=" belongs to the candidate, so the value can be typed straight after it.
    for (const CliField &f : cliFields())
        keys << QLatin1String(f.key) + QLatin1Char('=');
    QCOMPARE(complete({"encoder-cli", "set", ""}), sorted(keys));
    // An assignment already typed does not end the list: "cu" after baud=9600 still completes to a
    // key.
    QCOMPARE(complete({"encoder-cli", "set", "baud=9600", "cu"}),
             sorted({"current_max=", "current_min="}));
}

void TestCliCompletion::valuesOfEachListField_data()
{
    QTest::addColumn<QString>("key");
    // Number fields have no list of values to offer, so they get no row.
    for (const CliField &f : cliFields())
        if (isListField(f))
            QTest::newRow(f.key) << QString::fromLatin1(f.key);
}

void TestCliCompletion::valuesOfEachListField()
{
    QFETCH(QString, key);
    const QStringList values = completableValues(*cliField(key));
    // Without this, an empty list would equal an empty answer from bash and the row would prove
    // nothing.
    QVERIFY(!values.isEmpty());
    // bash splits "key=value" into "key", "=" and "value".
    QCOMPARE(complete({"encoder-cli", "set", key, "=", ""}), values);
    // Every value offered is one the program takes.
    for (const QString &v : values) {
        // The words were put in lower case above, so this also shows that the program takes them
        // in that form.
        QString why;
        QVERIFY2(parseFieldValue(*cliField(key), v, &why), qPrintable(why));
    }
}

void TestCliCompletion::valuesOfTheLineOptions()
{
    // The option shares its values with the key baud, and both are held to the same table.
    QCOMPARE(complete({"encoder-cli", "--baud", ""}),
             completableValues(*cliField(QStringLiteral("baud"))));
    QCOMPARE(complete({"encoder-cli", "read", "--parity", "o"}), QStringList{"odd"});
    QVERIFY(complete({"encoder-cli", "--port", "rfc"}).contains(QStringLiteral("rfc2217://")));
}

void TestCliCompletion::eachCommandIsOfferedItsOwnOptions_data()
{
    QTest::addColumn<QString>("command");
    for (const CliCommand &c : cliCommands())
        QTest::newRow(c.name) << QString::fromLatin1(c.name);
}

void TestCliCompletion::eachCommandIsOfferedItsOwnOptions()
{
    QFETCH(QString, command);
    // The options the command's own help lists, and no other.
    QStringList own;
    for (auto m = longOption().globalMatch(usageText(command)); m.hasNext();)
        own << m.next().captured(1);
    own = sorted(own);
    // Shows that the help was found and the pattern matched, before the two lists are compared.
    QVERIFY(own.contains(QStringLiteral("--port")));
    QCOMPARE(complete({"encoder-cli", command, "--"}), own);
    // Neither the option before the command nor the flag after it may change the list; --json is
    // still offered although it has been given.
    QCOMPARE(complete({"encoder-cli", "--port", "COM1", command, "--json", "--"}), own);
}

namespace {
// An interactive bash on a pseudo-terminal, as a person at a terminal has it:
// readline inserts what the completion offers, quotes it and marks folders.
// encoder-cli is a function there that prints each argument it gets in <>.
class InteractiveBash {
public:
    // Starts bash on a new pseudo-terminal; ask started() before using it. The child skips the
    // startup files and readline's settings file, so a user's own setup cannot change what Tab
    // does.
    explicit InteractiveBash(const QString &folder)
    {
        struct winsize size {};
        size.ws_col = 400; // wide enough that readline never scrolls a line
        size.ws_row = 50;
        m_pid = ::forkpty(&m_fd, nullptr, nullptr, &size);
        // The child runs this branch alone: either bash replaces it, or _exit ends it without
        // running the test program's exit handlers.
        if (m_pid == 0) {
            ::setenv("TERM", "dumb", 1);
            ::setenv("INPUTRC", "/dev/null", 1);
            ::setenv("HOME", QFile::encodeName(folder).constData(), 1);
            ::execl("/bin/bash", "bash", "--norc", "--noprofile", "-i", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        // Non-blocking, so that a read with nothing to give returns to waitFor(), which keeps the
        // time limit.
        if (m_pid > 0)
            ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    }
    // SIGKILL, because an interactive bash ignores SIGTERM; waitpid then collects the child so
    // that no zombie stays behind.
    ~InteractiveBash()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool started() const { return m_pid > 0; }

    void type(const QByteArray &keys)
    {
        // One write must take the lot: a short one is a failure, not retried. QVERIFY2 returns
        // from this method only, so the calling test goes on with the failure recorded.
        const ssize_t n = ::write(m_fd, keys.constData(), size_t(keys.size()));
        QVERIFY2(n == keys.size(), "the terminal took every key typed");
    }

    // Waits (on the terminal, up to 20 s) for a line that matches `line`;
    // its first capture, or why not.
    QString waitFor(const QRegularExpression &line)
    {
        // Output arrives in pieces, so the whole of m_seen is searched again after each read. A
        // match clears it, along with anything after the match, so the next call sees newer output
        // only.
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            const auto m = line.match(QString::fromUtf8(m_seen));
            if (m.hasMatch()) {
                m_seen.clear();
                return m.captured(1);
            }
            pollfd p{m_fd, POLLIN, 0};
            // Waits at most a second at a time, less near the deadline: with 300 ms left it waits
            // 300 ms.
            if (::poll(&p, 1, int(std::min<qint64>(deadline.remainingTime(), 1000))) > 0) {
                char buffer[4096];
                const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
                if (n > 0)
                    m_seen.append(buffer, n);
                else if (n == 0 || errno != EAGAIN)
                    break;
            }
        }
        // Returned as text rather than as an empty string, so that the caller's QCOMPARE prints
        // what the terminal held.
        return QStringLiteral("(nothing matched; the terminal showed: %1)")
            .arg(QString::fromUtf8(m_seen));
    }

private:
    // Both start at -1 and the destructor tests them: kill() with a pid of -1 would signal every
    // process the user may signal.
    int m_fd = -1;
    pid_t m_pid = -1;
    QByteArray m_seen;
};
} // namespace

void TestCliCompletion::typedInAnInteractiveBash_data()
{
    QTest::addColumn<QByteArray>("typed"); // after "encoder-cli "; \t is Tab
    QTest::addColumn<QString>("got");      // the arguments the command got, each in <>
    QTest::newRow("a device path is completed") << QByteArray("--port ./en\t read")
                                                << "<--port><./encoder-pty><read>";
    QTest::newRow("a device path in a folder") << QByteArray("--port DIR/en\t read")
                                               << "<--port><DIR/encoder-pty><read>";
    // COM alone is no finished name, so Tab must leave the word as it stands and put nothing into
    // it.
    QTest::newRow("COM stays what was typed") << QByteArray("--port COM\t read")
                                              << "<--port><COM><read>";
    QTest::newRow("COM2 completes to COM2") << QByteArray("--port COM2\t\t read")
                                            << "<--port><COM2><read>";
    QTest::newRow("a name with blanks is one argument")
        << QByteArray("write my\t") << "<write><my config.json>";
    // The first Tab ends the folder with a slash and no blank, so "in" carries on the same word
    // instead of starting a second argument.
    QTest::newRow("a folder is marked, then entered")
        << QByteArray("write fo\tin\t") << "<write><folder/inner.json>";
    QTest::newRow("a blank typed with a backslash")
        << QByteArray("write my\\ c\t") << "<write><my config.json>";
    // The quote is left open on purpose: unless completion closes it, Enter would continue the
    // word on a new line and the command would not run.
    QTest::newRow("a quoted name") << QByteArray("station 'my\t") << "<station><my config.json>";
    QTest::newRow("the log") << QByteArray("station x.json --log fo\tin\t")
                             << "<station><x.json><--log><folder/inner.json>";
    // With no candidate the word stays "--ba", and that is what the command gets.
    QTest::newRow("scan has no --baud")
        << QByteArray("scan --ba\t") << "<scan><--ba>";
    QTest::newRow("read has no --log")
        << QByteArray("read --lo\t") << "<read><--lo>";
    QTest::newRow("station has its --log") << QByteArray("station x.json --lo\t y")
                                           << "<station><x.json><--log><y>";
}

void TestCliCompletion::typedInAnInteractiveBash()
{
    QFETCH(QByteArray, typed);
    QFETCH(QString, got);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // mkpath makes the parent folder first, since open() does not create "folder" for
    // folder/inner.json.
    for (const char *name : {"encoder-pty", "my config.json", "folder/inner.json"}) {
        QDir(dir.path()).mkpath(QFileInfo(dir.filePath(QLatin1String(name))).path());
        QFile f(dir.filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    InteractiveBash bash(dir.path());
    QVERIFY(bash.started());
    bash.type(QStringLiteral("PS1='$ '; bind 'set bell-style none'; cd '%1' && source '%2' && "
                             "encoder-cli() { printf '<%s>' \"$@\"; echo; }; echo READY\n")
                  .arg(dir.path(), QStringLiteral(ENCODER_CLI_COMPLETION))
                  .toUtf8());
    // The terminal echoes what is typed, and the echo holds "echo READY" too. Asking for READY
    // alone on its line waits for the command's output instead.
    QCOMPARE(bash.waitFor(QRegularExpression(QStringLiteral("\n(READY)\r?\n"))),
             QStringLiteral("READY"));
    // The folder has a new name in each run, so DIR stands for it in the row and is replaced on
    // both sides, typed and expected.
    typed.replace("DIR", QFile::encodeName(dir.path()));
    bash.type("encoder-cli " + typed + "\n");
    got.replace(QLatin1String("DIR"), dir.path());
    QCOMPARE(bash.waitFor(QRegularExpression(QStringLiteral("\n(<[^\r\n]*>)\r?\n"))), got);
}

QTEST_GUILESS_MAIN(TestCliCompletion)
#include "tst_cli_completion.moc"
