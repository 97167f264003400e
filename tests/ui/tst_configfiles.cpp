// 导入配置 and 导出配置 on the window: the file is read --json's form, the
// export checks the fields as the save does, a bad file changes no field,
// and the folder of the last file is kept.

#include "config_io.h"
#include "form1_rig.h"
#include "mainwindow.h"

#include <QAction>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The program's window on the in-memory serial control, boxes recorded and
// files chosen by the test.
struct Rig {
    // The order of these members matters, as they are initialised from top to bottom: the window
    // takes ownership of comm, and w refers to the form inside the window. The raw pointer stays
    // usable for as long as the window lives.
    MemorySerialComm *comm = new MemorySerialComm;
    MainWindow window{std::unique_ptr<SerialComm>(comm)};
    Form1 &w = window.form();
    QStringList texts, informative;
    QString chosen;    // what the next file dialog returns
    QStringList asked; // the folders the dialogs started in
    QList<bool> askedToSave;

    Rig()
    {
        comm->addDevice(QStringLiteral("COM3"));
        w.setMessageBox([this](const QString &t, const QString &i) {
            texts << t;
            informative << i;
        });
        window.setFileChooser([this](bool save, const QString &, const QString &folder) {
            askedToSave << save;
            asked << folder;
            return chosen;
        });
        w.Form_Load();
    }

    // Connected to an encoder holding `config`, as rig::Window::connectWith.
    void connectWith(const rig::EncoderConfig &config = {})
    {
        // Opens the port and lets the scheduler tick once before the replies arrive. Unlike
        // rig::Window::connectWith(), this stops after the configuration and the check: no
        // position or version reply is fed.
        w.Command1_Click();
        w.Timer2_Timer();
        // Timer1_Timer() stands for the silence that ends a reply, so it has to run after each
        // one; otherwise the two would run together.
        for (const QByteArray &reply : {config.reply(), replies::check({0, 0, 0, 0, 0, 1})}) {
            comm->receive(reply);
            w.Timer1_Timer();
        }
        // Forgets the frames of connecting, so that a test finding sent() empty knows its own
        // steps sent nothing.
        comm->clearSent();
    }

    // Triggers a menu entry by its object name. If the name is not found the test is marked
    // failed, but only this helper returns and the caller goes on.
    void trigger(const char *action)
    {
        QAction *a = window.menuBar()->findChild<QAction *>(QLatin1String(action));
        QVERIFY2(a, action);
        a->trigger();
    }
};

// Every field's text and selected entry, to see that none changed.
QStringList snapshot(Form1 &w)
{
    // Only direct children count as fields, so a line edit nested inside another control is not
    // listed by itself.
    QStringList out;
    for (QLineEdit *t : w.findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly))
        out << t->objectName() + '=' + t->text();
    // Text and index are both kept, since text typed into a list can differ from the entry
    // selected in it.
    for (Selector *s : w.findChildren<Selector *>(QString(), Qt::FindDirectChildrenOnly))
        out << s->objectName() + '=' + s->currentText() + '#' + QString::number(s->selectedIndex());
    return out;
}

// A file that cannot be opened gives the same empty array as an empty file. Callers compare with a
// text that is not empty, so a missing file still fails.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened and took every byte. The file is closed on return, so the window
// can read it at once.
bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A configuration unlike the start-up fields in every member.
rig::EncoderConfig sample()
{
    // The register values behind kSampleJson, where lists appear by their text: baud 2 is "19200",
    // parity 1 is "ODD", gear 1 is "7组". Change the two together. preset keeps its default, as the
    // JSON has no member for it.
    rig::EncoderConfig c;
    c.address = 9;
    c.baud = 2;
    c.parity = 1;
    c.protocol = 4;
    c.turns = 0;
    c.mode = 2;
    c.direction = 1;
    c.resolution = 1024;
    c.gear = 1;
    c.currentHigh = 500;
    c.currentLow = 20;
    c.cycle = 123456;
    c.reciprocation = 654321;
    c.upper = 2000000;
    c.lower = 10;
    return c;
}

// The export is compared with this exactly, including key order, indentation and the final line
// end. The rows of badFileChangesNothing_data() replace pieces of it, so a change in spacing here
// can turn a bad file into a good one.
const char *const kSampleJson = R"({
  "address": 9,
  "baud": "19200",
  "parity": "ODD",
  "protocol": "被动",
  "turn_mode": "单圈",
  "work_mode": "测速",
  "direction": "逆时针",
  "resolution": 1024,
  "gear": "7组",
  "current_max": 500,
  "current_min": 20,
  "cycle": 123456,
  "reciprocating": 654321,
  "upper_limit": 2000000,
  "lower_limit": 10
}
)";
} // namespace

class TestConfigFiles : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls a slot of this name before every test function, and before every row of a test
    // with data.
    void init();
    void exportWritesReadJsonForm();
    void exportRefusesWhatSaveRefuses_data();
    void exportRefusesWhatSaveRefuses();
    void exportAddsTheSuffix();
    void importShowsTheFile();
    void importTakesReadOutput();
    void badFileChangesNothing_data();
    void badFileChangesNothing();
    void noFileChosen();
    void lastFolderRemembered();

private:
    std::unique_ptr<QTemporaryDir> m_temp; // afresh for each test
    QString path(const char *name) const { return m_temp->filePath(QLatin1String(name)); }
};

void TestConfigFiles::init()
{
    // The new folder is made first, then the previous one is deleted with its files and settings.
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    // Each test with settings of its own, in a file on every platform: the
    // registry takes no path, and without an organisation none at all.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    const QString settings = m_temp->filePath(QStringLiteral("settings"));
    // Both formats are redirected, so that where the native format is a file too, it also lands in
    // the temporary folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
}

void TestConfigFiles::exportWritesReadJsonForm()
{
    Rig r;
    r.connectWith(sample());
    r.chosen = path("out.json");
    r.trigger("exportAction");
    QVERIFY2(r.texts.isEmpty(), qPrintable(r.texts.join('|')));
    QCOMPARE(QString::fromUtf8(readAll(r.chosen)), QString::fromUtf8(kSampleJson));
    // One dialog, and that one asked for a file to save.
    QCOMPARE(r.askedToSave, QList<bool>{true});
    QCOMPARE(r.w.Label18->text(), QStringLiteral("配置已导出"));
    // Nothing goes to the encoder.
    QVERIFY(r.comm->sent().isEmpty());
}

void TestConfigFiles::exportRefusesWhatSaveRefuses_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    // One more than a 16-bit register can hold.
    QTest::newRow("address above 65535") << "Text1"
                                         << "65536";
    QTest::newRow("cycle below 0") << "Text2"
                                   << "-1";
    QTest::newRow("not a number") << "Text6"
                                  << "12ab";
    QTest::newRow("empty") << "Text4"
                           << "";
    // The text is typed into the list instead of being picked from it, so it is no selected entry.
    QTest::newRow("typed list text") << "Combo2"
                                     << "9600";
}

void TestConfigFiles::exportRefusesWhatSaveRefuses()
{
    QFETCH(QString, control);
    QFETCH(QString, text);
    // The box the save raises for it.
    Rig save;
    // This first window only finds out which box the save raises. The export in the second window
    // has to raise the same one, so no wording is repeated here.
    save.connectWith();
    QWidget *c = save.w.findChild<QWidget *>(control);
    QVERIFY(c);
    // A row names either a line edit or a Selector. The other branch uses its cast unchecked, so a
    // row naming another kind of control would crash.
    if (auto *t = qobject_cast<QLineEdit *>(c))
        t->setText(text);
    else
        qobject_cast<Selector *>(c)->setEditText(text);
    save.w.Command3_Click();
    // Without this, two windows that raised no box at all would compare equal below.
    QCOMPARE(save.texts.size(), 1);

    Rig r;
    r.connectWith();
    QWidget *same = r.w.findChild<QWidget *>(control);
    if (auto *t = qobject_cast<QLineEdit *>(same))
        t->setText(text);
    else
        qobject_cast<Selector *>(same)->setEditText(text);
    // A usable path, so that an export wrongly let through would leave a file for the check below
    // to find.
    r.chosen = path("refused.json");
    r.trigger("exportAction");
    QCOMPARE(r.texts, save.texts);
    QCOMPARE(r.informative, save.informative);
    QVERIFY(!QFile::exists(r.chosen));
    // The fields are checked before the dialog opens, so nobody picks a file for an export that is
    // then refused.
    QVERIFY2(r.asked.isEmpty(), "a file was asked for");
}

void TestConfigFiles::exportAddsTheSuffix()
{
    Rig r;
    r.connectWith(sample());
    r.chosen = path("plain");
    r.trigger("exportAction");
    // The suffix belongs to the name actually written: "plain" becomes "plain.json", and no file
    // is left under the bare name.
    QVERIFY(!QFile::exists(r.chosen));
    QCOMPARE(QString::fromUtf8(readAll(r.chosen + ".json")), QString::fromUtf8(kSampleJson));
}

void TestConfigFiles::importShowsTheFile()
{
    Rig r;
    r.connectWith();
    r.chosen = path("in.json");
    QVERIFY(write(r.chosen, kSampleJson));
    r.trigger("importAction");
    QVERIFY2(r.texts.isEmpty(), qPrintable(r.informative.join('|')));
    QCOMPARE(r.askedToSave, QList<bool>{false});
    // As a configuration reply of the same values would show them.
    Rig read;
    // A second window gets the same values over the line, which holds import and reading to one
    // result in every field.
    read.connectWith(sample());
    QCOMPARE(snapshot(r.w), snapshot(read.w));
    // Shown, not written: 保存配置 does that.
    QVERIFY(r.comm->sent().isEmpty());
    // The next tick sends the ordinary position read and nothing else, so the import has not
    // queued a write either.
    r.w.Timer2_Timer();
    QCOMPARE(r.comm->sent(), QList<QByteArray>{rig::readPosition()});
    QCOMPARE(r.w.Label18->text(), QStringLiteral("配置已导入，尚未保存"));
}

void TestConfigFiles::importTakesReadOutput()
{
    // read --json's whole output: the state members are passed over.
    QStringList errors;
    const auto sampleConfig = configurationFromJson(kSampleJson, &errors);
    QVERIFY(sampleConfig);
    EncoderState state;
    state.position = 12345;
    state.check = QStringLiteral("Pass");
    state.version = 22;
    Rig r;
    // This window is never connected: an import needs no open port.
    r.chosen = path("read.json");
    QVERIFY(write(r.chosen, (configurationJson(*sampleConfig, state) + '\n').toUtf8()));
    r.trigger("importAction");
    QVERIFY2(r.texts.isEmpty(), qPrintable(r.informative.join('|')));
    QCOMPARE(r.w.Text2->text(), QStringLiteral("123456"));
    QCOMPARE(r.w.Combo8->selectedIndex(), 1);
    // The position field is the encoder's, not the file's.
    QCOMPARE(r.w.Text10->text(), QStringLiteral("0"));
}

void TestConfigFiles::badFileChangesNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("problem");
    QByteArray text(kSampleJson);
    QTest::newRow("not JSON") << QByteArray("baud=9600\n") << "not a JSON object";
    // Half the text has the opening brace but not the closing one.
    QTest::newRow("cut short") << text.left(text.size() / 2) << "not a JSON object";
    // Renaming the key also leaves "gear" missing, but the unknown key is what must be reported.
    QTest::newRow("unknown key") << QByteArray(text).replace("\"gear\"", "\"gears\"")
                                 << "unknown key \"gears\"";
    QTest::newRow("out of range") << QByteArray(text).replace("\"address\": 9",
                                                              "\"address\": 65536")
                                  << "65536";
    QTest::newRow("negative") << QByteArray(text).replace("\"lower_limit\": 10",
                                                          "\"lower_limit\": -1")
                              << "-1";
    QTest::newRow("fraction") << QByteArray(text).replace("\"resolution\": 1024",
                                                          "\"resolution\": 1024.5")
                              << "fraction";
    QTest::newRow("no such entry") << QByteArray(text).replace("\"19200\"", "\"19201\"") << "19201";
    // Takes out the whole line, indentation and line end included, so the rest is still valid JSON
    // and only the key is missing.
    QTest::newRow("missing key") << QByteArray(text).replace("  \"cycle\": 123456,\n", "")
                                 << "missing key \"cycle\"";
    // Spaces after the closing brace are valid JSON, so the size alone can be the reason for
    // refusing. The sample plus the limit is always above the limit.
    QTest::newRow("too large") << QByteArray(text).append(QByteArray(kMaxConfigurationBytes, ' '))
                               << "larger than 1 MiB";
    QTest::newRow("empty") << QByteArray() << "not a JSON object";
}

void TestConfigFiles::badFileChangesNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, problem);
    Rig r;
    r.connectWith();
    // An edit not yet saved. It shows up an import that puts the fields back to the encoder's
    // values on failure, which a window fresh from connecting would hide.
    r.w.Text9->setText(QStringLiteral("42"));
    const QStringList before = snapshot(r.w);
    const QString status = r.w.Label18->text();
    r.chosen = path("bad.json");
    QVERIFY(write(r.chosen, content));
    r.trigger("importAction");
    QCOMPARE(r.texts.size(), 1);
    // The box shows the path with the platform's separators, backslashes on Windows.
    QVERIFY2(r.texts.first().contains(QDir::toNativeSeparators(r.chosen)),
             qPrintable(r.texts.first()));
    QVERIFY2(r.informative.first().contains(problem), qPrintable(r.informative.first()));
    QCOMPARE(snapshot(r.w), before);
    QCOMPARE(r.w.Label18->text(), status);
    QVERIFY(r.comm->sent().isEmpty());
}

void TestConfigFiles::noFileChosen()
{
    Rig r;
    r.connectWith();
    const QStringList before = snapshot(r.w);
    // An empty name is what a cancelled dialog returns.
    r.chosen.clear();
    r.trigger("importAction");
    r.trigger("exportAction");
    // Both dialogs did open, first to import and then to save; the empty name came after that.
    QCOMPARE(r.askedToSave, (QList<bool>{false, true}));
    QVERIFY(r.texts.isEmpty());
    QCOMPARE(snapshot(r.w), before);
    QVERIFY(QDir(m_temp->path()).entryList(QStringList{"*.json"}, QDir::Files).isEmpty());

    // A file that is not there: one box, nothing changed.
    r.chosen = path("missing.json");
    r.trigger("importAction");
    QCOMPARE(r.texts.size(), 1);
    QVERIFY(r.texts.first().contains(QDir::toNativeSeparators(r.chosen)));
    QCOMPARE(snapshot(r.w), before);
}

void TestConfigFiles::lastFolderRemembered()
{
    QVERIFY(QDir(m_temp->path()).mkpath(QStringLiteral("a/b")));
    const QString folder = m_temp->filePath(QStringLiteral("a/b"));
    {
        // The scope ends the first window before the second is made, like one run of the program
        // after another. The settings folder from init() serves both.
        Rig r;
        r.connectWith(sample());
        r.chosen = folder + QStringLiteral("/x.json");
        r.trigger("exportAction");
        QVERIFY(QFile::exists(r.chosen));
        r.trigger("importAction");
        // The import starts where the export left off: the two share one remembered folder.
        QCOMPARE(r.asked.last(), QFileInfo(folder).absoluteFilePath());
    }
    // And in the next run of the program.
    Rig again;
    // Cancelling keeps the remembered folder as it is, so the same window can be asked again
    // below.
    again.chosen.clear();
    again.trigger("importAction");
    QCOMPARE(again.asked, QStringList{QFileInfo(folder).absoluteFilePath()});
    // A folder gone since: the documents folder instead.
    QVERIFY(QDir(folder).removeRecursively());
    again.trigger("importAction");
    // Checks only that the lost folder is no longer offered, not which one takes its place, as
    // that differs between machines.
    QVERIFY(again.asked.last() != QFileInfo(folder).absoluteFilePath());
}

QTEST_MAIN(TestConfigFiles)
#include "tst_configfiles.moc"
