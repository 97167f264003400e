/*
 * Compares the register map with values written out a second time: captions, kinds, first
 * registers, the orders of showing and saving, range texts and baud rates. The configuration block
 * is also checked as a chain, in which a field starts where the one before it ends. An intended
 * change to the map therefore has to be made here as well.
 */
#include "register_map.h"

#include <QList>

#include <QTest>

#include <cstring>

// Needed for a test table column of this type and for fetching it.
Q_DECLARE_METATYPE(FieldKind)

class TestRegisterMap : public QObject {
    Q_OBJECT
private slots:
    void fields_data();
    void fields();
    void registerOrder();
    void rangeText_data();
    void rangeText();
    void baudEntries_data();
    void baudEntries();
};

// Each field with its caption, kind and first register.
void TestRegisterMap::fields_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<FieldKind>("kind");
    QTest::addColumn<int>("reg");
    // The field goes into the table as an int and is cast back in the test, so Field needs no
    // declaration of its own as a metatype.
    const auto row = [](Field f, const char *caption, FieldKind kind, int reg) {
        QTest::newRow(caption) << int(f) << QString::fromUtf8(caption) << kind << reg;
    };
    row(Field::Address, "通讯地址", FieldKind::Number16, 0x00);
    row(Field::Baud, "通讯波特率", FieldKind::ListIndex, 0x01);
    row(Field::Parity, "校验位", FieldKind::ListIndex, 0x02);
    row(Field::Protocol, "通讯协议", FieldKind::ProtocolCode, 0x03);
    row(Field::TurnMode, "计圈模式", FieldKind::ListIndex, 0x04);
    row(Field::WorkMode, "工作模式", FieldKind::ListIndex, 0x05);
    row(Field::Direction, "旋转方向", FieldKind::ListIndex, 0x06);
    row(Field::Resolution, "每圈分辨率", FieldKind::Number16, 0x07);
    row(Field::Gear, "齿轮选择", FieldKind::ListIndex, 0x08);
    row(Field::CurrentMax, "电流上限", FieldKind::Number16, 0x09);
    row(Field::CurrentMin, "电流下限", FieldKind::Number16, 0x0A);
    row(Field::Cycle, "循环值", FieldKind::Number32, 0x0B);
    row(Field::Reciprocating, "往复值", FieldKind::Number32, 0x0D);
    row(Field::UpperLimit, "上限位置", FieldKind::Number32, 0x0F);
    row(Field::LowerLimit, "下限位置", FieldKind::Number32, 0x11);
    row(Field::Preset, "置位值", FieldKind::Number32, 0x13);
    // The position lies outside the configuration block, but configField has to find it too.
    row(Field::Position, "当前位置", FieldKind::Number32, 0x15);
}

void TestRegisterMap::fields()
{
    QFETCH(int, field);
    QFETCH(QString, caption);
    QFETCH(FieldKind, kind);
    QFETCH(int, reg);
    const ConfigField &f = configField(Field(field));
    QCOMPARE(int(f.field), field);
    QCOMPARE(QString::fromUtf8(f.caption), caption);
    QCOMPARE(f.kind, kind);
    QCOMPARE(f.reg, reg);
    // Only the gear selection is hidden in the window.
    QCOMPARE(f.hidden, Field(field) == Field::Gear);
    // The lists have entries and the number fields have none; the protocol counts as a list here.
    QCOMPARE(listEntries(f.field).isEmpty(), !isListKind(kind));
}

// The configuration block in register order, one record per field, and the
// orders of showing and saving it.
void TestRegisterMap::registerOrder()
{
    const std::vector<ConfigField> &all = configFields();
    QCOMPARE(all.size(), std::size_t(16));
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The place in the table equals the numeric value of Field, so a table in this order can
        // be indexed by the field.
        QCOMPARE(int(all[i].field), int(i));
        // No gap and no overlap: a 32-bit field takes two registers, so Cycle at 0x0B is followed
        // by Reciprocating at 0x0D.
        if (i > 0)
            QVERIFY2(all[i - 1].reg + registerCount(all[i - 1].kind) == all[i].reg, all[i].caption);
    }
    QCOMPARE(positionField().reg, Reg::Position);
    const auto ints = [](const std::vector<Field> &fields) {
        QList<int> out;
        for (Field f : fields)
            out << int(f);
        return out;
    };
    using F = Field;
    // Showing takes the seven lists first, with Parity as the last of them, then the number boxes.
    QCOMPARE(ints(displayOrder()),
             ints({F::Baud, F::Protocol, F::TurnMode, F::WorkMode, F::Direction, F::Gear, F::Parity,
                   F::Address, F::Cycle, F::Reciprocating, F::Resolution, F::CurrentMax,
                   F::CurrentMin, F::UpperLimit, F::LowerLimit, F::Preset}));
    // Saving takes the number boxes first and has Parity right after Baud. Preset is missing,
    // which leaves 15 fields.
    QCOMPARE(ints(saveOrder()),
             ints({F::Address, F::Cycle, F::Reciprocating, F::Resolution, F::CurrentMax,
                   F::CurrentMin, F::UpperLimit, F::LowerLimit, F::Baud, F::Parity, F::Protocol,
                   F::TurnMode, F::WorkMode, F::Direction, F::Gear}));
}

void TestRegisterMap::rangeText_data()
{
    QTest::addColumn<FieldKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("16-bit") << FieldKind::Number16 << QStringLiteral("0 到 65535");
    QTest::newRow("32-bit") << FieldKind::Number32 << QStringLiteral("0 到 2147483647");
    QTest::newRow("list") << FieldKind::ListIndex << QString();
    QTest::newRow("protocol") << FieldKind::ProtocolCode << QString();
}

void TestRegisterMap::rangeText()
{
    QFETCH(FieldKind, kind);
    QFETCH(QString, text);
    // The leading :: is needed, because the test method of the same name hides the free function.
    QCOMPARE(::rangeText(kind), text);
}

// An index outside 0 to 5 gives 0, which stands for no baud rate.
void TestRegisterMap::baudEntries_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("baud");
    QTest::newRow("first") << 0 << 4800;
    QTest::newRow("9600") << 1 << 9600;
    QTest::newRow("last") << 5 << 115200;
    QTest::newRow("past the list") << 6 << 0;
    QTest::newRow("negative") << -1 << 0;
}

void TestRegisterMap::baudEntries()
{
    QFETCH(int, index);
    QFETCH(int, baud);
    QCOMPARE(baudOfEntry(index), baud);
    // The way back is checked for real rates only: 0 comes from both 6 and -1, so it has no entry
    // to return to.
    if (baud > 0)
        QCOMPARE(entryOfBaud(baud), index);
    // A rate that is not in the list gives -1, the same index as no selection.
    QCOMPARE(entryOfBaud(1200), -1);
}

QTEST_APPLESS_MAIN(TestRegisterMap)
#include "tst_registermap.moc"
