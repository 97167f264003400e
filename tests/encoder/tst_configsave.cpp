/*
 * Checks the way from the operator's input to the bytes of a write request. A set of control
 * contents is turned into a configuration, which is encoded into the data part of the request; a
 * frame test then puts that data into a prebuilt frame and checks header and CRC. Refused input is
 * tested by spoiling one or two controls of an otherwise good set and looking at which field the
 * error names. The preset goes its own way, straight from text to four data bytes, and is not part
 * of the configuration save.
 */
#include "config_save.h"

#include "frame.h"
#include "module1.h"
#include "number_text.h"

#include <QHash>
#include <QTest>

namespace {
// The window's name of each field (in the order of Field), so that the rows
// read as the window's controls.
const char *const kNames[] = {"Text1",  "Combo2", "Combo8", "Combo3", "Combo4", "Combo5",
                              "Combo6", "Text4",  "Combo7", "Text5",  "Text6",  "Text2",
                              "Text3",  "Text7",  "Text8",  "Text9"};

// kNames covers the 16 configuration fields, so Field::Position must not be passed: it would read
// past the end.
QString nameOf(Field f)
{
    return QString::fromLatin1(kNames[int(f)]);
}

// The window's controls, read into a configuration as the window reads them:
// a box's text by the operator's number rule, a list's selected entry.
struct Controls {
    // Both tables are keyed by the control names of kNames. A misspelt key is not noticed here;
    // the control just counts as not filled in.
    QHash<QString, QString> texts;
    QHash<QString, int> indices;

    Configuration configuration() const
    {
        Configuration c;
        for (const ConfigField &f : configFields()) {
            const QString name = nameOf(f.field);
            if (isListKind(f.kind)) {
                // A list missing from the table counts as having no selection. The negative index
                // becomes an empty value, which the encoder refuses.
                const int index = indices.value(name, -1);
                c[f.field] = index >= 0 ? FieldValue(index) : std::nullopt;
            } else {
                // A missing text is read as an empty string. This happens for Text9, which the
                // sets below leave out; the save still succeeds, because the preset is not among
                // the fields it encodes.
                c[f.field] = textToInt32(texts.value(name));
            }
        }
        return c;
    }
    ConfigEncoding encode() const { return encodeConfig(configuration()); }
};

// The largest input that is still accepted. The refusal rows go one further for several controls,
// such as 65536 in Text1 and entry 6 in Combo2. Those tests also start from this set, so it has to
// stay valid.
Controls upperLimits()
{
    Controls c;
    for (const char *t : {"Text1", "Text4", "Text5", "Text6"})
        c.texts[t] = QStringLiteral("65535");
    for (const char *t : {"Text2", "Text3", "Text7", "Text8"})
        c.texts[t] = QStringLiteral("2147483647");
    c.indices = {{"Combo2", 5}, {"Combo8", 2}, {"Combo3", 2}, {"Combo4", 1},
                 {"Combo5", 2}, {"Combo6", 1}, {"Combo7", 1}};
    return c;
}

// The smallest accepted input. Its data is still not all zeros, since protocol entry 0 is sent as
// code 3.
Controls lowerLimits()
{
    Controls c;
    for (const char *t : {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text7", "Text8"})
        c.texts[t] = QStringLiteral("0");
    for (const char *l : {"Combo2", "Combo8", "Combo3", "Combo4", "Combo5", "Combo6", "Combo7"})
        c.indices[l] = 0;
    return c;
}

// Every field at a value of its own, so a field written to the wrong place shows.
Controls distinctValues()
{
    Controls c;
    // The blanks around 3600 have to be dropped by the number conversion, as the expected data
    // holds plain 0E10. 16909060 is 0x01020304, so swapped bytes or registers show at once.
    c.texts = {{"Text1", "1"},   {"Text2", "100000"}, {"Text3", "16909060"},   {"Text4", " 3600 "},
               {"Text5", "500"}, {"Text6", "20"},     {"Text7", "2000000000"}, {"Text8", "7"}};
    c.indices = {{"Combo2", 4}, {"Combo8", 1}, {"Combo3", 1}, {"Combo4", 1},
                 {"Combo5", 2}, {"Combo6", 0}, {"Combo7", 1}};
    return c;
}

QByteArray dataOf(const ConfigEncoding &e)
{
    // 38 bytes are the 19 registers 0x00 to 0x12, the part of the configuration block that a save
    // writes. The preset at 0x13 follows it.
    return QByteArray(reinterpret_cast<const char *>(e.data.data()), 38);
}

QByteArray presetFrame(const PresetEncoding &e)
{
    Module1 m;
    m.buildFrames();
    fillWriteRequest(m.FramePreset, e.data);
    // The 13 bytes are 7 of header, 4 of data and 2 of CRC.
    return QByteArray(reinterpret_cast<const char *>(m.FramePreset.data()), 13);
}
} // namespace

// Lets the test table hold a Controls value. The macro specialises a Qt template, so it stands
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Controls)

class TestConfigSave : public QObject {
    Q_OBJECT
private slots:
    void encodesEveryField_data();
    void encodesEveryField();
    void sealedFrameCarriesItsCrc();
    void protocolCode_data();
    void protocolCode();
    void badInput_data();
    void badInput();
    void firstFailureInSaveOrder_data();
    void firstFailureInSaveOrder();
    void preset_data();
    void preset();
    void presetRefused_data();
    void presetRefused();
};

// fromHex skips the blanks, which group the digits by field: four for a single register, eight for
// a pair.
void TestConfigSave::encodesEveryField_data()
{
    QTest::addColumn<Controls>("controls");
    QTest::addColumn<QByteArray>("data");

    // Registers 0x00-0x12 in order: Text1, Combo2, Combo8, Combo3, Combo4, Combo5,
    // Combo6, Text4, Combo7, Text5, Text6, then Text2, Text3, Text7, Text8.
    QTest::newRow("upper limits") << upperLimits()
                                  << QByteArray::fromHex(
                                         "FFFF 0005 0002 0002 0001 0002 0001 FFFF 0001"
                                         " FFFF FFFF 7FFFFFFF 7FFFFFFF 7FFFFFFF 7FFFFFFF");
    QTest::newRow("lower limits") << lowerLimits()
                                  << QByteArray::fromHex(
                                         "0000 0000 0000 0003 0000 0000 0000 0000 0000"
                                         " 0000 0000 00000000 00000000 00000000 00000000");
    // Combo3 at entry 1 appears as 0004, its protocol code. 100000 is 000186A0, 500 is 01F4 and
    // 2000000000 is 77359400.
    QTest::newRow("distinct values")
        << distinctValues()
        << QByteArray::fromHex("0001 0004 0001 0004 0001 0002 0000 0E10 0001"
                               " 01F4 0014 000186A0 01020304 77359400 00000007");
}

void TestConfigSave::encodesEveryField()
{
    QFETCH(Controls, controls);
    QFETCH(QByteArray, data);
    const ConfigEncoding e = controls.encode();
    QVERIFY2(e.ok, qPrintable(e.error.message));
    QVERIFY(e.error.field == nullptr);
    // Compared as hex text, so that a mismatch prints readable bytes.
    QCOMPARE(dataOf(e).toHex(' '), data.toHex(' '));
}

void TestConfigSave::sealedFrameCarriesItsCrc()
{
    const ConfigEncoding e = distinctValues().encode();
    QVERIFY(e.ok);
    Module1 m;
    m.buildFrames();
    fillWriteRequest(m.FrameWriteConfig, e.data);
    // A CRC-16 taken over a message together with its own CRC comes out as 0. The length 47 is 7
    // of header, 38 of data and the 2 CRC bytes.
    QCOMPARE(Module1::Crc16(m.FrameWriteConfig, 47), 0);
    // Function 0x10 from register 0 on, 0x13 = 19 registers, 0x26 = 38 data bytes. The first byte
    // is 00 although the address field holds 1: the new address travels as data and does not
    // change the header.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(m.FrameWriteConfig.data()), 7).toHex(' '),
             QByteArray("00 10 00 00 00 13 26"));
}

// Codes 3, 4 and 2 are among those the decoding maps back to entries 0, 1 and 2, so a saved
// protocol reads back as the same entry. Entry 2 is the odd one, sent as 2 and not as 5.
void TestConfigSave::protocolCode_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("code");
    QTest::newRow("主动") << 0 << 3;
    QTest::newRow("被动") << 1 << 4;
    QTest::newRow("MODBUS") << 2 << 2;
}

void TestConfigSave::protocolCode()
{
    QFETCH(int, entry);
    QFETCH(int, code);
    Controls c = lowerLimits();
    c.indices["Combo3"] = entry;
    const ConfigEncoding e = c.encode();
    QVERIFY(e.ok);
    // Register 0x03 stands at frame positions 13 and 14, data offsets 6 and 7.
    QCOMPARE(int(e.data[6]), 0);
    QCOMPARE(int(e.data[7]), code);
}

void TestConfigSave::badInput_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");

    // A row fills all four columns, though a text control uses no index and a list no text. The
    // unused one gets a filler that badInput does not look at. An empty text is named "empty" to
    // keep the row name readable.
    const auto text = [](const char *control, const QString &t, const QString &caption) {
        QTest::addRow("%s %s", control, qPrintable(t.isEmpty() ? QStringLiteral("empty") : t))
            << QString::fromLatin1(control) << t << 0 << caption;
    };
    const auto list = [](const char *control, int index, const QString &caption) {
        QTest::addRow("%s index %d", control, index)
            << QString::fromLatin1(control) << QString() << index << caption;
    };

    text("Text1", QStringLiteral("65536"), QStringLiteral("通讯地址"));
    text("Text1", QStringLiteral("-1"), QStringLiteral("通讯地址"));
    // 65536 is refused here but would be fine for Text2, as the resolution has a single 16-bit
    // register.
    text("Text4", QStringLiteral("65536"), QStringLiteral("每圈分辨率"));
    text("Text5", QStringLiteral("12abc"), QStringLiteral("电流上限"));
    text("Text6", QString(), QStringLiteral("电流下限"));
    text("Text6", QStringLiteral("12abc"), QStringLiteral("电流下限"));
    text("Text2", QStringLiteral("-1"), QStringLiteral("循环值"));
    text("Text2", QStringLiteral("2147483648"), QStringLiteral("循环值"));
    text("Text3", QString(), QStringLiteral("往复值"));
    text("Text7", QStringLiteral("12abc"), QStringLiteral("上限位置"));
    text("Text8", QStringLiteral("-1"), QStringLiteral("下限位置"));
    list("Combo2", -1, QStringLiteral("通讯波特率"));
    // The list ends at entry 5, so 6 is the first index past it; -1 is the case with nothing
    // selected.
    list("Combo2", 6, QStringLiteral("通讯波特率"));
    list("Combo8", -1, QStringLiteral("校验位"));
    list("Combo3", -1, QStringLiteral("通讯协议"));
    list("Combo3", 3, QStringLiteral("通讯协议"));
    list("Combo4", -1, QStringLiteral("计圈模式"));
    list("Combo5", -1, QStringLiteral("工作模式"));
    list("Combo6", -1, QStringLiteral("旋转方向"));
    list("Combo7", -1, QStringLiteral("齿轮选择"));
}

void TestConfigSave::badInput()
{
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(QString, caption);

    // One control is spoiled in a set that is otherwise good, so the error can name no other
    // field.
    Controls c = upperLimits();
    if (control.startsWith(QLatin1String("Text")))
        c.texts[control] = text;
    else
        c.indices[control] = index;

    const ConfigEncoding e = c.encode();
    QVERIFY(!e.ok);
    // Has to come before the lines that read through the pointer, as a failed QVERIFY leaves the
    // test.
    QVERIFY(e.error.field != nullptr);
    QCOMPARE(nameOf(e.error.field->field), control);
    QCOMPARE(QString::fromUtf8(e.error.field->caption), caption);
    QVERIFY2(e.error.message.startsWith(caption), qPrintable(e.error.message));
    // The message must say more than which field is wrong.
    QVERIFY(e.error.message.size() > caption.size());
    // The hidden gear selection cannot be chosen: the message says to read first.
    const bool hidden = control == QLatin1String("Combo7");
    QCOMPARE(e.error.message.contains(QStringLiteral("请先读取参数")), hidden);
    if (!control.startsWith(QLatin1String("Text")))
        QCOMPARE(e.error.message.contains(QStringLiteral("请从列表中选择一项")), !hidden);
}

void TestConfigSave::firstFailureInSaveOrder_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");

    // Save order is not register order: Text2 (0x0B) comes before Text4 (0x07),
    // every text box before every list, Combo8 (0x02) after Combo2 (0x01).
    const QStringList order = {"Text1",  "Text2",  "Text3",  "Text4",  "Text5",
                               "Text6",  "Text7",  "Text8",  "Combo2", "Combo8",
                               "Combo3", "Combo4", "Combo5", "Combo6", "Combo7"};
    // Each row spoils two neighbours of the order. The 14 pairs link up into a chain, so together
    // they fix the whole order, and a swap of two fields makes a row fail.
    for (int i = 0; i + 1 < order.size(); ++i)
        QTest::addRow("%s, %s", qPrintable(order[i]), qPrintable(order[i + 1]))
            << order[i] << order[i + 1];
    QTest::newRow("Text1, Combo7") << "Text1"
                                   << "Combo7";
}

void TestConfigSave::firstFailureInSaveOrder()
{
    QFETCH(QString, first);
    QFETCH(QString, second);

    Controls c = upperLimits();
    // Both controls are bad at once, "x" being no number and -1 no selection. An encoder that
    // checked in another order would report the second.
    for (const QString &control : {first, second}) {
        if (control.startsWith(QLatin1String("Text")))
            c.texts[control] = QStringLiteral("x");
        else
            c.indices[control] = -1;
    }
    const ConfigEncoding e = c.encode();
    QVERIFY(!e.ok);
    QCOMPARE(nameOf(e.error.field->field), first);
}

// A complete frame: function 0x10, start register 0x0013, 2 registers, 4 data bytes with the high
// byte first, then the CRC. 1000 is 00 00 03 E8, and 65536 is 00 01 00 00, the smallest value that
// reaches the high register.
void TestConfigSave::preset_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("frame");

    QTest::newRow("0") << "0" << QByteArray::fromHex("00 10 00 13 00 02 04 00 00 00 00 B6 4A");
    QTest::newRow("1000") << "1000"
                          << QByteArray::fromHex("00 10 00 13 00 02 04 00 00 03 E8 B6 F4");
    QTest::newRow("65536") << "65536"
                           << QByteArray::fromHex("00 10 00 13 00 02 04 00 01 00 00 E7 8A");
    QTest::newRow("2147483647") << "2147483647"
                                << QByteArray::fromHex("00 10 00 13 00 02 04 7F FF FF FF 9E 1E");
}

void TestConfigSave::preset()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, frame);
    const PresetEncoding e = encodePreset(text);
    QVERIFY(e.ok);
    // The data starts at offset 7, after the header, so the encoding is checked by itself before
    // the frame around it.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(e.data.data()), 4).toHex(' '),
             frame.mid(7, 4).toHex(' '));
    QCOMPARE(presetFrame(e).toHex(' '), frame.toHex(' '));

    // Blanks and a fraction are taken as the number conversion takes them.
    const QByteArray data = QByteArray(reinterpret_cast<const char *>(e.data.data()), 4);
    // The encoding is a temporary that lives to the end of the expression; QByteArray copies its
    // four bytes before that.
    QCOMPARE(
        QByteArray(reinterpret_cast<const char *>(encodePreset(" " + text + " ").data.data()), 4),
        data);
}

// The limits are the same as for the 32-bit boxes of the save. "12abc" shows that leading digits
// are not enough, and "-0.6" is refused, not cut to 0.
void TestConfigSave::presetRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("-1") << "-1";
    QTest::newRow("2147483648") << "2147483648";
    QTest::newRow("empty") << "";
    QTest::newRow("abc") << "abc";
    QTest::newRow("12abc") << "12abc";
    QTest::newRow("-0.6") << "-0.6";
}

void TestConfigSave::presetRefused()
{
    QFETCH(QString, text);
    const PresetEncoding e = encodePreset(text);
    QVERIFY(!e.ok);
    QVERIFY(!e.message.isEmpty());
    // The operator has to learn the upper limit from the message, whatever was wrong with the
    // text.
    QVERIFY(e.message.contains(QStringLiteral("2147483647")));
}

QTEST_APPLESS_MAIN(TestConfigSave)
#include "tst_configsave.moc"
