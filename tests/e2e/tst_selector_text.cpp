// End to end: text put into a selector's field by any means but choosing an
// entry is never saved as the entry that was selected before.

#include "selector.h"
#include "window_on_pty.h"

#include <QAccessible>
#include <QLineEdit>

#include <functional>

namespace {
constexpr int kWait = 10000;

// The selector's edit field as assistive technology reaches it.
QAccessibleInterface *fieldInterface(Selector *s)
{
    QAccessibleInterface *combo = QAccessible::queryAccessibleInterface(s);
    return combo ? combo->child(1) : nullptr;
}

using Edit = std::function<void(Selector *)>;
} // namespace

Q_DECLARE_METATYPE(Edit)

class TestSelectorText : public QObject {
    Q_OBJECT
private slots:
    void textNotChosenIsNotSaved_data();
    void textNotChosenIsNotSaved();
};

void TestSelectorText::textNotChosenIsNotSaved_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::newRow("accessible replaceText") << Edit([](Selector *s) {
        fieldInterface(s)->editableTextInterface()->replaceText(0, int(s->currentText().size()),
                                                                QStringLiteral("9600"));
    });
    QTest::newRow("accessible value") << Edit([](Selector *s) {
        fieldInterface(s)->setText(QAccessible::Value, QStringLiteral("9600"));
    });
    QTest::newRow("setEditText") << Edit(
        [](Selector *s) { s->setEditText(QStringLiteral("9600")); });
    QTest::newRow("typed") << Edit([](Selector *s) {
        s->lineEdit()->selectAll();
        QTest::keyClicks(s->lineEdit(), QStringLiteral("9600"));
    });
}

void TestSelectorText::textNotChosenIsNotSaved()
{
    QFETCH(Edit, edit);
    WindowOnPty t;
    QVERIFY(t.openConnected());
    Selector *baud = t.w.Combo2;
    QCOMPARE(baud->currentText(), QStringLiteral("115200"));
    QCOMPARE(t.sim.reg(0x01), uint16_t(5));

    edit(baud);
    QCOMPARE(baud->currentText(), QStringLiteral("9600"));
    QTest::mouseClick(t.w.Command3, Qt::LeftButton);
    QCOMPARE(t.messages, QStringList{QStringLiteral("通讯波特率未选择，请从列表中选择一项")});
    // Polling goes on and no save goes out.
    const int polls = t.count(QStringLiteral("position"));
    QTRY_VERIFY_WITH_TIMEOUT(t.count(QStringLiteral("position")) >= polls + 3, kWait);
    QCOMPARE(t.count(QStringLiteral("save")), 0);
    QCOMPARE(t.sim.reg(0x01), uint16_t(5));
    QCOMPARE(baud->currentText(), QStringLiteral("9600"));

    // Choosing the entry the field showed saves it.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(baud, Qt::Key_Up);
    QCOMPARE(baud->currentText(), QStringLiteral("9600"));
    QCOMPARE(baud->selectedIndex(), 1);
    QTest::mouseClick(t.w.Command3, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(t.w.Label18->text(), QStringLiteral("保存配置参数成功"), kWait);
    QCOMPARE(t.count(QStringLiteral("save")), 1);
    QCOMPARE(t.sim.reg(0x01), uint16_t(1));
    QCOMPARE(t.messages.size(), 1);
}

QTEST_MAIN(TestSelectorText)
#include "tst_selector_text.moc"
