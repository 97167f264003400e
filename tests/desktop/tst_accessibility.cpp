// Every control can be found by assistive tools: its accessible name is its
// caption or the name of the field it holds, and its description says what
// helps (a number field's range). The three indicators are named by their text.

#include "form1.h"
#include "memoryserialcomm.h"
#include "replies.h"
#include "selector.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// A window whose probe finds COM3; message boxes are not shown.
struct WindowOnCom3 {
    MemorySerialComm *comm = new MemorySerialComm;
    Form1 w{std::unique_ptr<SerialComm>(comm)};
    WindowOnCom3()
    {
        comm->addDevice(QStringLiteral("COM3"));
        w.setMessageBox([](const QString &, const QString &) {});
        w.Form_Load();
    }
};
} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void selectorOnItsOwn();
    void names_data();
    void names();
    void buttonNameFollowsCaption();
    void indicatorNameFollowsText();
    void everyControlNamed();
};

// Under a screen reader a selector is asked for its interface as soon as it
// exists, before the window has named it: runs first, before any window.
void TestAccessibility::selectorOnItsOwn()
{
    Selector combo;
    combo.addItems({QStringLiteral("4800"), QStringLiteral("9600")});
    combo.showUnselected(QStringLiteral("9600"));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&combo);
    QVERIFY(iface);
    combo.setAccessibleName(QStringLiteral("通讯波特率"));
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("通讯波特率"));
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("9600"));
    QCOMPARE(iface->role(), QAccessible::ComboBox);
    QCOMPARE(iface->childCount(), 2);
    QCOMPARE(iface->child(0)->object(), combo.view());
    QCOMPARE(iface->child(1)->object(), combo.lineEdit());
    QCOMPARE(iface->indexOfChild(iface->child(1)), 1);
    QVERIFY(iface->actionInterface());
    QVERIFY(iface->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::showMenuAction()));
}

void TestAccessibility::names_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QAccessible::Role>("role");

    const char *const r16 = "0 到 65535";
    const char *const r31 = "0 到 2147483647";
    const struct {
        const char *control, *name, *description;
        QAccessible::Role role;
    } rows[] = {
        {"Label1", "端口号", "", QAccessible::StaticText},
        {"Label2", "通讯波特率", "", QAccessible::StaticText},
        {"Label3", "通讯协议", "", QAccessible::StaticText},
        {"Label4", "计圈模式", "", QAccessible::StaticText},
        {"Label5", "工作模式", "", QAccessible::StaticText},
        {"Label6", "旋转方向", "", QAccessible::StaticText},
        {"Label7", "通讯地址", "", QAccessible::StaticText},
        {"Label8", "循环值", "", QAccessible::StaticText},
        {"Label9", "往复值", "", QAccessible::StaticText},
        {"Label10", "每圈分辨率", "", QAccessible::StaticText},
        {"Label11", "校验位", "", QAccessible::StaticText},
        {"Label12", "齿轮选择", "", QAccessible::StaticText},
        {"Label13", "电流上限", "", QAccessible::StaticText},
        {"Label14", "电流下限", "", QAccessible::StaticText},
        {"Label15", "上限位置", "", QAccessible::StaticText},
        {"Label16", "下限位置", "", QAccessible::StaticText},
        {"Label17", "当前位置", "", QAccessible::StaticText},
        // The indicators are named by what they show, at start-up too.
        {"Label18", "", "状态", QAccessible::StaticText},
        {"Label19", "Fail", "检测结果", QAccessible::StaticText},
        {"Label20", "", "版本", QAccessible::StaticText},
        {"Text1", "通讯地址", r16, QAccessible::EditableText},
        {"Text2", "循环值", r31, QAccessible::EditableText},
        {"Text3", "往复值", r31, QAccessible::EditableText},
        {"Text4", "每圈分辨率", r16, QAccessible::EditableText},
        {"Text5", "电流上限", r16, QAccessible::EditableText},
        {"Text6", "电流下限", r16, QAccessible::EditableText},
        {"Text7", "上限位置", r31, QAccessible::EditableText},
        {"Text8", "下限位置", r31, QAccessible::EditableText},
        {"Text9", "置位值", r31, QAccessible::EditableText},
        {"Text10", "当前位置", "", QAccessible::EditableText},
        {"Combo1", "端口号", "", QAccessible::ComboBox},
        {"Combo2", "通讯波特率", "", QAccessible::ComboBox},
        {"Combo3", "通讯协议", "", QAccessible::ComboBox},
        {"Combo4", "计圈模式", "", QAccessible::ComboBox},
        {"Combo5", "工作模式", "", QAccessible::ComboBox},
        {"Combo6", "旋转方向", "", QAccessible::ComboBox},
        {"Combo7", "齿轮选择", "", QAccessible::ComboBox},
        {"Combo8", "校验位", "", QAccessible::ComboBox},
        {"Command1", "打开串口", "", QAccessible::Button},
        {"Command2", "读取参数", "", QAccessible::Button},
        {"Command3", "保存配置", "", QAccessible::Button},
        {"Command4", "置位", "", QAccessible::Button},
        {"Command5", "零位校正", "", QAccessible::Button},
    };
    for (const auto &r : rows)
        QTest::newRow(r.control) << QString::fromLatin1(r.control) << QString::fromUtf8(r.name)
                                 << QString::fromUtf8(r.description) << r.role;
}

void TestAccessibility::names()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QAccessible::Role, role);

    Form1 w(std::make_unique<MemorySerialComm>());
    w.Form_Load();
    auto *widget = w.findChild<QWidget *>(control);
    QVERIFY(widget);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(iface);
    QCOMPARE(iface->role(), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->text(QAccessible::Description), description);
    if (auto *combo = qobject_cast<Selector *>(widget)) {
        QCOMPARE(iface->text(QAccessible::Value), combo->currentText());
        // Focus lands in the edit field: it carries the same name and description.
        QAccessibleInterface *edit = QAccessible::queryAccessibleInterface(combo->lineEdit());
        QVERIFY(edit);
        QCOMPARE(edit->text(QAccessible::Name), name);
        QCOMPARE(edit->text(QAccessible::Description), description);
    }
}

// A button is named by the caption it shows now, not the one it started with.
void TestAccessibility::buttonNameFollowsCaption()
{
    WindowOnCom3 r;
    Form1 &w = r.w;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w.Command1);
    w.Command1_Click();
    QVERIFY(r.comm->portOpen());
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("关闭串口"));
    w.Command1_Click();
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("打开串口"));
}

// The status line and the two indicators are heard as what they show: no name
// of their own, so Qt names them by their text and announces each change
// (QAccessible::NameChanged from QLabel::setText, for a label with no name).
void TestAccessibility::indicatorNameFollowsText()
{
    WindowOnCom3 r;
    Form1 &w = r.w;
    const QList<QLabel *> indicators = {w.Label18, w.Label19, w.Label20};
    const auto feed = [&](const QByteArray &reply) {
        r.comm->receive(reply);
        w.Timer1_Timer();
    };
    const auto names = [&] {
        QStringList out;
        for (QLabel *l : indicators)
            out << QAccessible::queryAccessibleInterface(l)->text(QAccessible::Name);
        return out;
    };
    for (QLabel *l : indicators)
        QVERIFY2(l->accessibleName().isEmpty(), qPrintable(l->objectName()));

    w.Command1_Click();
    QCOMPARE(names(), QStringList({"正在加载配置参数", "Fail", ""}));
    feed(replies::config(QByteArray::fromHex("0001 0005 0000 0003 0001 0000 0000 0e10 0000"
                                             "0ccc 0000 00001000 00001000 00001000 00000000"
                                             "00000000")));
    feed(replies::check({0, 0, 0, 0, 0, 1}));
    feed(replies::position(7));
    feed(replies::version(22));
    QCOMPARE(names(), QStringList({"配置参数读取成功", "Pass", "Ver0022"}));
    for (QLabel *l : indicators)
        QCOMPARE(QAccessible::queryAccessibleInterface(l)->text(QAccessible::Name), l->text());
    QCOMPARE(QAccessible::queryAccessibleInterface(w.Label18)->text(QAccessible::Description),
             QStringLiteral("状态"));
}

// Whatever is added to the window later needs a name too, and no control reads
// out its internal name.
void TestAccessibility::everyControlNamed()
{
    Form1 w(std::make_unique<MemorySerialComm>());
    w.Form_Load();
    w.Label18->setText(QStringLiteral("串口关闭"));
    w.Label20->setText(QStringLiteral("Ver0022"));
    QAccessibleInterface *form = QAccessible::queryAccessibleInterface(&w);
    QVERIFY(form);
    int controls = 0;
    for (int i = 0; i < form->childCount(); ++i) {
        QAccessibleInterface *child = form->child(i);
        QVERIFY(child);
        const QString id = child->object()->objectName();
        QVERIFY2(!child->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(id));
        QVERIFY2(!child->text(QAccessible::Name).contains(id), qPrintable(id));
        QVERIFY2(!child->text(QAccessible::Description).contains(id), qPrintable(id));
        ++controls;
    }
    QCOMPARE(controls, 20 + 10 + 8 + 5);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
