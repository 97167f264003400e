// A selector's entry counts only while it was chosen: whatever else changes
// the edit field's text leaves no entry selected.

#include "selector.h"

#include <QAccessible>
#include <QLineEdit>
#include <QtTest>

#include <functional>

namespace {
// Puts text into a Selector's edit field by several routes and checks that no entry stays
// selected, then that choosing an entry selects it and shows its text. Each data row carries its
// action as an Edit function, which the test body runs on a Selector prepared with entry 3,
// "38400". The text is compared as the accessibility interface reads it, so the widget and its
// accessible view must agree.
const QStringList kEntries = {QStringLiteral("4800"),  QStringLiteral("9600"),
                              QStringLiteral("19200"), QStringLiteral("38400"),
                              QStringLiteral("57600"), QStringLiteral("115200")};

// The edit field as assistive technology reaches it: the selector's second child.
QAccessibleInterface *fieldInterface(Selector &s)
{
    QAccessibleInterface *combo = QAccessible::queryAccessibleInterface(&s);
    return combo ? combo->child(1) : nullptr;
}

// Dereferences both interfaces without a check, so the selector must already have an accessible
// edit field.
QString fieldTextAsRead(Selector &s)
{
    QAccessibleTextInterface *text = fieldInterface(s)->textInterface();
    return text->text(0, text->characterCount());
}

using Edit = std::function<void(Selector &)>;
} // namespace

// QTest keeps row values in QVariant, so the function type must be registered, and that has to
// happen outside any namespace.
Q_DECLARE_METATYPE(Edit)

class TestSelector : public QObject {
    Q_OBJECT
private slots:
    void otherTextUnselects_data();
    void otherTextUnselects();
    void choosingSelects_data();
    void choosingSelects();
};

void TestSelector::otherTextUnselects_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("shown");

    // Captures nothing and is copied into the rows that use it, because they run after this
    // function has returned.
    const auto editable = [](Selector &s) { return fieldInterface(s)->editableTextInterface(); };
    // The new text equals entry 1, yet the expected index is still -1: text that matches an entry
    // is not a choice of it.
    QTest::newRow("typed over the whole field") << Edit([](Selector &s) {
        s.lineEdit()->selectAll();
        QTest::keyClicks(s.lineEdit(), QStringLiteral("9600"));
    }) << "9600";
    // The key lands after the last character, so "38400" becomes "384000", which is no entry.
    QTest::newRow("one key typed") << Edit([](Selector &s) {
        s.lineEdit()->end(false);
        QTest::keyClick(s.lineEdit(), Qt::Key_0);
    }) << "384000";
    QTest::newRow("setEditText") << Edit([](Selector &s) { s.setEditText(QStringLiteral("9600")); })
                                 << "9600";
    QTest::newRow("the field's setText")
        << Edit([](Selector &s) { s.lineEdit()->setText(QStringLiteral("57600")); }) << "57600";
    QTest::newRow("accessible replaceText") << Edit([editable](Selector &s) {
        editable(s)->replaceText(0, int(s.currentText().size()), QStringLiteral("9600"));
    }) << "9600";
    QTest::newRow("accessible insertText") << Edit([editable](Selector &s) {
        editable(s)->insertText(int(s.currentText().size()), QStringLiteral("0"));
    }) << "384000";
    QTest::newRow("accessible deleteText")
        << Edit([editable](Selector &s) { editable(s)->deleteText(0, 1); }) << "8400";
    QTest::newRow("accessible value") << Edit([](Selector &s) {
        fieldInterface(s)->setText(QAccessible::Value, QStringLiteral("115200"));
    }) << "115200";
}

void TestSelector::otherTextUnselects()
{
    QFETCH(Edit, edit);
    QFETCH(QString, shown);
    Selector s;
    s.addItems(kEntries);
    // Unselected text is shown first so that the selection which follows starts from a field
    // holding other text.
    s.showUnselected(QStringLiteral("115200"));
    s.setSelectedIndex(3);
    QCOMPARE(s.selectedIndex(), 3);
    QVERIFY(fieldInterface(s));
    QVERIFY(fieldInterface(s)->editableTextInterface());

    edit(s);
    QCOMPARE(s.currentText(), shown);
    QCOMPARE(fieldTextAsRead(s), shown);
    QCOMPARE(s.selectedIndex(), -1);
    // The typed text must not have been added to the list as a new entry.
    QCOMPARE(s.count(), kEntries.size());

    // Choosing an entry counts again.
    s.setSelectedIndex(1);
    QCOMPARE(s.selectedIndex(), 1);
    QCOMPARE(fieldTextAsRead(s), QStringLiteral("9600"));
}

void TestSelector::choosingSelects_data()
{
    QTest::addColumn<Edit>("choose");
    QTest::addColumn<int>("selected");

    QTest::newRow("setSelectedIndex") << Edit([](Selector &s) { s.setSelectedIndex(4); }) << 4;
    // Entry 3 was chosen before "abc" replaced its text, so choosing it again must still restore
    // the selection and the text.
    QTest::newRow("the same entry again") << Edit([](Selector &s) { s.setSelectedIndex(3); }) << 3;
    // The arrows step from entry 3, the last one chosen, although selectedIndex() is -1 by then:
    // down gives 4 and up gives 2.
    QTest::newRow("arrow down") << Edit([](Selector &s) { QTest::keyClick(&s, Qt::Key_Down); })
                                << 4;
    QTest::newRow("arrow up") << Edit([](Selector &s) { QTest::keyClick(&s, Qt::Key_Up); }) << 2;
}

// After other text was put into the field, a chosen entry counts and shows.
void TestSelector::choosingSelects()
{
    QFETCH(Edit, choose);
    QFETCH(int, selected);
    Selector s;
    s.addItems(kEntries);
    s.setSelectedIndex(3);
    fieldInterface(s)->setText(QAccessible::Value, QStringLiteral("abc"));
    QCOMPARE(s.selectedIndex(), -1);

    choose(s);
    QCOMPARE(s.selectedIndex(), selected);
    QCOMPARE(fieldTextAsRead(s), kEntries.at(selected));
}

QTEST_MAIN(TestSelector)
#include "tst_selector.moc"
