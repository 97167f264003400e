// The window in Chinese, as the program writes it, or in English from its
// translation: chosen in the 语言 menu it takes effect at once, the texts
// that follow the state included, and is remembered; what the operator typed
// stays; Qt's own texts follow. Back in Chinese every text is what it was.

#include "form1_rig.h"
#include "language.h"
#include "mainwindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {
struct Rig {
    MemorySerialComm *comm = new MemorySerialComm;
    MainWindow window{std::unique_ptr<SerialComm>(comm)};
    Form1 &w = window.form();
    QStringList texts;

    Rig()
    {
        comm->addDevice(QStringLiteral("COM3"));
        w.setMessageBox([this](const QString &t, const QString &) { texts << t; });
        w.Form_Load();
    }
    void connect()
    {
        w.Command1_Click();
        w.Timer2_Timer();
        for (const QByteArray &reply :
             {rig::EncoderConfig{}.reply(), replies::check({0, 0, 0, 0, 0, 1})}) {
            comm->receive(reply);
            w.Timer1_Timer();
        }
    }
    void choose(const char *action)
    {
        QAction *a = window.menuBar()->findChild<QAction *>(QLatin1String(action));
        QVERIFY2(a, action);
        a->trigger();
        // The change reaches the windows as a posted event.
        QCoreApplication::processEvents();
    }
};

// Every text the window shows or names, control by control.
QStringList everyText(MainWindow &window)
{
    QStringList out{window.windowTitle()};
    for (const QAction *a : window.menuBar()->actions()) {
        out << a->text();
        for (const QAction *entry : a->menu()->actions())
            out << entry->text();
    }
    for (QWidget *c : window.form().findChildren<QWidget *>()) {
        QString text;
        if (auto *l = qobject_cast<QLabel *>(c))
            text = l->text();
        else if (auto *b = qobject_cast<QPushButton *>(c))
            text = b->text();
        else if (auto *s = qobject_cast<Selector *>(c)) {
            text = s->currentText() + '#' + QString::number(s->selectedIndex());
            for (int i = 0; i < s->count(); ++i)
                text += '|' + s->itemText(i);
        } else if (auto *e = qobject_cast<QLineEdit *>(c))
            text = e->text();
        out << c->objectName() + '=' + text + '/' + c->accessibleName() + '/' +
                   c->accessibleDescription();
    }
    return out;
}

// Qt's own text of a box's OK button, in the language installed.
QString qtOk()
{
    return QCoreApplication::translate("QPlatformTheme", "OK");
}
} // namespace

class TestLanguage : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void englishAtOnceAndBack();
    void stateChangeInEnglish();
    void typedTextStays();
    void boxesInTheLanguage();
    void remembered();
    void names();

private:
    std::unique_ptr<QTemporaryDir> m_temp;
};

void TestLanguage::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_temp->path());
    setLanguage(*qApp, Language::Chinese);
}

void TestLanguage::cleanup()
{
    setLanguage(*qApp, Language::Chinese);
    QCoreApplication::processEvents();
}

void TestLanguage::englishAtOnceAndBack()
{
    Rig r;
    r.connect();
    QCOMPARE(r.w.Label18->text(), QStringLiteral("配置参数读取成功"));
    QCOMPARE(qtOk(), QStringLiteral("确定"));
    const QStringList chinese = everyText(r.window);

    r.choose("englishAction");
    QCOMPARE(currentLanguage(), Language::English);
    QCOMPARE(r.w.Label7->text(), QStringLiteral("Address"));
    QCOMPARE(r.w.Label1->text(), QStringLiteral("Port"));
    QCOMPARE(r.w.Command1->text(), QStringLiteral("Close port")); // the port is open
    QCOMPARE(r.w.Command3->text(), QStringLiteral("Save"));
    // The status line shows its state's text in English.
    QCOMPARE(r.w.Label18->text(), QStringLiteral("Configuration read"));
    // The list entries too, the encoder's entry still selected.
    QCOMPARE(r.w.Combo8->currentText(), QStringLiteral("None"));
    QCOMPARE(r.w.Combo8->selectedIndex(), 0);
    QCOMPARE(r.w.Combo3->itemText(1), QStringLiteral("Polled"));
    QCOMPARE(r.w.Text1->accessibleName(), QStringLiteral("Address"));
    QCOMPARE(r.w.Text1->accessibleDescription(), QStringLiteral("0 to 65535"));
    QVERIFY(r.window.windowTitle().startsWith(QStringLiteral("Absolute Encoder")));
    QVERIFY(r.window.windowTitle().endsWith(QStringLiteral("Ver2.2")));
    QCOMPARE(r.window.menuBar()->actions().first()->text(), QStringLiteral("&File"));
    QCOMPARE(r.window.toolsMenu()->actions().first()->text(), QStringLiteral("&Find encoder…"));
    QCOMPARE(qtOk(), QStringLiteral("OK"));
    // Nothing Chinese is left.
    for (const QString &t : everyText(r.window)) {
        const bool cjk = std::any_of(t.begin(), t.end(), [](QChar c) {
            return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF;
        });
        // The language entry named in its own language is the one exception.
        QVERIFY2(!cjk || t.contains(QStringLiteral("中文")), qPrintable(t));
    }
    r.choose("chineseAction");
    QCOMPARE(everyText(r.window), chinese);
    QCOMPARE(qtOk(), QStringLiteral("确定"));
}

// A state change after the switch is shown in English as well.
void TestLanguage::stateChangeInEnglish()
{
    Rig r;
    r.connect();
    r.choose("englishAction");
    r.w.Command1_Click();
    QCOMPARE(r.w.Label18->text(), QStringLiteral("Port closed"));
    QCOMPARE(r.w.Command1->text(), QStringLiteral("Open port"));
    r.connect();
    QCOMPARE(r.w.Label18->text(), QStringLiteral("Configuration read"));
    QCOMPARE(r.w.Command1->text(), QStringLiteral("Close port"));
}

void TestLanguage::typedTextStays()
{
    Rig r;
    r.w.Text1->setText(QStringLiteral("777"));
    r.w.Combo2->setEditText(QStringLiteral("12345"));
    r.choose("englishAction");
    QCOMPARE(r.w.Text1->text(), QStringLiteral("777"));
    QCOMPARE(r.w.Combo2->currentText(), QStringLiteral("12345"));
    QCOMPARE(r.w.Combo2->selectedIndex(), -1);
    // A start-up text nobody touched follows, still with no entry selected.
    QCOMPARE(r.w.Combo3->currentText(), QStringLiteral("Active"));
    QCOMPARE(r.w.Combo3->selectedIndex(), -1);
    QCOMPARE(r.w.Combo1->currentText(), QStringLiteral("COM3"));
}

void TestLanguage::boxesInTheLanguage()
{
    Rig r;
    r.connect();
    r.choose("englishAction");
    r.w.Text1->setText(QStringLiteral("65536"));
    r.w.Command3_Click();
    QCOMPARE(r.texts, QStringList{QStringLiteral("Address: type a whole number from 0 to 65535")});
    r.choose("chineseAction");
    r.w.Command3_Click();
    QCOMPARE(r.texts.last(), QStringLiteral("通讯地址输入有误，请输入 0 到 65535 之间的整数"));
}

void TestLanguage::remembered()
{
    QCOMPARE(rememberedLanguage(), Language::Chinese);
    {
        Rig r;
        r.choose("englishAction");
    }
    QCOMPARE(rememberedLanguage(), Language::English);
    setLanguage(*qApp, rememberedLanguage());
    QCoreApplication::processEvents();
    Rig again;
    QCOMPARE(again.w.Label7->text(), QStringLiteral("Address"));
    QAction *english =
        again.window.menuBar()->findChild<QAction *>(QStringLiteral("englishAction"));
    QVERIFY(english->isChecked());
    again.choose("chineseAction");
    QCOMPARE(rememberedLanguage(), Language::Chinese);
}

void TestLanguage::names()
{
    QCOMPARE(languageNamed(QStringLiteral("en")), std::optional<Language>(Language::English));
    QCOMPARE(languageNamed(QStringLiteral("zh")), std::optional<Language>(Language::Chinese));
    QCOMPARE(languageNamed(QStringLiteral("zh_CN")), std::optional<Language>(Language::Chinese));
    QCOMPARE(languageNamed(QStringLiteral("fr")), std::optional<Language>());
    QCOMPARE(languageName(Language::English), QStringLiteral("en"));
}

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
