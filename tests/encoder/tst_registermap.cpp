#include "register_map.h"

#include <QTest>

#include <cstring>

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

// The window's labels, each with its caption and the field it names.
void TestRegisterMap::fields_data()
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
    for (const auto &r : rows)
        QTest::newRow(r[2]) << QString::fromLatin1(r[0]) << QString::fromUtf8(r[1])
                            << QString::fromLatin1(r[2]);
}

void TestRegisterMap::fields()
{
    QFETCH(QString, label);
    QFETCH(QString, caption);
    QFETCH(QString, control);
    const QByteArray name = control.toLatin1();
    const ConfigField &f = name == "Text10" ? positionField() : configField(name.constData());
    QCOMPARE(QString::fromLatin1(f.control), control);
    QCOMPARE(f.label ? QString::fromLatin1(f.label) : QString(), label);
    QCOMPARE(QString::fromUtf8(f.caption), caption);
    // Only the gear selection is hidden in the window.
    QCOMPARE(f.hidden, control == QLatin1String("Combo7"));
}

// The configuration block in register order, each label naming one field.
void TestRegisterMap::registerOrder()
{
    const std::vector<ConfigField> &all = configFields();
    QCOMPARE(all.size(), std::size_t(16));
    for (std::size_t i = 1; i < all.size(); ++i)
        QVERIFY2(all[i - 1].reg < all[i].reg, all[i].control);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, configField("Text10"));
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j)
            QVERIFY(!all[i].label || !all[j].label || std::strcmp(all[i].label, all[j].label));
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
    QCOMPARE(::rangeText(kind), text);
}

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
    if (baud > 0)
        QCOMPARE(entryOfBaud(baud), index);
    QCOMPARE(entryOfBaud(1200), -1);
}

QTEST_APPLESS_MAIN(TestRegisterMap)
#include "tst_registermap.moc"
