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
    QWidget parent;
    QHash<QString, QWidget *> byName;

    template <typename T> T *add(const char *name)
    {
        auto *w = new T(&parent);
        w->setObjectName(QString::fromLatin1(name));
        byName.insert(w->objectName(), w);
        return w;
    }
};

const ConfigField kNumber = {"Text1", "Label7", "通讯地址", FieldKind::Number16, 0x00};
const ConfigField kList = {"Combo3", "Label3", "通讯协议", FieldKind::ProtocolCode, 0x03};
const ConfigField kUnlabelled = {"Text9", nullptr, "置位值", FieldKind::Number32, 0x13};
} // namespace

class TestFieldBinding : public QObject {
    Q_OBJECT
private slots:
    void bindsByKind();
    void missOrWrongKindThrows_data();
    void missOrWrongKindThrows();
    void windowFieldsAllBind();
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
    QVERIFY(!u.label);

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
    Form1 w(std::make_unique<MemorySerialComm>());
    std::vector<ConfigField> fields = configFields();
    fields.push_back(positionField());
    for (const ConfigField &f : fields) {
        auto *control = w.findChild<QWidget *>(QString::fromLatin1(f.control));
        QVERIFY2(control, f.control);
        if (!f.label) {
            for (QLabel *label : w.findChildren<QLabel *>())
                QVERIFY2(label->buddy() != control, qPrintable(label->objectName()));
            continue;
        }
        auto *label = w.findChild<QLabel *>(QString::fromLatin1(f.label));
        QVERIFY2(label, f.label);
        QCOMPARE(label->text(), QString::fromUtf8(f.caption));
        QCOMPARE(label->buddy(), control);
    }
}

QTEST_MAIN(TestFieldBinding)
#include "tst_fieldbinding.moc"
