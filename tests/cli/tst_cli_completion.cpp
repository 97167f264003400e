// The bash completion of encoder-cli loads, and completes what the program
// takes: its commands, its options, the keys of set and the values of each
// list field, as the program itself lists them.

#include "cli_options.h"
#include "config_keys.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {
// The candidates bash offers for the line `words`, the last word being
// completed, with the line split at "=" as bash splits it.
QStringList complete(const QStringList &words)
{
    QStringList quoted;
    for (const QString &w : words)
        quoted << QLatin1Char('\'') + w + QLatin1Char('\'');
    const QString script =
        QStringLiteral("source '%1' || exit 3; COMP_WORDS=(%2); COMP_CWORD=%3; _encoder_cli; "
                       "printf '%s\\n' \"${COMPREPLY[@]}\"")
            .arg(QStringLiteral(ENCODER_CLI_COMPLETION), quoted.join(QLatin1Char(' ')))
            .arg(words.size() - 1);
    QProcess bash;
    bash.start(QStringLiteral("bash"), {QStringLiteral("--norc"), QStringLiteral("-c"), script});
    if (!bash.waitForFinished(20000) || bash.exitCode() != 0)
        return {QStringLiteral("bash failed: ") + QString::fromUtf8(bash.readAllStandardError())};
    QStringList out = QString::fromUtf8(bash.readAllStandardOutput()).split(QLatin1Char('\n'));
    out.removeAll(QString());
    out.sort();
    return out;
}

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
    QStringList out;
    for (const QString &entry : allowedValues(f).split(QStringLiteral(", ")))
        for (const QString &word : entry.split(QLatin1Char('/')))
            if (!word.contains(QLatin1Char(' ')) &&
                std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() < 0x80; }))
                out << word.toLower();
    return sorted(out);
}
} // namespace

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
};

void TestCliCompletion::itLoads()
{
    QProcess bash;
    bash.start(QStringLiteral("bash"), {QStringLiteral("--norc"), QStringLiteral("-c"),
                                        QStringLiteral("source '%1' && complete -p encoder-cli")
                                            .arg(QStringLiteral(ENCODER_CLI_COMPLETION))});
    QVERIFY(bash.waitForFinished(20000));
    QCOMPARE(bash.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(bash.readAllStandardOutput()).trimmed(),
             QStringLiteral("complete -F _encoder_cli encoder-cli"));
}

void TestCliCompletion::commands()
{
    QStringList names;
    for (const CliCommand &c : cliCommands())
        names << QLatin1String(c.name);
    QCOMPARE(complete({"encoder-cli", ""}), sorted(names));
    QCOMPARE(complete({"encoder-cli", "--port", "COM1", "s"}), sorted({"scan", "set", "station"}));
}

void TestCliCompletion::options()
{
    // Every long option the program's help names, and no other.
    QStringList help;
    const QRegularExpression option(QStringLiteral("(--[a-z]+(?:-[a-z]+)*)"));
    for (auto m = option.globalMatch(usageText()); m.hasNext();)
        help << m.next().captured(1);
    help = sorted(help);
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
    for (const CliField &f : cliFields())
        keys << QLatin1String(f.key) + QLatin1Char('=');
    QCOMPARE(complete({"encoder-cli", "set", ""}), sorted(keys));
    QCOMPARE(complete({"encoder-cli", "set", "baud=9600", "cu"}),
             sorted({"current_max=", "current_min="}));
}

void TestCliCompletion::valuesOfEachListField_data()
{
    QTest::addColumn<QString>("key");
    for (const CliField &f : cliFields())
        if (isListField(f))
            QTest::newRow(f.key) << QString::fromLatin1(f.key);
}

void TestCliCompletion::valuesOfEachListField()
{
    QFETCH(QString, key);
    const QStringList values = completableValues(*cliField(key));
    QVERIFY(!values.isEmpty());
    // bash splits "key=value" into "key", "=" and "value".
    QCOMPARE(complete({"encoder-cli", "set", key, "=", ""}), values);
    // Every value offered is one the program takes.
    for (const QString &v : values) {
        QString why;
        QVERIFY2(parseFieldValue(*cliField(key), v, &why), qPrintable(why));
    }
}

void TestCliCompletion::valuesOfTheLineOptions()
{
    QCOMPARE(complete({"encoder-cli", "--baud", ""}),
             completableValues(*cliField(QStringLiteral("baud"))));
    QCOMPARE(complete({"encoder-cli", "read", "--parity", "o"}), QStringList{"odd"});
    QVERIFY(complete({"encoder-cli", "--port", "rfc"}).contains(QStringLiteral("rfc2217://")));
}

QTEST_GUILESS_MAIN(TestCliCompletion)
#include "tst_cli_completion.moc"
