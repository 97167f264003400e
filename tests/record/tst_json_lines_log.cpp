// A record kept as JSON lines: the numbers it goes on from, a last line cut
// off by a crash, only regular files, the lock, and the system's reason when
// a line cannot be written.

#include "file_name.h"
#include "json_lines_log.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace {
// Gives an empty array when the file cannot be opened, so a missing file and an empty one look
// alike. The comparisons below expect some text, and so fail in both cases.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly truncates, so the file holds exactly these bytes afterwards. The QFile is closed and
// flushed when it goes out of scope on return, before a log opens the same path.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
} // namespace

// Qt Test runs the private slots in order and calls a slot once per row of its _data partner,
// which QFETCH reads by column name. There are no data members: a test that writes makes its own
// temporary directory, so none depends on what another left behind.
class TestJsonLinesLog : public QObject {
    Q_OBJECT
private slots:
    void highestNumber_data();
    void highestNumber();
    void endCutOffLine_data();
    void endCutOffLine();
    void logIsContinued_data();
    void logIsContinued();
    void logIsOnlyARegularFile_data();
    void logIsOnlyARegularFile();
    void logIsCreated();
    void secondWriterIsRefused();
#ifdef Q_OS_UNIX
    void aNameIsItsBytes_data();
    void aNameIsItsBytes();
#endif
    void takenNumbersFollowTheFile();
#ifdef Q_OS_UNIX
    void fullDiskGivesTheSystemsReason();
#endif
};

void TestJsonLinesLog::highestNumber_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<int>("last");
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("two lines") << QByteArray("{\"unit\":1}\n{\"unit\":2}\n") << 2;
    QTest::newRow("highest, not last") << QByteArray("{\"unit\":9}\n{\"unit\":3}\n") << 9;
    // A number that a crash cut off is used all the same.
    QTest::newRow("last line cut off")
        << QByteArray("{\"unit\":4,\"result\":\"OK\"}\n{\"unit\":5,\"res") << 5;
    // The number now sits inside the cut_off string, behind escaped quotes and with a space after
    // the colon. It still counts: 5 wins over the 4 of the whole line, so a repaired log does not
    // hand out 5 again.
    QTest::newRow("cut off, then repaired")
        << QByteArray("{\"unit\":4}\n{\"cut_off\":\"{\\\"unit\\\": 5, \\\"po\"}\n") << 5;
    // The fragment's own unit is 7. The 9 follows an escaped "unit" inside the value of another
    // member, so it is text and must not raise the result.
    QTest::newRow("cut off, a number in a string passed over")
        << QByteArray("{\"unit\":4}\n{\"unit\":7,\"e\":\"\\\"unit\\\":9") << 7;
    QTest::newRow("another member's numbers") << QByteArray("{\"units\":8,\"unit\":3}\n") << 3;
    // Neither the string "7" nor 8.5 counts, not even rounded, which leaves the 2 of the first
    // line.
    QTest::newRow("unit not a whole number")
        << QByteArray("{\"unit\":2}\n{\"unit\":\"7\"}\n{\"unit\":8.5}\n") << 2;
    QTest::newRow("not JSON, blank lines") << QByteArray("hello\n\n[3]\n{\"unit\":6}\n\n") << 6;
}

void TestJsonLinesLog::highestNumber()
{
    QFETCH(QByteArray, log);
    QFETCH(int, last);
    // The leading :: is needed: inside the class, the plain name would find this test slot instead
    // of the function under test.
    QCOMPARE(::highestNumber(log, QStringLiteral("unit")), last);
}

void TestJsonLinesLog::endCutOffLine_data()
{
    QTest::addColumn<QByteArray>("fragment");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("cut in a string") << QByteArray("{\"unit\":3,\"resu")
                                     << QByteArray("{\"cut_off\":\"{\\\"unit\\\":3,\\\"resu\"}");
    // The 12 may itself be the start of a longer number, but the fragment is kept as it was read,
    // with only its quotes escaped.
    QTest::newRow("cut after a number")
        << QByteArray("{\"unit\":12") << QByteArray("{\"cut_off\":\"{\\\"unit\\\":12\"}");
    // Only the line end was lost: the object stays as it is.
    QTest::newRow("whole object") << QByteArray("{\"unit\":4,\"result\":\"OK\"}")
                                  << QByteArray("{\"unit\":4,\"result\":\"OK\"}");
    QTest::newRow("cut inside a character")
        << QByteArray("{\"d\":\"\xE9\x80") << QByteArray("{\"cut_off\":\"{\\\"d\\\":\\\"\xEF\xBF\xBD\"}");
    // A power cut may leave zeros where the line was.
    QTest::newRow("zeros") << QByteArray(3, '\0')
                           << QByteArray("{\"cut_off\":\"\\u0000\\u0000\\u0000\"}");
    // 42 parses as JSON, so parsing alone cannot decide whether a line is whole. It must also be
    // an object, or it is wrapped like any other fragment.
    QTest::newRow("a JSON value that is no object") << QByteArray("42")
                                                    << QByteArray("{\"cut_off\":\"42\"}");
}

void TestJsonLinesLog::endCutOffLine()
{
    QFETCH(QByteArray, fragment);
    QFETCH(QByteArray, line);
    const QByteArray ended = ::endCutOffLine(fragment);
    QCOMPARE(ended, line);
    // The last argument turns exceptions off: bad input gives a discarded value, which the next
    // check turns into an ordinary test failure.
    const auto parsed = nlohmann::json::parse(ended.constBegin(), ended.constEnd(), nullptr, false);
    QVERIFY(!parsed.is_discarded() && parsed.is_object());
}

// The column next is the number expected right after opening, and said tells whether repair() has
// something to report. In the first row the cut-off line's 3 counts as used, so next is 4; in the
// last row the fragment holds no number, so counting starts at 1.
void TestJsonLinesLog::logIsContinued_data()
{
    QTest::addColumn<QByteArray>("earlier");
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<int>("next");
    QTest::addColumn<bool>("said");
    // As a power cut leaves it: two whole lines and one cut off.
    QTest::newRow("cut off") << QByteArray("{\"unit\":1}\n{\"unit\":2}\n{\"unit\":3,\"resu")
                             << QByteArray("{\"unit\":1}\n{\"unit\":2}\n"
                                           "{\"cut_off\":\"{\\\"unit\\\":3,\\\"resu\"}\n")
                             << 4 << true;
    QTest::newRow("line end lost") << QByteArray("{\"unit\":1}\n{\"unit\":2}")
                                   << QByteArray("{\"unit\":1}\n{\"unit\":2}\n") << 3 << true;
    QTest::newRow("whole") << QByteArray("{\"unit\":1}\n") << QByteArray("{\"unit\":1}\n") << 2
                           << false;
    QTest::newRow("only a fragment") << QByteArray("{\"ti")
                                     << QByteArray("{\"cut_off\":\"{\\\"ti\"}\n") << 1 << true;
}

void TestJsonLinesLog::logIsContinued()
{
    QFETCH(QByteArray, earlier);
    QFETCH(QByteArray, kept);
    QFETCH(int, next);
    QFETCH(bool, said);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("station.log");
    QVERIFY(writeAll(path, earlier));
    JsonLinesLog log(QStringLiteral("unit"));
    QString why;
    QVERIFY2(log.open(path, &why), qPrintable(why));
    QCOMPARE(log.nextNumber(), next);
    QCOMPARE(!log.repair().isEmpty(), said);
    // Ended at once, even if no unit follows.
    QCOMPARE(readAll(path), kept);
    // append() takes the line as given and adds the line end itself. The numbers written here are
    // fixed and need not match nextNumber(): in the first row that is 4, while 3 is written.
    QVERIFY2(log.append("{\"unit\":3}", &why), qPrintable(why));
    QVERIFY2(log.append("{\"unit\":4}", &why), qPrintable(why));
    const QByteArray text = readAll(path);
    QCOMPARE(text, kept + "{\"unit\":3}\n{\"unit\":4}\n");
    // Every line is a JSON object now.
    for (const QByteArray &line : text.trimmed().split('\n')) {
        // trimmed() has dropped the final line end, so split() yields no empty last piece, which
        // would not parse.
        const auto o = nlohmann::json::parse(line.constBegin(), line.constEnd(), nullptr, false);
        QVERIFY2(!o.is_discarded() && o.is_object(), line.constData());
    }
}

void TestJsonLinesLog::logIsOnlyARegularFile_data()
{
    QTest::addColumn<QString>("path");
#ifdef Q_OS_UNIX
    // Devices such as this one can be opened and written to like a file, so a successful open
    // proves nothing; the refusal has to come from the kind of file.
    QTest::newRow("/dev/null") << "/dev/null";
    QTest::newRow("/dev/full") << "/dev/full";
    QTest::newRow("a directory") << "/";
#else
    QTest::newRow("a directory") << "C:/";
#endif
}

void TestJsonLinesLog::logIsOnlyARegularFile()
{
    QFETCH(QString, path);
    JsonLinesLog log(QStringLiteral("unit"));
    QString why;
    QVERIFY(!log.open(path, &why));
    QVERIFY(!log.isOpen());
    QVERIFY2(why.contains("not a regular file"), qPrintable(why));
}

void TestJsonLinesLog::logIsCreated()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("new.log");
    JsonLinesLog log(QStringLiteral("unit"));
    QString why;
    QVERIFY2(log.open(path, &why), qPrintable(why));
    QCOMPARE(log.nextNumber(), 1);
    QVERIFY(log.append("{\"unit\":1}", &why));
    QCOMPARE(readAll(path), QByteArray("{\"unit\":1}\n"));
    // The lock must be let go before the same path is opened again, or the second log would be
    // refused. That one then reads the 1 back from the file and goes on with 2.
    log.close();
    JsonLinesLog again(QStringLiteral("unit"));
    QVERIFY2(again.open(path, &why), qPrintable(why));
    QCOMPARE(again.nextNumber(), 2);
}

void TestJsonLinesLog::secondWriterIsRefused()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("station.log");
    QString why;
    {
        JsonLinesLog first(QStringLiteral("unit"));
        QVERIFY2(first.open(path, &why), qPrintable(why));
        QVERIFY(first.append("{\"unit\":1}", &why));
        // Both logs live in this one process, so the lock must hold between two objects and not
        // just between two programs. The first is never closed by hand: its destructor at the end
        // of the block releases the file.
        JsonLinesLog second(QStringLiteral("unit"));
        QVERIFY(!second.open(path, &why));
        QVERIFY(!second.isOpen());
        QVERIFY2(why.contains("another program is writing to it"), qPrintable(why));
        // The refused one touched nothing.
        QCOMPARE(readAll(path), QByteArray("{\"unit\":1}\n"));
    }
    // Once the first has let go, the file is free again.
    JsonLinesLog third(QStringLiteral("unit"));
    QVERIFY2(third.open(path, &why), qPrintable(why));
    QCOMPARE(third.nextNumber(), 2);
}

void TestJsonLinesLog::takenNumbersFollowTheFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("changes.log");
    QVERIFY(writeAll(path, "{\"change\":7}\n{\"change\":8,\"fie"));
    JsonLinesLog log(QStringLiteral("change"));
    QString why;
    QVERIFY2(log.open(path, &why), qPrintable(why));
    QCOMPARE(log.nextNumber(), 9);
    // takeNumber() hands out the number that nextNumber() only shows, and moves on. Nothing is
    // appended in between, so the step from 9 to 10 is counted in memory and not read from the
    // file.
    QCOMPARE(log.takeNumber(), 9);
    QCOMPARE(log.nextNumber(), 10);
    QCOMPARE(log.takeNumber(), 10);
}

#ifdef Q_OS_UNIX
void TestJsonLinesLog::fullDiskGivesTheSystemsReason()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("station.log");
    JsonLinesLog log(QStringLiteral("unit"));
    QString why;
    QVERIFY2(log.open(path, &why), qPrintable(why));
    // The log's own descriptor, found as the system lists it, is pointed at
    // a device that is always full.
    int fd = -1;
    // Descriptors 0 to 2 are the standard streams, so the search starts at 3 and stops at the
    // first match. A number that is not open makes readlink() fail and is passed over.
    for (int n = 3; n < 1024 && fd < 0; ++n) {
        // readlink() writes no terminating zero, so the name is built from the returned length.
        char target[4096] = {};
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(n);
        const ssize_t len = ::readlink(link.constData(), target, sizeof target - 1);
        if (len > 0 && QByteArray(target, int(len)) == QFile::encodeName(path))
            fd = n;
    }
    QVERIFY2(fd >= 0, "the log's descriptor is not listed in /proc/self/fd");
    const int full = ::open("/dev/full", O_WRONLY);
    QVERIFY(full >= 0);
    // dup2() closes the log's file and puts the device under the same number, so the log writes on
    // without knowing. The spare descriptor can then be closed, as fd keeps the device open.
    QVERIFY(::dup2(full, fd) == fd);
    ::close(full);
    QVERIFY(!log.append("{\"unit\":1}", &why));
    // The text is compared with what strerror() gives here, not with a fixed string, because it
    // depends on the system and its language.
    QCOMPARE(why, QString::fromLocal8Bit(std::strerror(ENOSPC)));
}
#endif

#ifdef Q_OS_UNIX
void TestJsonLinesLog::aNameIsItsBytes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("a byte that is no UTF-8") << QByteArray("\xfe.log");
    // The lone \xe9 is followed by a space, which is no continuation byte, so the name is not
    // valid UTF-8. The space also ends the escape: a b directly after it would be read as another
    // hex digit.
    QTest::newRow("Latin-1 beside UTF-8") << QByteArray("é\xe9 batch.log");
}

void TestJsonLinesLog::aNameIsItsBytes()
{
    QFETCH(QByteArray, name);
    // Declared before the guard below and so destroyed after it: the directory is already empty
    // when Qt removes it, even if a check returns early. The guard tries both unlink() and rmdir()
    // because the path may hold a file or, near the end, a folder; the call that does not fit
    // simply fails.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.path()) + '/' + name;
    // QTemporaryDir cannot remove what Qt cannot name.
    const auto cleanUp = qScopeGuard([&path] {
        ::unlink(path.constData());
        ::rmdir(path.constData());
    });
    JsonLinesLog log(QStringLiteral("unit"));
    QString why;
    // argumentText() carries the raw bytes into a QString from which open() must get the same
    // bytes back. The checks below use system calls on the byte path, so they do not rely on that
    // conversion.
    QVERIFY2(log.open(argumentText(path), &why), qPrintable(why));
    QVERIFY2(log.append("{\"unit\":1}", &why), qPrintable(why));
    log.close();
    // The file has the name given, byte for byte, and holds the line.
    const int fd = ::open(path.constData(), O_RDONLY);
    QVERIFY2(fd >= 0, std::strerror(errno));
    char buffer[64] = {};
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    QCOMPARE(QByteArray(buffer, int(n)), QByteArray("{\"unit\":1}\n"));
    // Not the name Qt's own conversion would have made of it.
    const QByteArray mangled =
        QFile::encodeName(dir.path()) + '/' + QString::fromUtf8(name).toUtf8();
    // Makes sure the row tests something: fromUtf8() puts U+FFFD in place of a bad byte, so
    // \xfe.log becomes \xEF\xBF\xBD.log. With a valid name both paths would be equal and the next
    // check would look for the log itself.
    QVERIFY(mangled != path);
    QVERIFY(::access(mangled.constData(), F_OK) != 0);
    JsonLinesLog again(QStringLiteral("unit"));
    QVERIFY2(again.open(argumentText(path), &why), qPrintable(why));
    QCOMPARE(again.nextNumber(), 2);
    again.close();

    // A folder of that name is no log.
    QCOMPARE(::unlink(path.constData()), 0);
    // The folder takes the very name the log had, so the file has to be removed first or mkdir()
    // would fail.
    QCOMPARE(::mkdir(path.constData(), 0755), 0);
    JsonLinesLog folder(QStringLiteral("unit"));
    QVERIFY(!folder.open(argumentText(path), &why));
    QVERIFY2(why.contains(QLatin1String("not a regular file")), qPrintable(why));
}
#endif

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestJsonLinesLog)
#include "tst_json_lines_log.moc"
