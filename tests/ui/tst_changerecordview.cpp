// The record of changes as a table: newest first, filtered by port and by
// date, exported as CSV, a line cut off by a crash shown too.

#include "change_record_view.h"
#include "commissioning_tools.h"
#include "form1.h"
#include "language_menu.h"
#include "mainwindow.h"
#include "memoryserialcomm.h"
#include "position_view.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QSettings>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace {
// One change of the record in plain literals. writeRecord() turns each into a ChangeEntry, and the
// numbers the tests expect in column 0 are places in kLines counted from 1: change 2 is the one on
// /dev/ttyUSB0, change 4 the refused one.
struct Line {
    const char *time;
    const char *port;
    ChangeEntry::Result result;
    const char *action;
};

// Four changes on two ports over three days, the last refused.
const Line kLines[] = {
    {"2027-01-02T09:00:00", "COM3", ChangeEntry::Result::Acknowledged, "save"},
    {"2027-01-03T10:00:00", "/dev/ttyUSB0", ChangeEntry::Result::Acknowledged, "write"},
    {"2027-01-03T11:00:00", "COM3", ChangeEntry::Result::Unanswered, "preset"},
    {"2027-01-04T12:00:00", "COM3", ChangeEntry::Result::Refused, "save"},
};

// Appends kLines in order, so the oldest change gets number 1. A failed QVERIFY2 returns from this
// helper only: the test is marked failed, but the caller runs on.
void writeRecord(ChangeLog &log)
{
    for (const Line &l : kLines) {
        ChangeEntry e;
        e.time = QDateTime::fromString(QString::fromLatin1(l.time), Qt::ISODate);
        // The text carries no offset and is read as local time. setTimeZone() keeps the clock
        // reading and replaces the zone, so 12:00 local becomes 12:00 UTC and the export gives
        // 12:00:00.000Z on a machine in whatever zone.
        e.time.setTimeZone(QTimeZone::utc());
        e.program = QStringLiteral("encoder-config");
        e.action = QLatin1String(l.action);
        e.port = QLatin1String(l.port);
        e.result = l.result;
        // Only the refused change has an exception code and an error. Its comma and quotes are
        // what exportsWhatIsShown() looks for in quoted form.
        if (l.result == ChangeEntry::Result::Refused) {
            e.exception = 2;
            e.error = QStringLiteral("refused, \"illegal data address\"");
        }
        // One text and one number: both appear without quotes in column 7, as baud=115200
        // resolution=3600.
        e.after = {{"baud", "115200"}, {"resolution", 3600}};
        QString why;
        QVERIFY2(log.append(changeJson(e), &why), qPrintable(why));
    }
}

// The texts of column c from the top row down. Every cell of the column must hold an item, because
// item() gives null for a cell never set.
QStringList column(const QTableWidget *t, int c)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r)
        out << t->item(r, c)->text();
    return out;
}
} // namespace

class TestChangeRecordView : public QObject {
    Q_OBJECT
private slots:
    void showsNewestFirst();
    void filtersByPort();
    void filtersByDate();
    void exportsWhatIsShown();
    void showsALineCutOffByACrash();
    void toolsMenuOpensIt();
    void followsALanguageChange();
};

void TestChangeRecordView::showsNewestFirst()
{
    // Declared before the log and the view, so the folder is removed only after both are gone.
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    writeRecord(log);
    ChangeRecordView v(log);
    QCOMPARE(v.windowTitle(), QStringLiteral("通讯记录"));
    QCOMPARE(v.table->rowCount(), 4);
    QCOMPARE(column(v.table, 0), (QStringList{"4", "3", "2", "1"}));
    QCOMPARE(column(v.table, 5),
             (QStringList{"REFUSED", "UNANSWERED", "ACKNOWLEDGED", "ACKNOWLEDGED"}));
    // Row 0 is change 4, the refused one, so the exception code 2 stands here.
    QCOMPARE(v.table->item(0, 6)->text(), QStringLiteral("2"));
    QCOMPARE(v.table->item(0, 7)->text(), QStringLiteral("baud=115200 resolution=3600"));
    QCOMPARE(v.table->horizontalHeaderItem(5)->text(), QStringLiteral("结果"));
    QCOMPARE(v.countLabel->text(), QStringLiteral("显示 4 条，共 4 条"));

    // A change made meanwhile shows on reloading.
    ChangeEntry e;
    // The clock may well stand before the 2027 times of kLines, yet this change is expected on
    // top: rows follow the order of the record, not the times in it.
    e.time = QDateTime::currentDateTime();
    e.port = QStringLiteral("COM9");
    e.result = ChangeEntry::Result::Acknowledged;
    QString why;
    QVERIFY(log.append(changeJson(e), &why));
    v.reloadButton->click();
    QCOMPARE(v.table->item(0, 0)->text(), QStringLiteral("5"));
    QCOMPARE(v.table->item(0, 4)->text(), QStringLiteral("COM9"));
}

void TestChangeRecordView::filtersByPort()
{
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    writeRecord(log);
    ChangeRecordView v(log);
    QStringList ports;
    for (int i = 0; i < v.portBox->count(); ++i)
        ports << v.portBox->itemText(i);
    // The entry for all ports comes first, then each port of the record once, although COM3 has
    // three changes. The slash sorts before the letter C, which puts COM3 at index 2.
    QCOMPARE(ports, (QStringList{"全部端口", "/dev/ttyUSB0", "COM3"}));
    v.portBox->setCurrentIndex(2);
    QCOMPARE(column(v.table, 0), (QStringList{"4", "3", "1"}));
    QCOMPARE(v.countLabel->text(), QStringLiteral("显示 3 条，共 4 条"));
    // The choice stays through a reload.
    v.reload();
    QCOMPARE(v.portBox->currentText(), QStringLiteral("COM3"));
    QCOMPARE(v.table->rowCount(), 3);
    v.portBox->setCurrentIndex(0);
    QCOMPARE(v.table->rowCount(), 4);
}

void TestChangeRecordView::filtersByDate()
{
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    writeRecord(log);
    ChangeRecordView v(log);
    // The date fields can be used only while the box is ticked.
    QVERIFY(!v.fromDate->isEnabled());
    v.dateBox->setChecked(true);
    QVERIFY(v.fromDate->isEnabled());
    // Both ends of the range count: from 3 January to 3 January keeps changes 2 and 3, made on
    // that day.
    v.fromDate->setDate(QDate(2027, 1, 3));
    v.toDate->setDate(QDate(2027, 1, 3));
    QCOMPARE(column(v.table, 0), (QStringList{"3", "2"}));
    // The two filters work together: change 2 has the right day but the wrong port.
    v.portBox->setCurrentIndex(v.portBox->findText(QStringLiteral("COM3")));
    QCOMPARE(column(v.table, 0), (QStringList{"3"}));
    // A later end lets in change 4 of 4 January, while change 1 of 2 January still lies before the
    // start.
    v.toDate->setDate(QDate(2027, 1, 9));
    QCOMPARE(column(v.table, 0), (QStringList{"4", "3"}));
    // Without the dates change 1 returns. Change 2 stays out, as the port is still chosen.
    v.dateBox->setChecked(false);
    QCOMPARE(column(v.table, 0), (QStringList{"4", "3", "1"}));
}

void TestChangeRecordView::exportsWhatIsShown()
{
    QTemporaryDir dir;
    ChangeLog log(dir.filePath(QStringLiteral("record")));
    writeRecord(log);
    ChangeRecordView v(log);
    v.portBox->setCurrentIndex(v.portBox->findText(QStringLiteral("COM3")));
    const QString path = dir.filePath(QStringLiteral("changes.csv"));
    // Stands in for the file dialog, which would otherwise wait for a person.
    v.setFileChooser([&](const QString &, const QString &) { return path; });
    v.csvButton->click();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Lines end in CR LF. Splitting at LF leaves the CR on each line, hence the \r in the expected
    // texts, and an empty piece after the last one.
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.size(), 1 + 3 + 1); // the header, three changes, the end
    QCOMPARE(lines[0], QStringLiteral("编号,时间,程序,操作,端口,结果,异常码,写入,读回,错误\r").toUtf8());
    QVERIFY2(lines[1].startsWith("4,2027-01-04T12:00:00.000Z,encoder-config,save,COM3,REFUSED,2,"),
             lines[1].constData());
    // A field with a comma or a quote is quoted, its quotes doubled.
    QVERIFY2(lines[1].endsWith(",\"refused, \"\"illegal data address\"\"\"\r"), lines[1].constData());

    QStringList messages;
    v.setMessageBox([&](const QString &text) { messages << text; });
    // The folder does not exist, so the file cannot be opened: the export returns false and
    // reports it in one box.
    QVERIFY(!v.exportCsv(QStringLiteral("/nonexistent-folder/changes.csv")));
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.front().startsWith(QStringLiteral("无法导出到 /nonexistent-folder/changes.csv")));
}

void TestChangeRecordView::showsALineCutOffByACrash()
{
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    writeRecord(log);
    {
        // The inner scope closes the file, which puts the bytes on disk before the view reads
        // them.
        QFile f(log.path());
        QVERIFY(f.open(QIODevice::Append));
        // Stops inside a string, with no closing brace and no line end, as a write broken off
        // halfway leaves it.
        f.write("{\"time\":\"2027-01-05T08:00:00Z\",\"change\":5,\"port\":\"CO");
    }
    ChangeRecordView v(log);
    QCOMPARE(v.table->rowCount(), 5);
    // The broken line is the last of the file and therefore the top row. Its raw text stands in
    // the error column, since it cannot be taken apart into fields.
    QVERIFY2(v.table->item(0, 9)->text().startsWith(QStringLiteral("{\"time\":\"2027-01-05")),
             qPrintable(v.table->item(0, 9)->text()));
}

void TestChangeRecordView::toolsMenuOpensIt()
{
    MainWindow window{std::make_unique<MemorySerialComm>()};
    const CommissioningTools tools = addCommissioningTools(window);
    QVERIFY(window.toolsMenu()->actions().contains(tools.changeRecord));
    QCOMPARE(tools.changeRecord->text(), QStringLiteral("通讯记录(&R)"));
    window.show();
    // Shortcuts act only in an active window, so the test waits for it before typing.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Typed in the live view of the position: the tools' keys work from
    // every window of the program.
    tools.positionView->trigger();
    PositionView *position = window.form().findChild<PositionView *>();
    QVERIFY(position);
    QVERIFY(QTest::qWaitForWindowActive(position));
    // The key goes to the position view, not to the main window that has the menu. A shortcut
    // limited to the main window would not answer here.
    QTest::keyClick(position, Qt::Key_R, Qt::ControlModifier);
    auto *view = window.form().findChild<ChangeRecordView *>();
    QVERIFY(view);
    QVERIFY(view->isVisible());
    QCOMPARE(view->windowTitle(), QStringLiteral("通讯记录"));
    // Closing must only hide the view. The pointer is used again below, and both the menu entry
    // and openChangeRecordView() have to come back to this same object.
    view->close();
    tools.changeRecord->trigger();
    QVERIFY(view->isVisible());
    QCOMPARE(openChangeRecordView(window.form()), view);
}

namespace {
// The view's texts a person sees or hears, in a fixed order.
QStringList viewTexts(const ChangeRecordView &v)
{
    // Seven single texts, then the ten column headers, then a name and a label for each of three
    // fields: 23 entries. The lists in followsALanguageChange() depend on this order.
    QStringList out{v.windowTitle(), v.portBox->itemText(0), v.dateBox->text(),
                    v.reloadButton->text(), v.csvButton->text(), v.countLabel->text(),
                    v.table->accessibleName()};
    for (int c = 0; c < v.table->columnCount(); ++c)
        out << v.table->horizontalHeaderItem(c)->text();
    // The list type is spelled out because the pointers are of different classes, from which none
    // could be deduced.
    for (const QWidget *w :
         std::initializer_list<const QWidget *>{v.portBox, v.fromDate, v.toDate}) {
        out << w->accessibleName();
        // A label is found through its buddy, so one that lost the link to its field is missing
        // from the list and fails the comparison.
        for (const QLabel *l : v.findChildren<QLabel *>())
            if (l->buddy() == w)
                out << l->text();
    }
    return out;
}
} // namespace

// Open while the language changes in the 语言 menu, the view follows at
// once, its rows and the port chosen staying; back in Chinese it is what it was.
void TestChangeRecordView::followsALanguageChange()
{
    QTemporaryDir dir;
    // Comes before the window is made, so that settings in INI format are kept in the temporary
    // folder from the start.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    ChangeLog log(dir.filePath(QStringLiteral("record")));
    writeRecord(log);
    MainWindow window{std::make_unique<MemorySerialComm>()};
    // The form is the parent and deletes the view. The log is declared before the window and so
    // outlives both.
    auto *view = new ChangeRecordView(log, &window.form());
    view->show();
    view->portBox->setCurrentIndex(view->portBox->findText(QStringLiteral("COM3")));
    const QStringList chinese = viewTexts(*view);
    QCOMPARE(chinese.mid(0, 7), (QStringList{"通讯记录", "全部端口", "按日期", "刷新", "导出 CSV",
                                             "显示 3 条，共 4 条", "通讯记录"}));

    chooseFromMenu(window, "englishAction");
    QCOMPARE(viewTexts(*view),
             (QStringList{"Change record", "All ports", "By date", "Refresh", "Export CSV",
                          "Showing 3 of 4", "Change record", "No.", "Time", "Program", "Action",
                          "Port", "Result", "Exception", "Written", "Read back", "Error", "Port",
                          "Port", "From", "From", "To", "To"}));
    // The choice survives although the entries are filled with new texts around it.
    QCOMPARE(view->portBox->currentText(), QStringLiteral("COM3"));
    QCOMPARE(column(view->table, 0), (QStringList{"4", "3", "1"}));

    chooseFromMenu(window, "chineseAction");
    // Comparing the whole list also catches a text that stays English on the way back.
    QCOMPARE(viewTexts(*view), chinese);
}

QTEST_MAIN(TestChangeRecordView)
#include "tst_changerecordview.moc"
