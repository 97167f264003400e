// The window around the form: its menus, each entry reachable from the
// keyboard, and the form below them at its own size, its controls where they
// are without the menus.

#include "form1.h"
#include "mainwindow.h"
#include "memoryserialcomm.h"
#include "selector.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QtTest>

namespace {
// A loaded form inside its window, with one port to choose. The window owns the comm object
// through the unique_ptr; the raw pointer only keeps a way to it, so it must not be deleted here.
// It is declared before the window because members are built in that order.
struct Rig {
    MemorySerialComm *comm = new MemorySerialComm;
    MainWindow window{std::unique_ptr<SerialComm>(comm)};
    Rig()
    {
        // The port is there before Form_Load runs, so the load already meets it. The message box
        // is replaced first as well, so no modal box can stop a test.
        comm->addDevice(QStringLiteral("COM3"));
        window.form().setMessageBox([](const QString &, const QString &) {});
        window.form().Form_Load();
    }
};

// Separators are left out, so the expected lists name entries only and a menu may be divided
// without changing them.
QStringList texts(const QList<QAction *> &actions)
{
    QStringList out;
    for (const QAction *a : actions)
        if (!a->isSeparator())
            out << a->text();
    return out;
}

// The letter after "&": what Alt and a key choose.
QChar mnemonic(const QString &text)
{
    // Takes the first ampersand followed by another character: "文件(&F)" gives F, "&English" gives
    // E. A text without one gives a null QChar, which the caller treats as a missing letter.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("&([^&])")).match(text);
    return m.hasMatch() ? m.captured(1).at(0).toUpper() : QChar();
}
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void menus_data();
    void menus();
    void everyEntryHasItsOwnLetter();
    void formKeepsItsSize();
    void formKeepsItsControls();
    void altLetterOpensMenu_data();
    void altLetterOpensMenu();
    void toolsMenuTakesMoreTools();
    void quitCloses();
    void titleIsTheForms();
};

void TestMainWindow::init()
{
    // Runs before each test function, so user settings in INI format are looked for in the
    // temporary folder before a window is built.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QDir::tempPath());
}

// Each row gives a menu's object name, its title and its entries in menu order. The texts are the
// Chinese ones, so the rows hold only while no translation is installed.
void TestMainWindow::menus_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("file") << "fileMenu" << QStringLiteral("文件(&F)")
                          << QStringList{QStringLiteral("导入配置(&I)…"),
                                         QStringLiteral("导出配置(&E)…"),
                                         QStringLiteral("退出(&X)")};
    QTest::newRow("tools") << "toolsMenu" << QStringLiteral("工具(&T)")
                           << QStringList{QStringLiteral("搜索编码器(&S)…")};
    QTest::newRow("language") << "languageMenu" << QStringLiteral("语言(&L)")
                              << QStringList{QStringLiteral("中文(&C)"),
                                             QStringLiteral("&English")};
    QTest::newRow("help") << "helpMenu" << QStringLiteral("帮助(&H)")
                          << QStringList{QStringLiteral("使用手册(&M)"),
                                         QStringLiteral("关于(&A)")};
}

void TestMainWindow::menus()
{
    QFETCH(QString, menu);
    QFETCH(QString, title);
    QFETCH(QStringList, entries);
    Rig r;
    QMenu *m = r.window.menuBar()->findChild<QMenu *>(menu);
    QVERIFY2(m, qPrintable(menu));
    QCOMPARE(m->title(), title);
    QCOMPARE(texts(m->actions()), entries);
}

void TestMainWindow::everyEntryHasItsOwnLetter()
{
    Rig r;
    QList<QAction *> titles = r.window.menuBar()->actions();
    QCOMPARE(titles.size(), 4);
    // Returns the text of the first entry whose letter is missing, is not a letter or was already
    // seen, and an empty string when all pass. A failed comparison therefore prints the entry at
    // fault.
    const auto distinctLetters = [](const QList<QAction *> &actions) {
        QSet<QChar> seen;
        for (const QAction *a : actions) {
            if (a->isSeparator())
                continue;
            const QChar letter = mnemonic(a->text());
            if (letter.isNull() || !letter.isLetter() || seen.contains(letter))
                return a->text();
            seen.insert(letter);
        }
        return QString();
    };
    QCOMPARE(distinctLetters(titles), QString());
    // Letters have to differ within one menu only: E serves both the export entry under 文件 and
    // English under 语言.
    for (const QAction *t : titles) {
        QVERIFY(t->menu());
        QCOMPARE(distinctLetters(t->menu()->actions()), QString());
    }
}

void TestMainWindow::formKeepsItsSize()
{
    Rig r;
    r.window.showFitted();
    QVERIFY(QTest::qWaitForWindowExposed(&r.window));
    Form1 &form = r.window.form();
    QCOMPARE(form.size(), QSize(977, 623));
    const QWidget *bar = r.window.menuBar();
    QVERIFY(bar->isVisible());
    // A bar of height 0 would satisfy both comparisons below without proving anything.
    QVERIFY(bar->height() > 10);
    // Below the menu bar, and the window grows by it alone.
    QCOMPARE(form.mapTo(&r.window, QPoint(0, 0)), QPoint(0, bar->height()));
    QCOMPARE(r.window.size(), QSize(977, 623 + bar->height()));
}

// Builds a second form with no window around it, loaded with the same port, and compares the two
// control by control, matched by object name.
void TestMainWindow::formKeepsItsControls()
{
    MemorySerialComm *alone = new MemorySerialComm;
    alone->addDevice(QStringLiteral("COM3"));
    Form1 standalone{std::unique_ptr<SerialComm>(alone)};
    standalone.Form_Load();
    Rig r;
    r.window.showFitted();
    const QList<QWidget *> mine =
        r.window.form().findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // The loop below walks the window's form only, so a control missing from it would go unseen
    // without this count.
    QCOMPARE(mine.size(),
             standalone.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size());
    for (const QWidget *c : mine) {
        const QWidget *same = standalone.findChild<QWidget *>(c->objectName());
        QVERIFY2(same, qPrintable(c->objectName()));
        QCOMPARE(c->geometry(), same->geometry());
        // isHidden tells whether a control was hidden itself. isVisible would be false throughout
        // the standalone form, which is never shown.
        QCOMPARE(c->isHidden(), same->isHidden());
    }
}

void TestMainWindow::altLetterOpensMenu_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("menu");
    QTest::newRow("Alt+F") << int(Qt::Key_F) << "fileMenu";
    QTest::newRow("Alt+T") << int(Qt::Key_T) << "toolsMenu";
    QTest::newRow("Alt+L") << int(Qt::Key_L) << "languageMenu";
    QTest::newRow("Alt+H") << int(Qt::Key_H) << "helpMenu";
}

void TestMainWindow::altLetterOpensMenu()
{
    QFETCH(int, key);
    QFETCH(QString, menu);
    Rig r;
    r.window.showFitted();
    r.window.activateWindow();
    // Menu letters are shortcuts of the active window, so the key must wait until the window is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(&r.window));
    QMenu *m = r.window.menuBar()->findChild<QMenu *>(menu);
    QVERIFY(m);
    QVERIFY(!m->isVisible());
    // The key goes to a control in the form, not to the menu bar: the letter has to work from
    // where the operator types.
    QTest::keyClick(r.window.form().Combo1, Qt::Key(key), Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(m->isVisible(), 5000);
    // An open popup takes the keyboard and mouse, so it is closed before the window goes.
    m->close();
}

void TestMainWindow::toolsMenuTakesMoreTools()
{
    Rig r;
    QMenu *tools = r.window.toolsMenu();
    QVERIFY(tools);
    QCOMPARE(tools, r.window.menuBar()->findChild<QMenu *>(QStringLiteral("toolsMenu")));
    bool triggered = false;
    QAction *a = tools->addAction(QStringLiteral("位置曲线"));
    connect(a, &QAction::triggered, this, [&triggered] { triggered = true; });
    // trigger emits the signal at once and the slot runs directly, so the flag can be read on the
    // next line.
    a->trigger();
    QVERIFY(triggered);
}

void TestMainWindow::quitCloses()
{
    Rig r;
    r.window.showFitted();
    // The window must really be on screen first; one never shown would pass the last check without
    // any quitting.
    QVERIFY(QTest::qWaitForWindowExposed(&r.window));
    QAction *quit = r.window.menuBar()->findChild<QAction *>(QStringLiteral("quitAction"));
    QVERIFY(quit);
    quit->trigger();
    QVERIFY(!r.window.isVisible());
}

void TestMainWindow::titleIsTheForms()
{
    Rig r;
    QCOMPARE(r.window.windowTitle(), r.window.form().windowTitle());
    QVERIFY(r.window.windowTitle().endsWith(QStringLiteral("Ver2.2")));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
