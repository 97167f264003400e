// End to end: configuration files between the window and encoder-cli, over a
// pseudo-terminal to the virtual encoder. The window's export is what
// encoder-cli writes to the encoder and prints back; the CLI's read is what
// the window imports and saves.

#include "cli_process.h"
#include "window_on_pty.h"

#include <QAction>
#include <QMenuBar>
#include <QTemporaryDir>

namespace {
constexpr int kWait = 20000;

// Fields the operator sets, unlike the encoder's start-up values; the line
// stays at 115200 and no parity.
struct Typed {
    const char *control;
    const char *text; // a number field's text
    int entry;        // a list field's entry
};
const Typed kTyped[] = {
    {"Text1", "9", -1},       {"Text2", "123456", -1}, {"Text3", "654321", -1},
    {"Text4", "1024", -1},    {"Text5", "500", -1},    {"Text6", "20", -1},
    {"Text7", "2000000", -1}, {"Text8", "10", -1},     {"Combo3", nullptr, 1},
    {"Combo4", nullptr, 0},   {"Combo5", nullptr, 2},  {"Combo6", nullptr, 1},
};

// The registers those fields are saved to.
void checkRegisters(const EncoderSim &sim)
{
    QCOMPARE(sim.reg(0x00), uint16_t(9));
    QCOMPARE(sim.reg(0x01), uint16_t(5));
    QCOMPARE(sim.reg(0x02), uint16_t(0));
    QCOMPARE(sim.reg(0x03), uint16_t(4)); // 被动
    QCOMPARE(sim.reg(0x04), uint16_t(0));
    QCOMPARE(sim.reg(0x05), uint16_t(2));
    QCOMPARE(sim.reg(0x06), uint16_t(1));
    QCOMPARE(sim.reg(0x07), uint16_t(1024));
    QCOMPARE(sim.reg(0x09), uint16_t(500));
    QCOMPARE(sim.reg(0x0A), uint16_t(20));
    QCOMPARE((uint32_t(sim.reg(0x0B)) << 16) | sim.reg(0x0C), uint32_t(123456));
    QCOMPARE((uint32_t(sim.reg(0x0D)) << 16) | sim.reg(0x0E), uint32_t(654321));
    QCOMPARE((uint32_t(sim.reg(0x0F)) << 16) | sim.reg(0x10), uint32_t(2000000));
    QCOMPARE((uint32_t(sim.reg(0x11)) << 16) | sim.reg(0x12), uint32_t(10));
}

bool showsTyped(Form1 &w)
{
    for (const Typed &t : kTyped) {
        QWidget *c = w.findChild<QWidget *>(QLatin1String(t.control));
        if (auto *text = qobject_cast<QLineEdit *>(c)) {
            if (text->text() != QLatin1String(t.text))
                return false;
        } else if (qobject_cast<Selector *>(c)->selectedIndex() != t.entry) {
            return false;
        }
    }
    return true;
}

QStringList fieldTexts(Form1 &w)
{
    QStringList out;
    for (QLineEdit *t : w.findChildren<QLineEdit *>())
        if (t->objectName() != QLatin1String("Text10")) // the position moves
            out << t->objectName() + '=' + t->text();
    for (Selector *s : w.findChildren<Selector *>())
        out << s->objectName() + '=' + s->currentText();
    return out;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void trigger(MainWindow &window, const char *action)
{
    QAction *a = window.menuBar()->findChild<QAction *>(QLatin1String(action));
    QVERIFY2(a, action);
    a->trigger();
}
} // namespace

class TestWindowFiles : public QObject {
    Q_OBJECT
private slots:
    void init();
    void windowFileToEncoderAndBack();
    void cliFileToWindowToEncoder();

private:
    std::unique_ptr<QTemporaryDir> m_temp;
};

void TestWindowFiles::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    const QString settings = m_temp->filePath(QStringLiteral("settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
}

void TestWindowFiles::windowFileToEncoderAndBack()
{
    WindowOnPty t;
    QString chosen = m_temp->filePath(QStringLiteral("unit.json"));
    t.window.setFileChooser([&chosen](bool, const QString &, const QString &) { return chosen; });
    QVERIFY(t.openConnected());
    for (const Typed &typed : kTyped) {
        QWidget *c = t.w.findChild<QWidget *>(QLatin1String(typed.control));
        if (auto *text = qobject_cast<QLineEdit *>(c))
            text->setText(QLatin1String(typed.text));
        else
            qobject_cast<Selector *>(c)->setSelectedIndex(typed.entry);
    }
    trigger(t.window, "exportAction");
    QVERIFY2(t.messages.isEmpty(), qPrintable(t.details.join('|')));
    const QByteArray exported = readAll(chosen);
    QVERIFY(!exported.isEmpty());
    // Exported, not saved.
    QCOMPARE(t.count(QStringLiteral("save")), 0);

    // encoder-cli writes the file as it is and prints what the encoder holds
    // then, in the same form, byte for byte.
    t.w.Command1->click();
    QVERIFY(!t.w.MSComm1->portOpen());
    const CliOutcome written =
        runCliProgram({"--port", t.sim.slavePath(), "--json", "write", chosen});
    QVERIFY2(written.finished && written.exitCode == 0, qPrintable(written.err));
    QCOMPARE(written.out.toUtf8(), exported);
    checkRegisters(t.sim);

    // The window, its fields changed meanwhile, reads it all back.
    t.w.Text1->setText(QStringLiteral("1"));
    t.w.Combo5->setSelectedIndex(0);
    QVERIFY(!showsTyped(t.w));
    QVERIFY(t.openPort(t.sim.slavePath()));
    QVERIFY(t.waitConnected());
    QVERIFY(showsTyped(t.w));
}

void TestWindowFiles::cliFileToWindowToEncoder()
{
    WindowOnPty t;
    QVERIFY(t.start());
    const QString file = m_temp->filePath(QStringLiteral("read.json"));
    // What the encoder holds, as the CLI reads it.
    const CliOutcome set =
        runCliProgram({"--port", t.sim.slavePath(), "set", "address=9", "cycle=123456",
                       "reciprocating=654321", "resolution=1024", "current_max=500",
                       "current_min=20", "upper_limit=2000000", "lower_limit=10", "protocol=被动",
                       "turn_mode=单圈", "work_mode=测速", "direction=逆时针"});
    QVERIFY2(set.finished && set.exitCode == 0, qPrintable(set.err));
    const CliOutcome read =
        runCliProgram({"--port", t.sim.slavePath(), "read", "--json"}, {}, 60000, file);
    QVERIFY2(read.finished && read.exitCode == 0, qPrintable(read.err));
    t.sim.setRegisters(EncoderSim::defaultRegisters());

    QString chosen;
    t.window.setFileChooser([&chosen](bool, const QString &, const QString &) { return chosen; });
    QVERIFY(t.openPort(t.sim.slavePath()));
    QVERIFY(t.waitConnected());
    QVERIFY(!showsTyped(t.w));
    const int saves = t.count(QStringLiteral("save")); // the CLI's set

    // A broken file, an unknown key, a value out of range: one box each,
    // every field as it was.
    const QByteArray good = readAll(file);
    const QList<QByteArray> bad = {
        good.left(good.size() - 5), QByteArray(good).replace("\"gear\"", "\"gearbox\""),
        QByteArray(good).replace("\"current_max\": 500", "\"current_max\": 70000")};
    const QStringList before = fieldTexts(t.w);
    for (qsizetype i = 0; i < bad.size(); ++i) {
        chosen = m_temp->filePath(QStringLiteral("bad%1.json").arg(i));
        QFile f(chosen);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bad[i]) == bad[i].size());
        f.close();
        trigger(t.window, "importAction");
        QCOMPARE(t.messages.size(), int(i + 1));
        QVERIFY2(t.messages.last().contains(QDir::toNativeSeparators(chosen)),
                 qPrintable(t.messages.last()));
        QCOMPARE(fieldTexts(t.w), before);
    }
    t.messages.clear();
    t.details.clear();

    chosen = file;
    trigger(t.window, "importAction");
    QVERIFY2(t.messages.isEmpty(), qPrintable(t.details.join('|')));
    QVERIFY(showsTyped(t.w));
    // The import wrote nothing; 保存配置 does.
    QCOMPARE(t.count(QStringLiteral("save")), saves);
    QCOMPARE(t.sim.reg(0x07), uint16_t(3600));
    t.w.Command3->click();
    QTRY_COMPARE_WITH_TIMEOUT(t.w.Label18->text(), QStringLiteral("保存配置参数成功"), kWait);
    QVERIFY(t.messages.isEmpty());
    checkRegisters(t.sim);
}

QTEST_MAIN(TestWindowFiles)
#include "tst_window_files.moc"
