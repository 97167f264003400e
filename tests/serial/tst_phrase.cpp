// A text said both ways: translated for people, as written for JSON, its
// arguments filled as QString::arg fills them, each once.
#include "phrase.h"

#include <QCoreApplication>
#include <QHash>
#include <QTest>
#include <QTranslator>

namespace {
// A few texts in another language, without a .qm file.
class TableTranslator : public QTranslator {
public:
    QHash<QString, QString> table;
    // A QTranslator without a loaded file counts as empty, and installTranslator() returns false
    // for an empty one, which would fail init().
    bool isEmpty() const override { return false; }
    // A null string means "not found here": Qt then falls back to the source text. Texts of
    // another context and texts missing from the table both end that way.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (QLatin1String(context) != QLatin1String(Phrase::kContext))
            return QString();
        return table.value(QString::fromUtf8(source));
    }
};
} // namespace

class TestPhrase : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void saidBothWays_data();
    void saidBothWays();

private:
    TableTranslator m_translator;
};

// Runs before every row, and cleanup() after it, so the translator is installed only while a row
// is being checked.
void TestPhrase::init()
{
    // The keys must equal the source texts of the rows exactly. A text left out here is shown as
    // written.
    m_translator.table = {
        {"no answer to the %1 %2", "%2 的%1无应答"},
        {"configuration read", "配置参数的读取"},
        {"at address %1", "地址 %1"},
        {"; nothing was written", "；未写入任何内容"},
        {"sudo usermod -aG %1 $USER: %1", "sudo usermod -aG %1 $USER：%1"},
    };
    QVERIFY(QCoreApplication::installTranslator(&m_translator));
}

void TestPhrase::cleanup()
{
    QCoreApplication::removeTranslator(&m_translator);
}

// Qt Test fills this table before init() installs the translator, so the rows pass only if a
// Phrase keeps its source and arguments and looks up the translation when translated() is called.
void TestPhrase::saidBothWays_data()
{
    QTest::addColumn<Phrase>("phrase");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("translated");
    const auto said = [](const char *source) { return Phrase(source); };
    // The arguments are phrases themselves and are translated on their own. The Chinese text puts
    // %2 before %1, so the address comes first there.
    const Phrase noAnswer = said("no answer to the %1 %2")
                                .arg(said("configuration read"))
                                .arg(said("at address %1").arg(5));
    QTest::newRow("nested, in the other order")
        << noAnswer << "no answer to the configuration read at address 5"
        << "地址 5 的配置参数的读取无应答";
    // Each half is looked up by itself; the joined sentence has no entry in the table.
    QTest::newRow("joined")
        << noAnswer + said("; nothing was written")
        << "no answer to the configuration read at address 5; nothing was written"
        << "地址 5 的配置参数的读取无应答；未写入任何内容";
    // What the system said stays as it was, "%1" and all.
    QTest::newRow("an argument's own %1 is not filled")
        << said("at address %1").arg(QStringLiteral("%1 (Permission denied)"))
        << "at address %1 (Permission denied)"
        << "地址 %1 (Permission denied)";
    QTest::newRow("a placeholder twice") << said("sudo usermod -aG %1 $USER: %1").arg("dialout")
                                         << "sudo usermod -aG dialout $USER: dialout"
                                         << "sudo usermod -aG dialout $USER：dialout";
    // Arguments go to the lowest number still open, whatever it is: "a" fills %3 and "b" fills %7.
    QTest::newRow("lowest first, with a gap") << said("%3 then %7").arg("a").arg("b") << "a then b"
                                              << "a then b";
    QTest::newRow("a placeholder left open") << said("%1 and %2").arg("a") << "a and %2"
                                             << "a and %2";
    QTest::newRow("no translation: as written") << said("the port failed") << "the port failed"
                                                << "the port failed";
    QTest::newRow("plain") << Phrase::plain(QStringLiteral("/dev/ttyUSB0")) << "/dev/ttyUSB0"
                           << "/dev/ttyUSB0";
    QTest::newRow("empty") << Phrase() << ""
                           << "";
}

void TestPhrase::saidBothWays()
{
    QFETCH(Phrase, phrase);
    QFETCH(QString, english);
    QFETCH(QString, translated);
    QCOMPARE(phrase.english(), english);
    QCOMPARE(phrase.translated(), translated);
    // A phrase is empty exactly when its English text is, which holds only for the last row.
    QCOMPARE(phrase.isEmpty(), english.isEmpty());
}

// installTranslator() needs a QCoreApplication, which this macro creates without any GUI.
QTEST_GUILESS_MAIN(TestPhrase)
#include "tst_phrase.moc"
