// End to end: the window cuts itself off the virtual encoder with a save at
// another line (after the warning), and 工具 > 搜索编码器 finds it there, sets
// it back to 115200 and no parity, and opens the port again. On the encoder's
// own device and behind ser2net over RFC 2217; over raw TCP the search says
// why it cannot change the line. A cancelled search ends within a second.

#include "encoder_search.h"
#include "language.h"
#include "window_on_line.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>

namespace {
constexpr int kSearchWait = 60000; // 18 settings on a loaded machine

void trigger(MainWindow &window, const char *action)
{
    QAction *a = window.menuBar()->findChild<QAction *>(QLatin1String(action));
    QVERIFY2(a, action);
    a->trigger();
}
} // namespace

class TestSearch : public QObject {
    Q_OBJECT
private slots:
    void cutOffThenFoundAndRestored_data();
    void cutOffThenFoundAndRestored();
    void cancelEndsWithinASecond();
    void rawTcpSaysWhy();
    void declinedRestoreChangesNothing();
    void unreadableFindingFollowsTheWindowsLanguage_data();
    void unreadableFindingFollowsTheWindowsLanguage();
};

void TestSearch::cutOffThenFoundAndRestored_data()
{
    lineRows();
}

void TestSearch::cutOffThenFoundAndRestored()
{
    FETCH_LINE_ROW(remote);
    WindowOnLine t;
    QString why;
    QVERIFY2(t.startOn(remote, &why), qPrintable(why));
    const QString port = t.port;
    QVERIFY(t.openPort(port));
    QVERIFY(t.waitConnected());

    // 9600 and EVEN: the warning first, then the save.
    t.w.Combo2->setSelectedIndex(1);
    t.w.Combo8->setSelectedIndex(2);
    t.w.Command3->click();
    QCOMPARE(t.questions, QStringList{QStringLiteral("保存配置将改变编码器的通讯参数")});
    QVERIFY2(t.questionDetails.first().contains(QStringLiteral("工具 > 搜索编码器")),
             qPrintable(t.questionDetails.first()));
    QTRY_COMPARE_WITH_TIMEOUT(t.w.Label18->text(), QStringLiteral("保存配置参数成功"), 20000);
    QCOMPARE(t.sim.reg(0x01), uint16_t(1));
    QCOMPARE(t.sim.reg(0x02), uint16_t(2));
    // Out of reach now: the position greys.
    QTRY_VERIFY_WITH_TIMEOUT(t.w.session().positionStale(), 20000);

    trigger(t.window, "searchAction");
    // The port is the search's while it runs.
    QVERIFY(!t.w.MSComm1->portOpen());
    QVERIFY(t.window.search().running());
    QVERIFY(t.window.search().dialog());
    QTRY_VERIFY_WITH_TIMEOUT(!t.window.search().running() && t.connected(), kSearchWait);
    QCOMPARE(t.questions.size(), 2);
    QVERIFY2(t.questions.last().startsWith(
                 QStringLiteral("在 %1 上找到了编码器：9600 波特、").arg(port)),
             qPrintable(t.questions.last()));
    QVERIFY2(t.messages.isEmpty(), qPrintable(t.messages.join('|') + t.details.join('|')));
    QCOMPARE(t.sim.reg(0x01), uint16_t(5));
    QCOMPARE(t.sim.reg(0x02), uint16_t(0));
    QCOMPARE(t.w.Combo2->currentText(), QStringLiteral("115200"));
    QCOMPARE(t.w.Combo8->currentText(), QStringLiteral("无校验"));
    QCOMPARE(t.w.Combo1->currentText(), port);
}

void TestSearch::cancelEndsWithinASecond()
{
    WindowOnPty t;
    // The slowest speed is tried last: the search runs long enough to cancel.
    QVERIFY(t.sim.setBaudRate(4800));
    t.sim.setReg(0x01, 0);
    QVERIFY(t.start());
    t.w.Combo1->setEditText(t.sim.slavePath());
    trigger(t.window, "searchAction");
    QProgressDialog *dialog = t.window.search().dialog();
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->value() >= 2, kSearchWait);
    QVERIFY(dialog->labelText().contains(t.sim.slavePath()));
    QPushButton *cancel = dialog->findChild<QPushButton *>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("取消"));
    QElapsedTimer clock;
    clock.start();
    cancel->click();
    QTRY_VERIFY_WITH_TIMEOUT(!t.window.search().running(), 1000);
    qInfo("ended %lld ms after the cancel", qint64(clock.elapsed()));
    QVERIFY(t.messages.isEmpty());
    QVERIFY(t.questions.isEmpty());
    QVERIFY(!t.w.MSComm1->portOpen());
    QCOMPARE(t.sim.reg(0x01), uint16_t(0));
    QCOMPARE(t.count(QStringLiteral("save")), 0);
}

void TestSearch::rawTcpSaysWhy()
{
    REQUIRE_SER2NET();
    WindowOnPty t;
    QVERIFY(t.sim.setBaudRate(9600));
    t.sim.setReg(0x01, 1);
    QVERIFY(t.start());
    Ser2NetServer server;
    QString why;
    QVERIFY2(server.start(t.sim.slavePath(), Ser2NetServer::Kind::Raw, &why), qPrintable(why));
    t.w.Combo1->setEditText(server.url());
    trigger(t.window, "searchAction");
    QTRY_VERIFY_WITH_TIMEOUT(!t.window.search().running(), kSearchWait);
    QCOMPARE(t.messages, QStringList{QStringLiteral("在 %1 上没有找到编码器").arg(server.url())});
    QVERIFY2(t.details.first().contains(QStringLiteral("本工具无法更改")) &&
                 t.details.first().contains(QStringLiteral("rfc2217://")),
             qPrintable(t.details.first()));
    QVERIFY(t.questions.isEmpty());
    QCOMPARE(t.sim.reg(0x01), uint16_t(1));
}

void TestSearch::declinedRestoreChangesNothing()
{
    WindowOnPty t;
    QVERIFY(t.sim.setBaudRate(57600));
    t.sim.setReg(0x01, 4);
    QVERIFY(t.start());
    t.w.Combo1->setEditText(t.sim.slavePath());
    // The question comes alone: the search's progress has gone by then.
    bool progressShown = true;
    t.w.setQuestion([&](const QString &text, const QString &info, const QString &go) {
        t.questions << text;
        t.questionDetails << info;
        progressShown = false;
        for (QWidget *w : QApplication::topLevelWidgets())
            progressShown = progressShown || (qobject_cast<QProgressDialog *>(w) && w->isVisible());
        return go == QStringLiteral("恢复") ? false : true;
    });
    trigger(t.window, "searchAction");
    QTRY_VERIFY_WITH_TIMEOUT(!t.window.search().running(), kSearchWait);
    QCOMPARE(t.questions.size(), 1);
    QVERIFY2(t.questions.first().contains(QStringLiteral("57600 波特")),
             qPrintable(t.questions.first()));
    QVERIFY(!progressShown);
    QCOMPARE(t.sim.reg(0x01), uint16_t(4));
    QCOMPARE(t.count(QStringLiteral("save")), 0);
    QVERIFY(!t.w.MSComm1->portOpen());
}

void TestSearch::unreadableFindingFollowsTheWindowsLanguage_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("message"); // %1: the port
    QTest::addColumn<QString>("detail");
    QTest::newRow("中文") << false
                          << "在 %1 上找到了编码器（57600 波特、无校验），但无法读取它的配置"
                          << "编码器的配置参数中有本工具无法处理的值：baud (通讯波特率, baud "
                             "rate)：寄存器 0x01 的值为 6";
    QTest::newRow("English")
        << true
        << "Found the encoder on %1 (57600 baud, None), but its configuration cannot be read"
        << "the encoder's configuration holds a value the tool does not handle in baud "
           "(通讯波特率, "
           "baud rate): register 0x01 holds 6";
}

// What the link says of an encoder it found, in the window's language.
void TestSearch::unreadableFindingFollowsTheWindowsLanguage()
{
    QFETCH(bool, english);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    QVERIFY(setLanguage(*qApp, english ? Language::English : Language::Chinese));
    const auto chinese = qScopeGuard([] { setLanguage(*qApp, Language::Chinese); });
    WindowOnPty t;
    QVERIFY(t.sim.setBaudRate(57600));
    t.sim.setReg(0x01, 4);
    SimFaults faults;
    faults.badListIndex = true; // the baud-rate register shows 6
    t.sim.setFaults(faults);
    QVERIFY(t.start());
    t.w.Combo1->setEditText(t.sim.slavePath());
    trigger(t.window, "searchAction");
    QTRY_VERIFY_WITH_TIMEOUT(!t.window.search().running(), kSearchWait);
    QCOMPARE(t.messages, QStringList{message.arg(t.sim.slavePath())});
    QCOMPARE(t.details, QStringList{detail});
    QVERIFY(t.questions.isEmpty());
}

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
