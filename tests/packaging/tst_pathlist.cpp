// The PATH text the Windows installer writes and the uninstaller restores:
// one entry added at the end, exactly that one taken off, everything else
// kept as written.
#include "path_list.h"

#include <QTest>

namespace {

// Holds a space but no ';', so appended() writes it without quotes and the expected texts below
// can join it on as it stands. It has lower and upper case letters, so toUpper() and toLower()
// really change it.
const QString kBin = QStringLiteral("C:\\Program Files\\encoder-config\\bin");

std::wstring w(const QString &s)
{
    return s.toStdWString();
}

QString q(const std::wstring &s)
{
    return QString::fromStdWString(s);
}

// A PATH of about `length` characters made of entries as installers write
// them, %VARIABLES% among them.
QString longPath(int length)
{
    // Whole entries are added until `length` is reached or passed, so the result is never cut
    // inside an entry: 1113 gives 1124 characters. The running number keeps the entries different
    // from each other.
    QString path = QStringLiteral("%SystemRoot%\\system32;%SystemRoot%;%USERPROFILE%\\bin");
    for (int i = 0; path.size() < length; ++i)
        path += QStringLiteral(";C:\\Program Files\\Vendor %1\\Tool %1\\bin").arg(i);
    return path;
}

} // namespace

// Qt Test calls the slot ending in _data first, then the slot of the same name once for each row,
// so column names and types must match the QFETCH lines.
class TestPathList : public QObject {
    Q_OBJECT
private slots:
    void entries_data();
    void entries();
    void sameFolder_data();
    void sameFolder();
    void appended_data();
    void appended();
    void removed_data();
    void removed();
    void addThenRemoveGivesBackThePath_data();
    void addThenRemoveGivesBackThePath();
};

void TestPathList::entries_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("list");
    // There is one entry more than there are separators: an empty text is one empty entry, and
    // "A;;B;" with its three ';' gives four.
    QTest::newRow("empty") << QString() << QStringList{QString()};
    QTest::newRow("two") << QStringLiteral("A;B") << QStringList{"A", "B"};
    QTest::newRow("empty entries kept") << QStringLiteral("A;;B;") << QStringList{"A", "", "B", ""};
    QTest::newRow("a quoted ';' is no separator")
        << QStringLiteral("A;\"C:\\a;b\";B") << QStringList{"A", "\"C:\\a;b\"", "B"};
}

void TestPathList::entries()
{
    QFETCH(QString, path);
    QFETCH(QStringList, list);
    const std::wstring text = w(path);
    QStringList got;
    // An Entry is a pair of positions in `text`, with `end` one past the last character. Quotes
    // belong to the entry, as the last row expects.
    for (const path_list::Entry &e : path_list::entries(text))
        got << q(text.substr(e.begin, e.end - e.begin));
    QCOMPARE(got, list);
}

void TestPathList::sameFolder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("itself") << kBin << kBin << true;
    QTest::newRow("other case") << kBin << kBin.toUpper() << true;
    QTest::newRow("trailing backslash") << kBin << kBin + "\\" << true;
    QTest::newRow("quoted") << kBin << "\"" + kBin + "\"" << true;
    // The whole name has to match: a common beginning is not enough, or taking off one folder
    // could hit another.
    QTest::newRow("a folder inside it") << kBin << kBin + "\\x" << false;
    QTest::newRow("its parent") << kBin << QStringLiteral("C:\\Program Files\\encoder-config") << false;
    // "C:\" is the root of the drive while "C:" means its current folder, so the rule that ignores
    // a trailing backslash must stop here.
    QTest::newRow("a drive's root keeps its backslash")
        << QStringLiteral("C:\\") << QStringLiteral("C:") << false;
    QTest::newRow("a variable is not expanded")
        << QStringLiteral("%ProgramFiles%\\encoder-config\\bin") << kBin << false;
    // Equal as text and still not the same folder: a PATH with empty entries must not seem to
    // contain something.
    QTest::newRow("empty names nothing") << QString() << QString() << false;
}

void TestPathList::sameFolder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(path_list::sameFolder(w(a), w(b)), same);
    // Asked both ways round, as the answer may not depend on which side comes from the PATH.
    QCOMPARE(path_list::sameFolder(w(b), w(a)), same);
}

void TestPathList::appended_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("result");
    // No ';' in front when there is nothing before it.
    QTest::newRow("empty PATH") << QString() << kBin << kBin;
    QTest::newRow("at the end") << QStringLiteral("%SystemRoot%\\system32;%SystemRoot%") << kBin
                                << "%SystemRoot%\\system32;%SystemRoot%;" + kBin;
    // The new entry goes before the last empty entry, so a PATH that ended in ';' still does.
    QTest::newRow("a trailing ';' stays") << QStringLiteral("A;") << kBin << "A;" + kBin + ";";
    // Without quotes the ';' would split the folder into "C:\a" and "b".
    QTest::newRow("a folder with ';' is quoted")
        << QStringLiteral("A") << QStringLiteral("C:\\a;b") << QStringLiteral("A;\"C:\\a;b\"");
}

void TestPathList::appended()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, result);
    const std::wstring after = path_list::appended(w(path), w(folder));
    QCOMPARE(q(after), result);
    // Asked with the plain folder even where it was written in quotes.
    QVERIFY(path_list::contains(after, w(folder)));
}

void TestPathList::removed_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("result");
    // One separator goes with the entry, whether it stood before or after it.
    QTest::newRow("last") << "A;B;" + kBin << true << QStringLiteral("A;B");
    QTest::newRow("first") << kBin + ";A;B" << true << QStringLiteral("A;B");
    QTest::newRow("middle") << "A;" + kBin + ";B" << true << QStringLiteral("A;B");
    QTest::newRow("alone") << kBin << true << QString();
    QTest::newRow("trailing ';' kept") << "A;" + kBin + ";" << true << QStringLiteral("A;");
    QTest::newRow("written another way") << "A;" + kBin.toLower() + "\\" << true
                                         << QStringLiteral("A");
    // appended() writes at the end, so of two equal entries the last is the one to take off.
    QTest::newRow("only the last of two") << kBin + ";A;" + kBin << true << kBin + ";A";
    QTest::newRow("a folder inside it stays")
        << "A;" + kBin + "\\tools" << false << QString();
    QTest::newRow("absent") << QStringLiteral("%SystemRoot%\\system32;B") << false << QString();
}

void TestPathList::removed()
{
    QFETCH(QString, path);
    QFETCH(bool, found);
    QFETCH(QString, result);
    const std::optional<std::wstring> after = path_list::removed(w(path), w(kBin));
    // No value means that nothing matched, which differs from the empty text left when the entry
    // stood alone.
    QCOMPARE(after.has_value(), found);
    if (found)
        QCOMPARE(q(*after), result);
}

void TestPathList::addThenRemoveGivesBackThePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("short") << QStringLiteral("%SystemRoot%\\system32;%SystemRoot%");
    QTest::newRow("1,113 characters") << longPath(1113);
    QTest::newRow("4,000 characters") << longPath(4000);
    QTest::newRow("with empty entries") << QStringLiteral(";A;;%TEMP%;");
}

void TestPathList::addThenRemoveGivesBackThePath()
{
    QFETCH(QString, path);
    const std::wstring before = w(path);
    // Absent at first, so the entry taken off below can only be the one added here.
    QVERIFY(!path_list::contains(before, w(kBin)));
    const std::wstring added = path_list::appended(before, w(kBin));
    // Just one ';' is added, before or after the folder: ";A;;%TEMP%;" becomes the same text, then
    // kBin, then ';'. The old text stays whole at the front, as the next check wants.
    QCOMPARE(added.size(), before.size() + (before.empty() ? 0 : 1) + std::size_t(kBin.size()));
    QCOMPARE(q(added.substr(0, before.size())), path);
    const std::optional<std::wstring> back = path_list::removed(added, w(kBin));
    QVERIFY(back);
    QCOMPARE(q(*back), path);
}

// Makes a main() with a QCoreApplication, as nothing here needs a window.
QTEST_GUILESS_MAIN(TestPathList)
#include "tst_pathlist.moc"
