/*
 * Checks the pairing of configuration fields with widgets from three sides. First, bindField and
 * bindSelector run against a bare parent whose children are made for the test, including ones that
 * are absent or of the wrong class. Then a real Form1 on the in-memory serial control is walked
 * field by field, following the map's own names. Last, a table written out by hand fixes names and
 * captions, so that an error in the map cannot confirm itself.
 */
#include "field_binding.h"
#include "form1.h"
#include "memoryserialcomm.h"
#include "selector.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {
// A parent with the named children a window would have.
struct Controls {
    // Owns the widgets made by add; the hash only points at them, so its entries are good as long
    // as this object lives.
    QWidget parent;
    QHash<QString, QWidget *> byName;

    // T must be a widget that can be built from a parent pointer alone. Adding a name twice
    // replaces the hash entry, while the first widget stays a child of the parent.
    template <typename T> T *add(const char *name)
    {
        auto *w = new T(&parent);
        w->setObjectName(QString::fromLatin1(name));
        byName.insert(w->objectName(), w);
        return w;
    }
};

// These are references because bindsByKind compares addresses: a binding must point at the map's
// own entry, not at a copy. They are set before main runs, so configField must work that early.
const ConfigField &kNumber = configField(Field::Address);    // Text1, Label7
const ConfigField &kList = configField(Field::Protocol);     // Combo3, Label3
const ConfigField &kUnlabelled = configField(Field::Preset); // Text9
} // namespace

class TestFieldBinding : public QObject {
    Q_OBJECT
private slots:
    void bindsByKind();
    void missOrWrongKindThrows_data();
    void missOrWrongKindThrows();
    void windowFieldsAllBind();
    void controlNames_data();
    void controlNames();
};

void TestFieldBinding::bindsByKind()
{
    Controls c;
    auto *text = c.add<QLineEdit>("Text1");
    auto *label7 = c.add<QLabel>("Label7");
    auto *combo = c.add<Selector>("Combo3");
    auto *label3 = c.add<QLabel>("Label3");
    auto *text9 = c.add<QLineEdit>("Text9");

    const FieldBinding n = bindField(kNumber, c.byName);
    QCOMPARE(n.field, &kNumber);
    QCOMPARE(n.text, text);
    // The control is the same widget as text or list, seen as a plain QWidget. The cast gives
    // QCOMPARE two operands of one type.
    QCOMPARE(n.control, static_cast<QWidget *>(text));
    QVERIFY(!n.list);
    QCOMPARE(n.label, label7);

    const FieldBinding l = bindField(kList, c.byName);
    QCOMPARE(l.list, combo);
    QCOMPARE(l.control, static_cast<QWidget *>(combo));
    QVERIFY(!l.text);
    QCOMPARE(l.label, label3);

    const FieldBinding u = bindField(kUnlabelled, c.byName);
    QCOMPARE(u.text, text9);
    // A field whose map entry names no label binds with a null one. That differs from a label that
    // is named but not found, which throws.
    QVERIFY(!u.label);

    // The names are passed in directly, so there is no map entry for the binding to point at.
    const FieldBinding port = bindSelector("Combo3", "Label3", c.byName);
    QVERIFY(!port.field);
    QCOMPARE(port.list, combo);
    QCOMPARE(port.label, label3);
}

void TestFieldBinding::missOrWrongKindThrows_data()
{
    QTest::addColumn<int>("broken");
    QTest::newRow("no control") << 0;
    QTest::newRow("control of another kind") << 1;
    QTest::newRow("no label") << 2;
    QTest::newRow("label of another kind") << 3;
}

void TestFieldBinding::missOrWrongKindThrows()
{
    QFETCH(int, broken);
    Controls c;
    // One fault per row, so the exception can have no other cause. With broken at 1, Text1 is a
    // Selector and Label7 a proper QLabel; at 3, Text1 is right and Label7 is a QLineEdit. The
    // cast gives both branches a common pointer type.
    if (broken != 0)
        broken == 1 ? static_cast<QWidget *>(c.add<Selector>("Text1")) : c.add<QLineEdit>("Text1");
    if (broken != 2)
        broken == 3 ? static_cast<QWidget *>(c.add<QLineEdit>("Label7")) : c.add<QLabel>("Label7");
    QVERIFY_THROWS_EXCEPTION(std::logic_error, bindField(kNumber, c.byName));
}

// The window's labels show the captions of the register map and name the
// fields the map pairs them with.
void TestFieldBinding::windowFieldsAllBind()
{
    // Form_Load is not called, so widgets, captions and buddies must be in place once the
    // constructor returns.
    Form1 w(std::make_unique<MemorySerialComm>());
    // A local copy, so that the position field can be appended and held to the same checks.
    std::vector<ConfigField> fields = configFields();
    fields.push_back(positionField());
    for (const ConfigField &f : fields) {
        const ControlNames &n = controlNamesOf(f.field);
        // The way back from the control's name must lead to the field it came from.
        QCOMPARE(fieldOfControl(QString::fromLatin1(n.control)), std::optional<Field>(f.field));
        auto *control = w.findChild<QWidget *>(QString::fromLatin1(n.control));
        QVERIFY2(control, n.control);
        if (!n.label) {
            // Without a label in the map, no label in the window may claim the control as its
            // buddy either.
            for (QLabel *label : w.findChildren<QLabel *>())
                QVERIFY2(label->buddy() != control, qPrintable(label->objectName()));
            continue;
        }
        auto *label = w.findChild<QLabel *>(QString::fromLatin1(n.label));
        QVERIFY2(label, n.label);
        QCOMPARE(label->text(), QString::fromUtf8(f.caption));
        QCOMPARE(label->buddy(), control);
    }
}

// The window's labels, each with its caption and the control it names.
void TestFieldBinding::controlNames_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("control");

    const char *const rows[][3] = {
        {"Label2", "通讯波特率", "Combo2"},
        {"Label3", "通讯协议", "Combo3"},
        {"Label4", "计圈模式", "Combo4"},
        {"Label5", "工作模式", "Combo5"},
        {"Label6", "旋转方向", "Combo6"},
        {"Label7", "通讯地址", "Text1"},
        {"Label8", "循环值", "Text2"},
        {"Label9", "往复值", "Text3"},
        {"Label10", "每圈分辨率", "Text4"},
        {"Label11", "校验位", "Combo8"},
        {"Label12", "齿轮选择", "Combo7"},
        {"Label13", "电流上限", "Text5"},
        {"Label14", "电流下限", "Text6"},
        {"Label15", "上限位置", "Text7"},
        {"Label16", "下限位置", "Text8"},
        {"Label17", "当前位置", "Text10"},
        {"", "置位值", "Text9"}, // the preset box has no label
    };
    // The control's name serves as the row name, since the label is empty in the last row.
    for (const auto &r : rows)
        QTest::newRow(r[2]) << QString::fromLatin1(r[0]) << QString::fromUtf8(r[1])
                            << QString::fromLatin1(r[2]);
}

void TestFieldBinding::controlNames()
{
    QFETCH(QString, label);
    QFETCH(QString, caption);
    QFETCH(QString, control);
    const auto field = fieldOfControl(control);
    QVERIFY(field);
    const ControlNames &n = controlNamesOf(*field);
    QCOMPARE(QString::fromLatin1(n.control), control);
    // A null label becomes an empty string, which equals the table's "" entry.
    QCOMPARE(n.label ? QString::fromLatin1(n.label) : QString(), label);
    QCOMPARE(QString::fromUtf8(configField(*field).caption), caption);
    // Combo1 takes the port's name and belongs to no configuration field, so the lookup must come
    // back empty.
    QVERIFY(!fieldOfControl(QStringLiteral("Combo1")));
}

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestFieldBinding)
#include "tst_fieldbinding.moc"
