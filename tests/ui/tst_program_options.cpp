// The programs answer --help and --version on standard output and end, with
// no display to open a window on; an unknown option ends with a message.

#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

namespace {
// The defaults describe a program that never ended: run() hands them back untouched after a
// timeout or a failed start, so finished is false and exitCode is -1.
struct Outcome {
    bool finished = false;
    int exitCode = -1;
    QString out, err;
};

// Runs the program to its end and collects both output streams. With display false, the child gets
// a copy of the environment without the display settings; the test's own environment stays as it
// is.
Outcome run(const QString &program, const QStringList &args, bool display = false)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!display) {
        // Where a window could not open, the answer comes all the same.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // A platform plugin chosen for the test run, such as offscreen, would otherwise reach the
        // child and stand in for the missing display.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    }
    // Must come before start(), which hands the environment to the child.
    p.setProcessEnvironment(env);
    p.start(program, args);
    Outcome o;
    // False after 30 seconds without an end, and also when the program could not be started.
    if (!p.waitForFinished(30000)) {
        p.kill();
        // kill() only asks for the end; this wait lets the process be gone before p is destroyed.
        p.waitForFinished();
        return o;
    }
    // A crash also ends the wait, but its exit code means nothing, so callers check finished
    // first.
    o.finished = p.exitStatus() == QProcess::NormalExit;
    o.exitCode = p.exitCode();
    // A Windows program's text output ends its lines with CR LF.
    o.out = QString::fromUtf8(p.readAllStandardOutput()).replace(QLatin1String("\r\n"),
                                                                 QLatin1String("\n"));
    o.err = QString::fromUtf8(p.readAllStandardError()).replace(QLatin1String("\r\n"),
                                                                QLatin1String("\n"));
    return o;
}
} // namespace

class TestProgramOptions : public QObject {
    Q_OBJECT
private slots:
    void answersAndEnds_data();
    void answersAndEnds();
    void unknownOptionRefused();
    void unknownLanguageRefused();
};

// An answer ending in a line feed is the whole expected output; one without is a fragment to be
// found in it, such as "--version" within the help text.
void TestProgramOptions::answersAndEnds_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("answer");
    const QString config = QStringLiteral(ENCODER_CONFIG_PROGRAM);
    const QString version = QStringLiteral(ENCODER_VERSION);
    QTest::newRow("encoder-config --version")
        << config << "--version" << QStringLiteral("encoder-config %1\n").arg(version);
    QTest::newRow("encoder-config -v")
        << config << "-v" << QStringLiteral("encoder-config %1\n").arg(version);
    QTest::newRow("encoder-config --help") << config << "--help"
                                           << "--version";
    QTest::newRow("encoder-config -h") << config << "-h"
                                       << "MODBUS RTU master";
#ifdef ENCODER_SIM_PROGRAM
    // These rows exist only where the build defines the simulator's path.
    const QString sim = QStringLiteral(ENCODER_SIM_PROGRAM);
    QTest::newRow("encoder-sim --version")
        << sim << "--version" << QStringLiteral("encoder-sim %1\n").arg(version);
    QTest::newRow("encoder-sim --help") << sim << "--help"
                                        << "--version";
#endif
}

void TestProgramOptions::answersAndEnds()
{
    QFETCH(QString, program);
    QFETCH(QString, option);
    QFETCH(QString, answer);
    const Outcome o = run(program, {option});
    QVERIFY2(o.finished, "did not end");
    QCOMPARE(o.exitCode, 0);
    if (answer.endsWith('\n'))
        QCOMPARE(o.out, answer);
    else
        QVERIFY2(o.out.contains(answer), qPrintable(o.out));
}

void TestProgramOptions::unknownOptionRefused()
{
    const Outcome o = run(QStringLiteral(ENCODER_CONFIG_PROGRAM), {"--no-such-option"}, true);
    QVERIFY(o.finished);
    QCOMPARE(o.exitCode, 1);
    QVERIFY2(o.err.contains(QStringLiteral("no-such-option")), qPrintable(o.err));
}

void TestProgramOptions::unknownLanguageRefused()
{
    const Outcome o = run(QStringLiteral(ENCODER_CONFIG_PROGRAM), {"--lang", "fr"}, true);
    QVERIFY(o.finished);
    QCOMPARE(o.exitCode, 1);
    // Unlike the unknown option, where only its name must appear, this pins the message's wording,
    // including the quoted value.
    QVERIFY2(o.err.contains(QStringLiteral("--lang takes zh or en, not \"fr\"")), qPrintable(o.err));
}

QTEST_GUILESS_MAIN(TestProgramOptions)
#include "tst_program_options.moc"
