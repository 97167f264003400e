// The record of changes written to an encoder: numbered lines, rolled over
// at its size without losing one, shared between two programs, a crash in
// the middle of a line repaired, and a clear reason when it cannot be written.

#include "change_log.h"
#include "json_lines_log.h"

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimeZone>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/resource.h>

#include <csignal>
#endif

namespace {
// Both the time and after.n come from i, one second for each step, so a test can tell which change
// a line holds apart from the number the log gave it. The base time lies in January 2027, which
// appendsNumberedLines() relies on. No "change" key is set here: numbering is the log's work.
nlohmann::ordered_json change(int i)
{
    ChangeEntry e;
    e.time = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000 + i * 1000, QTimeZone::utc());
    e.program = QStringLiteral("encoder-cli");
    e.action = QStringLiteral("write");
    e.port = QStringLiteral("/dev/ttyUSB0");
    e.result = ChangeEntry::Result::Acknowledged;
    e.after = {{"address", 1}, {"baud", 115200}, {"n", i}};
    return changeJson(e);
}

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// In memory where the system has one: each line of a record is synced.
QString memoryFolderTemplate()
{
    // QTemporaryDir puts its own letters in place of the six X at the end.
    return QDir(QStringLiteral("/dev/shm")).exists()
               ? QStringLiteral("/dev/shm/tst_change_log-XXXXXX")
               : QDir::tempPath() + QStringLiteral("/tst_change_log-XXXXXX");
}
} // namespace

// The tests share no fields: those that write on purpose work in a QTemporaryDir of their own or
// in the folder set for this program. Where a second process is needed, this same program is
// started again with arguments that main() looks for.
class TestChangeLog : public QObject {
    Q_OBJECT
private slots:
    void lineHoldsTheChange_data();
    void lineHoldsTheChange();
    void appendsNumberedLines();
    void rollsOverAndLosesNothing();
    void rolledInOneMillisecondReadInOrder();
    void waitsForTheOtherWriter();
    void folderThatCannotBeMadeSaysSo();
    void cutOffLineIsRepairedAndReadWhole();
    void killedWriterLeavesARecordReadWhole();
#ifdef Q_OS_UNIX
    void noRoomSaysWhyAndLosesNoLine();
#endif
    void bothProgramsFindOneFolder();
    void testProgramsKeepTheirOwnRecord();
    void appendReadsOnlyWhatCameSince();
    void anotherProgramsLinesAreSeen();
    void replacedRecordIsReadWhole();
};

void TestChangeLog::lineHoldsTheChange_data()
{
    // The result travels as an int, a type that Qt Test columns take without any declaration, and
    // is cast back in the test.
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("exception");

    QTest::newRow("acknowledged") << int(ChangeEntry::Result::Acknowledged)
                                  << QStringLiteral("ACKNOWLEDGED") << false;
    QTest::newRow("refused") << int(ChangeEntry::Result::Refused) << QStringLiteral("REFUSED")
                             << true;
    QTest::newRow("unanswered") << int(ChangeEntry::Result::Unanswered)
                                << QStringLiteral("UNANSWERED") << false;
    QTest::newRow("failed") << int(ChangeEntry::Result::Failed) << QStringLiteral("FAILED")
                            << false;
}

void TestChangeLog::lineHoldsTheChange()
{
    QFETCH(int, result);
    QFETCH(QString, text);
    QFETCH(bool, exception);

    ChangeEntry e;
    // The zone is given in seconds ahead of UTC, so 3600 must come out as "+01:00", and the 250
    // milliseconds must be kept.
    e.time = QDateTime(QDate(2027, 1, 4), QTime(11, 30, 5, 250), QTimeZone(3600));
    e.program = QStringLiteral("encoder-config");
    e.action = QStringLiteral("save");
    e.port = QStringLiteral("COM3");
    e.result = ChangeEntry::Result(result);
    // Left unset for the other results, which must then give null and not 0.
    if (exception)
        e.exception = 2;
    e.before = {{"baud", 9600}};
    e.after = {{"baud", 115200}};
    e.error = exception ? QStringLiteral("illegal data address") : QString();
    const nlohmann::ordered_json o = changeJson(e);
    // ordered_json keeps keys in the order they were put in, so this checks the order in the
    // written line as well as the names. All eleven keys are there whatever the result.
    QStringList keys;
    for (auto it = o.begin(); it != o.end(); ++it)
        keys << QString::fromStdString(it.key());
    QCOMPARE(keys, (QStringList{"time", "program", "action", "port", "result", "exception",
                                "before", "after", "read_back", "preset", "error"}));
    QCOMPARE(QString::fromStdString(o["time"]), QStringLiteral("2027-01-04T11:30:05.250+01:00"));
    QCOMPARE(QString::fromStdString(o["result"]), text);
    QCOMPARE(o["exception"].is_null(), !exception);
    if (exception)
        QCOMPARE(o["exception"].get<int>(), 2);
    QCOMPARE(o["before"]["baud"].get<int>(), 9600);
    QCOMPARE(o["after"]["baud"].get<int>(), 115200);
    // read_back was never set: the key stays in the line, with null as its value.
    QVERIFY(o["read_back"].is_null());
}

void TestChangeLog::appendsNumberedLines()
{
    QTemporaryDir dir;
    // Neither "data" nor the folder in it exists yet, so the log has to make both.
    ChangeLog log(dir.filePath(QStringLiteral("data/encoder-config")));
    QString why;
    for (int i = 1; i <= 3; ++i) {
        QVERIFY2(log.append(change(i), &why), qPrintable(why));
        QCOMPARE(log.lastNumber(), i);
    }
    const QList<QByteArray> lines = readAll(log.path()).split('\n');
    QCOMPARE(lines.size(), 4); // and the last line's end
    QVERIFY(lines.front().startsWith("{\"time\":\"2027-"));
    // The number is put in right after the time, though change() gave none. The quote at the front
    // of the searched text closes the time.
    QVERIFY(lines.front().contains("\",\"change\":1,\"program\":\"encoder-cli\""));
    const auto all = log.readAll();
    QCOMPARE(all.size(), std::size_t(3));
    QCOMPARE(all[2]["change"].get<int>(), 3);
    QCOMPARE(all[2]["after"]["n"].get<int>(), 3);

    // Another program's log on the same folder goes on from there.
    ChangeLog other(log.folder());
    QVERIFY(other.append(change(4), &why));
    QCOMPARE(other.lastNumber(), 4);
}

void TestChangeLog::rollsOverAndLosesNothing()
{
    QTemporaryDir dir;
    // Three lines without their numbers. The number and the line end make each written line
    // longer, so three written lines already pass this size and 20 changes need many files.
    const qint64 size = qint64(QByteArray::fromStdString(change(1).dump()).size()) * 3;
    ChangeLog log(dir.path(), size);
    QString why;
    for (int i = 1; i <= 20; ++i)
        QVERIFY2(log.append(change(i), &why), qPrintable(why));
    const QStringList files = log.files();
    QVERIFY2(files.size() >= 5, qPrintable(files.join(QLatin1Char(' '))));
    // The file being written comes last, after the older ones, which is the order readAll() needs
    // to give the changes as they were made.
    QCOMPARE(files.last(), log.path());
    // A file may pass the size by one line at most. The 20 bytes are room for what the log adds to
    // it: "change":20, and the line end take 13.
    for (const QString &f : files)
        QVERIFY2(QFileInfo(f).size() <= size + QByteArray::fromStdString(change(20).dump()).size() + 20,
                 qPrintable(f));
    const auto all = log.readAll();
    QCOMPARE(all.size(), std::size_t(20));
    for (int i = 0; i < 20; ++i) {
        QCOMPARE(all[std::size_t(i)]["change"].get<int>(), i + 1);
        QCOMPARE(all[std::size_t(i)]["after"]["n"].get<int>(), i + 1);
    }
}

// Rolled over twice in one millisecond: the second file is named "-2" after
// the stamp, and is still read after the first.
void TestChangeLog::rolledInOneMillisecondReadInOrder()
{
    QTemporaryDir dir;
    // This log only reads. The files are written by hand, as two rollovers within one millisecond
    // cannot be had on demand.
    ChangeLog log(dir.path());
    const auto write = [&](const QString &name, int n) {
        QFile f(QDir(dir.path()).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        nlohmann::ordered_json line = change(n);
        // Set here because append() is not used. The key lands at the end of the line instead of
        // after the time, which does not matter to a lookup by name.
        line["change"] = n;
        f.write(QByteArray::fromStdString(line.dump()) + '\n');
    };
    // Sorting these names as plain text would fail: '-' comes before '.', and "-10" before "-2",
    // so the changes would be read as 3, 2, 1, 4. The stamp has to be compared first and then the
    // count as a number, with no count coming first.
    write(QStringLiteral("changes-20270104-120000-000.jsonl"), 1);
    write(QStringLiteral("changes-20270104-120000-000-2.jsonl"), 2);
    write(QStringLiteral("changes-20270104-120000-000-10.jsonl"), 3);
    write(QStringLiteral("changes-20270104-120000-001.jsonl"), 4);
    // The current file bears no stamp and is read after all those that do.
    write(QLatin1String(ChangeLog::kFileName), 5);
    const auto all = log.readAll();
    QCOMPARE(all.size(), std::size_t(5));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(all[std::size_t(i)]["change"].get<int>(), i + 1);
}

void TestChangeLog::waitsForTheOtherWriter()
{
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    QString why;
    QVERIFY(log.append(change(1), &why));
    // The other program holds the file for the whole wait: refused, with the reason.
    {
        // Opened on the same file by its own object, the holder plays the other program within
        // this process. It lets go when the block ends, so the append after the block can succeed.
        JsonLinesLog holder(QStringLiteral("change"));
        QVERIFY2(holder.open(log.path(), &why), qPrintable(why));
        QVERIFY(!log.append(change(2), &why));
        QVERIFY2(why.startsWith(QStringLiteral("cannot write the record ") + log.path()),
                 qPrintable(why));
    }
    // Let go: the next change is written.
    QVERIFY2(log.append(change(3), &why), qPrintable(why));
    // Changes 1 and 3: the refused one left nothing behind, not even part of a line.
    QCOMPARE(log.readAll().size(), std::size_t(2));
}

void TestChangeLog::folderThatCannotBeMadeSaysSo()
{
    QTemporaryDir dir;
    // A plain file stands where the parent folder should be, so making the folder fails on every
    // system and for every user, which taking away permissions would not ensure.
    const QString file = dir.filePath(QStringLiteral("a-file"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    ChangeLog log(file + QStringLiteral("/encoder-config"));
    QString why;
    QVERIFY(!log.append(change(1), &why));
    QCOMPARE(why, QStringLiteral("cannot make the folder %1/encoder-config for the record of changes")
                      .arg(file));
}

void TestChangeLog::cutOffLineIsRepairedAndReadWhole()
{
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    QString why;
    QVERIFY(log.append(change(1), &why));
    // A crash in the middle of the second line.
    const QByteArray second = QByteArray::fromStdString(change(2).dump());
    {
        QFile f(log.path());
        QVERIFY(f.open(QIODevice::Append));
        // mid(1, 30) leaves out the opening brace, as the text before it has one already. The
        // result has a readable number 2 but neither a closing brace nor a line end.
        f.write("{\"time\":\"x\",\"change\":2," + second.mid(1, 30));
    }
    // Read before any repair: the broken end is given as an entry with "cut_off", not left out.
    QCOMPARE(log.readAll().size(), std::size_t(2));
    QVERIFY(log.readAll()[1].contains("cut_off"));
    // This append must first end the broken line. Otherwise change 3 would be joined to it and
    // both would be lost.
    QVERIFY(log.append(change(3), &why));
    QCOMPARE(log.lastNumber(), 3); // the cut-off line's number is not given again
    const QList<QByteArray> lines = readAll(log.path()).trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    // With the last argument false, parse() gives a discarded value for bad text instead of
    // throwing, so the failing line can be shown.
    for (const QByteArray &line : lines)
        QVERIFY2(!nlohmann::json::parse(line.toStdString(), nullptr, false).is_discarded(),
                 line.constData());
}

void TestChangeLog::killedWriterLeavesARecordReadWhole()
{
#ifndef Q_OS_UNIX
    QSKIP("kill -9 is a Unix signal");
#else
    QTemporaryDir dir;
    QProcess writer;
    // Starts this program again. main() sees the argument and runs writeForever() instead of the
    // tests.
    writer.setProgram(QCoreApplication::applicationFilePath());
    writer.setArguments({QStringLiteral("--write-forever"), dir.path()});
    writer.start();
    QVERIFY(writer.waitForStarted(10000));
    const QString path = QDir(dir.path()).filePath(QLatin1String(ChangeLog::kFileName));
    // The size shows that the writer is well under way: with lines of over 60,000 bytes, 2,000,000
    // bytes are some 33 lines. The kill is then likely to fall within a write.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 2'000'000, 30000);
    ::kill(pid_t(writer.processId()), SIGKILL);
    QVERIFY(writer.waitForFinished(10000));
    // CrashExit means ended by the signal. Had an append failed, the writer would have returned 1
    // and ended normally.
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

    ChangeLog log(dir.path());
    QString why;
    // Shows that a killed writer does not keep the record locked, and repairs the last line if it
    // was cut off.
    QVERIFY2(log.append(change(0), &why), qPrintable(why));
    const QList<QByteArray> lines = readAll(path).trimmed().split('\n');
    int previous = 0;
    for (const QByteArray &line : lines) {
        const auto o = nlohmann::json::parse(line.toStdString(), nullptr, false);
        QVERIFY2(o.is_object(), line.left(80).constData());
        if (o.contains("change")) {
            // Rising, but not always by one, as the number of a cut-off line may be passed over.
            QVERIFY(o["change"].get<int>() > previous);
            previous = o["change"].get<int>();
        } else {
            QVERIFY(o.contains("cut_off")); // at most the line being written
            // Compares addresses, not texts: `line` must stay a reference into the const list. The
            // cut-off line can only be the last but one, since change(0) was appended after the
            // kill.
            QCOMPARE(&line, &lines[lines.size() - 2]);
        }
    }
    QCOMPARE(previous, log.lastNumber());
#endif
}

#ifdef Q_OS_UNIX
void TestChangeLog::noRoomSaysWhyAndLosesNoLine()
{
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    QString why;
    QVERIFY(log.append(change(1), &why));
    // No room for the next line: the system stops the write part way.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit was{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &was) == 0);
    // Only the soft limit is lowered. The hard one stays as it was, so that the process may raise
    // the limit again without special rights.
    rlimit small = was;
    // 40 bytes are less than a line, so the write gets part of it in and then fails with EFBIG.
    // That needs SIGXFSZ ignored as above: its default action would end the test program.
    small.rlim_cur = rlim_t(QFileInfo(log.path()).size() + 40);
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    const bool written = log.append(change(2), &why);
    // Put back before the result is checked: a failed QVERIFY leaves the function at once, and the
    // limit would go on holding for the whole process.
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &was) == 0);
    QVERIFY(!written);
    QVERIFY2(why.startsWith(QStringLiteral("cannot write the record %1: ").arg(log.path())),
             qPrintable(why));
    QVERIFY2(why.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(why));
    // With room again the part that was written stays, as a line of its own.
    QVERIFY(log.append(change(3), &why));
    const auto all = log.readAll();
    QCOMPARE(all.size(), std::size_t(3));
    QVERIFY(all[1].contains("cut_off"));
    // The 40 bytes end before the number of the second change, so the log may not know it was
    // given. Hence only more than 1 is asked for, and after.n shows that this is change 3.
    QVERIFY(all[2]["change"].get<int>() > 1);
    QCOMPARE(all[2]["after"]["n"].get<int>(), 3);
}
#endif

void TestChangeLog::bothProgramsFindOneFolder()
{
    // The user's folder, as the programs find it, not this test program's own.
    const QString own = ChangeLog::defaultFolder();
    ChangeLog::setDefaultFolder(QString());
    // Restores the folder on every way out, as a failed check returns early.
    const auto back = qScopeGuard([own] { ChangeLog::setDefaultFolder(own); });
    // Makes QStandardPaths answer with places set apart for tests.
    QStandardPaths::setTestModeEnabled(true);
    // AppDataLocation has the application's name in its path, so by itself it would give each
    // program a folder of its own. The name is changed here to play both programs in turn.
    const QString was = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("encoder-cli"));
    const QString fromCli = ChangeLog::defaultFolder();
    // Finding the shared folder must leave the name of the running program as it was.
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("encoder-cli"));
    QCoreApplication::setApplicationName(QStringLiteral("encoder-config"));
    const QString fromWindow = ChangeLog::defaultFolder();
    QCOMPARE(fromWindow, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    QCOMPARE(fromCli, fromWindow);
    QVERIFY(fromWindow.endsWith(QStringLiteral("encoder-config")));
    QCoreApplication::setApplicationName(was);
}

// A test program's record made without a folder of its own (a save in the
// window) lies in a temporary folder of that program, not in the user's.
void TestChangeLog::testProgramsKeepTheirOwnRecord()
{
    const QString own = ChangeLog::defaultFolder();
    // Set aside just long enough to ask for the user's folder. The own one is back before any log
    // is made, so no line can go to the user's record.
    ChangeLog::setDefaultFolder(QString());
    const QString users = ChangeLog::defaultFolder();
    ChangeLog::setDefaultFolder(own);
    QVERIFY2(own != users, qPrintable(own));
    // The '/' at the end keeps a folder such as "/tmpx" from passing as one inside "/tmp".
    QVERIFY2(QDir(own).absolutePath().startsWith(QDir(QDir::tempPath()).absolutePath() + '/'),
             qPrintable(own));
    QCOMPARE(ChangeLog().folder(), own);
    const QFileInfo usersRecord(QDir(users).filePath(QLatin1String(ChangeLog::kFileName)));
    // -1 stands for no file, so a record that is newly made, even an empty one, also shows as a
    // difference.
    const qint64 usersBefore = usersRecord.exists() ? usersRecord.size() : -1;
    QString why;
    ChangeLog log;
    QVERIFY2(log.append({{"action", "save"}}, &why), qPrintable(why));
    QVERIFY(QFileInfo::exists(QDir(own).filePath(QLatin1String(ChangeLog::kFileName))));
    // A new object, since a QFileInfo keeps the size it has once read.
    const QFileInfo usersAfter(usersRecord.filePath());
    QCOMPARE(usersAfter.exists() ? usersAfter.size() : -1, usersBefore);
}

void TestChangeLog::appendReadsOnlyWhatCameSince()
{
    QTemporaryDir dir(memoryFolderTemplate());
    ChangeLog log(dir.path());
    // Another writer on the same record now and then, whose lines must be seen.
    ChangeLog other(dir.path());
    constexpr int kChanges = 20000;
    // No line is longer, with its number and line end.
    const qint64 longest = qint64(change(kChanges).dump().size()) + 20;
    QString why;
    for (int i = 1; i <= kChanges; ++i) {
        // Every tenth change comes from the other log, so each must find the other's lines to give
        // the next number.
        ChangeLog &by = i % 10 == 0 ? other : log;
        if (!by.append(change(i), &why) || by.lastNumber() != i)
            QFAIL(qPrintable(
                QStringLiteral("change %1: numbered %2, %3").arg(i).arg(by.lastNumber()).arg(why)));
        // Each append reads the line it last wrote and what came after it:
        // the record about twice over in all, where reading it whole each
        // time is i times over.
        const qint64 read = log.bytesRead() + other.bytesRead();
        // Of ten changes, `other` makes one and reads ten lines: its last and the nine since.
        // `log` makes nine and reads ten: its own last line each time, and once the line of
        // `other`. That is two lines for each change, and the limit of three leaves room to spare.
        if (read > 3 * longest * i)
            QFAIL(qPrintable(QStringLiteral("%1 bytes read for %2 changes of at most %3 bytes")
                                 .arg(read)
                                 .arg(i)
                                 .arg(longest)));
    }
    // Otherwise following the record from one file into the next would not be tested.
    QVERIFY2(log.files().size() >= 2, "the record rolls over on the way");
    const auto all = log.readAll();
    QCOMPARE(all.size(), std::size_t(kChanges));
    for (int i = 0; i < kChanges; ++i)
        if (all[std::size_t(i)]["change"] != i + 1 || all[std::size_t(i)]["after"]["n"] != i + 1)
            QFAIL(qPrintable(QStringLiteral("line %1: %2")
                                 .arg(i + 1)
                                 .arg(QString::fromStdString(all[std::size_t(i)].dump()))));
}

void TestChangeLog::anotherProgramsLinesAreSeen()
{
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    QString why;
    QVERIFY2(log.append(change(1), &why), qPrintable(why));
    QProcess writer;
    // Runs write() in another process, which goes on from number 1 and gives 2 to 6. Its after.n
    // counts from 1 again, so only the numbers are compared below.
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--write"), QStringLiteral("5"), dir.path()});
    QVERIFY(writer.waitForFinished(30000));
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    // write() returns 1 at the first append that fails, so 0 means that all five lines are there.
    QCOMPARE(writer.exitCode(), 0);
    // The other program's lines, one of them long, and its last cut off.
    {
        QFile f(log.path());
        QVERIFY(f.open(QIODevice::Append));
        f.write("{\"time\":\"x\",\"change\":7,\"program\":\"enc");
    }
    QVERIFY2(log.append(change(8), &why), qPrintable(why));
    // The broken line still shows its number 7, so the next is 8.
    QCOMPARE(log.lastNumber(), 8);
    const auto all = log.readAll();
    // One line of this log, five of the other process, the cut-off one and the last.
    QCOMPARE(all.size(), std::size_t(8));
    for (int i = 0; i < 6; ++i)
        QCOMPARE(all[std::size_t(i)]["change"].get<int>(), i + 1);
    QVERIFY(all[6].contains("cut_off"));
    QCOMPARE(all[7]["after"]["n"].get<int>(), 8);
}

void TestChangeLog::replacedRecordIsReadWhole()
{
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    QString why;
    for (int i = 1; i <= 3; ++i)
        QVERIFY(log.append(change(i), &why));
    // Taken away and begun again by another writer, longer than before but
    // with lower numbers: they are the numbers that count now.
    QVERIFY(QFile::remove(log.path()));
    ChangeLog other(dir.path());
    nlohmann::ordered_json long_ = change(1);
    // Makes the new file longer than the three lines that `log` knows, so that a look at the size
    // alone would take it for the old file grown on. The check below makes sure of this.
    long_["padding"] = std::string(2000, 'x');
    QVERIFY(other.append(long_, &why));
    QCOMPARE(other.lastNumber(), 1);
    QVERIFY(QFileInfo(log.path()).size() > 3 * qint64(change(3).dump().size()));
    QVERIFY2(log.append(change(2), &why), qPrintable(why));
    // 2 and not 4: the number follows from the file that is there now, not from what `log`
    // remembered.
    QCOMPARE(log.lastNumber(), 2);
}

// The writer that the kill test kills: long lines, one after another.
static int writeForever(const QString &folder)
{
    ChangeLog log(folder);
    nlohmann::ordered_json o = change(1);
    // Long lines make each write take longer, which gives the kill a better chance to fall inside
    // one.
    o["padding"] = std::string(60000, 'x');
    QString why;
    // Ends only with the kill or with a failed append. The 1 then returned is a normal exit, which
    // the kill test does not accept.
    for (;;)
        if (!log.append(o, &why))
            return 1;
}

// Another program appending to the record: `count` changes, the second long.
static int write(int count, const QString &folder)
{
    ChangeLog log(folder);
    QString why;
    for (int i = 1; i <= count; ++i) {
        nlohmann::ordered_json o = change(i);
        // One line far longer than the rest, so that a log looking for the last lines cannot count
        // on them all being of like length.
        if (i == 2)
            o["padding"] = std::string(5000, 'x');
        if (!log.append(o, &why))
            return 1;
    }
    return 0;
}

// Written out instead of using a Qt Test macro, because this program also plays the other writer.
// The writer's arguments must be looked at before qExec() sees them, as it would refuse options it
// does not know.
int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--write") == 0) {
        QCoreApplication app(argc, argv);
        return write(QByteArray(argv[2]).toInt(), QString::fromLocal8Bit(argv[3]));
    }
    if (argc == 3 && qstrcmp(argv[1], "--write-forever") == 0) {
        QCoreApplication app(argc, argv);
        return writeForever(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestChangeLog t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_change_log.moc"
