/*
 * Checks how a configuration reply is decoded into the values the window shows. A reply is built
 * from a register image, decoded in one pass and turned into a list of strings in display order,
 * which is compared with a fixed list. The failure tests change one register of an otherwise good
 * reply and expect the decoding to stop there, so what they get is a prefix of the full list. The
 * sample image and the full list belong together: a value changed in one has to be changed in the
 * other.
 */
#include "config_display.h"

#include "replies.h"

#include <QTest>

namespace {
// The 21 registers 0x00-0x14 of a configuration reply, high byte first.
class Registers {
public:
    // Two bytes for each register, so one that is never set reads as 0. set16 takes a register up
    // to 0x14, set32 one up to 0x13.
    Registers() : m_bytes(42, '\0') {}
    Registers &set16(int reg, int value)
    {
        m_bytes[2 * reg] = char(value >> 8);
        m_bytes[2 * reg + 1] = char(value & 0xFF);
        return *this;
    }
    // Splits the value over two registers, high half first: 0x12345678 at 0x13 puts 0x1234 in 0x13
    // and 0x5678 in 0x14.
    Registers &set32(int reg, uint32_t value)
    {
        set16(reg, int(value >> 16));
        return set16(reg + 1, int(value & 0xFFFF));
    }
    QByteArray reply() const { return replies::config(m_bytes); }

private:
    QByteArray m_bytes;
};

// Every control at a distinct value; list registers carry junk in their high byte.
Registers fullConfig()
{
    Registers r;
    r.set16(0x00, 0xFFFF)          // Text1
        .set16(0x01, 0xAB05)       // Combo2: 115200
        .set16(0x02, 0xFF02)       // Combo8: EVEN
        .set16(0x03, 0x8004)       // Combo3: code 4, 被动
        .set16(0x04, 0x0101)       // Combo4: 多圈
        .set16(0x05, 0x7F02)       // Combo5: 测速
        .set16(0x06, 0x0001)       // Combo6: 逆时针
        .set16(0x07, 3600)         // Text4
        .set16(0x08, 0x1001)       // Combo7: 7组
        .set16(0x09, 0)            // Text5
        .set16(0x0A, 1)            // Text6
        .set32(0x0B, 0x7FFFFFFFu)  // Text2
        .set32(0x0D, 0)            // Text3
        .set32(0x0F, 256)          // Text7
        .set32(0x11, 0x01000000u)  // Text8
        .set32(0x13, 0x12345678u); // Text9
    return r;
}

ConfigDecoding plan(const QByteArray &reply)
{
    // decodeConfig gets a bare pointer with no length, so the reply has to be complete and has to
    // live through the call.
    return decodeConfig(reinterpret_cast<const uint8_t *>(reply.constData()));
}

// The window's name of each field, so that the rows read as the window shows them.
QString nameOf(Field f)
{
    // Indexed by the numeric value of Field, so the names follow the enumeration and not the
    // display order. Field::Position has no name here.
    static const char *const names[] = {"Text1",  "Combo2", "Combo8", "Combo3", "Combo4", "Combo5",
                                        "Combo6", "Text4",  "Combo7", "Text5",  "Text6",  "Text2",
                                        "Text3",  "Text7",  "Text8",  "Text9"};
    return QString::fromLatin1(names[int(f)]);
}

// The fields a decoding holds, in display order: a list's entry as "#n".
QStringList describe(const ConfigDecoding &p)
{
    QStringList out;
    for (Field f : displayOrder()) {
        const FieldValue v = p.config[f];
        // An empty value was not decoded. Leaving it out is what makes the list of a failed
        // decoding shorter.
        if (!v)
            continue;
        out << (isListKind(configField(f).kind) ? QStringLiteral("%1=#%2").arg(nameOf(f)).arg(*v)
                                                : QStringLiteral("%1=%2").arg(nameOf(f)).arg(*v));
    }
    return out;
}

// Combo3 is #1 because code 4 means entry 1, and Text9 is 0x12345678 in decimal. The order
// matters, since the failure test takes the first entries as its expectation.
const QStringList kFullSteps = {
    "Combo2=#5", "Combo3=#1",   "Combo4=#1",        "Combo5=#2",       "Combo6=#1",  "Combo7=#1",
    "Combo8=#2", "Text1=65535", "Text2=2147483647", "Text3=0",         "Text4=3600", "Text5=0",
    "Text6=1",   "Text7=256",   "Text8=16777216",   "Text9=305419896",
};
} // namespace

class TestConfigDisplay : public QObject {
    Q_OBJECT
private slots:
    void fullReplyShowsEveryControl();
    void eachFieldDecodesAlone();
    void protocolCode_data();
    void protocolCode();
    void failureStopsAtItsStep_data();
    void failureStopsAtItsStep();
};

void TestConfigDisplay::fullReplyShowsEveryControl()
{
    const ConfigDecoding p = plan(fullConfig().reply());
    QVERIFY(p.failed == nullptr);
    QCOMPARE(describe(p), kFullSteps);
}

// decodeField gives each field whatever the others hold: a field that cannot
// be shown hides none of the rest.
void TestConfigDisplay::eachFieldDecodesAlone()
{
    // Baud entry 6 is one past the last. 0x8000 over the unchanged low half 0xFFFF makes the cycle
    // value 0x8000FFFF, too big for a signed 32-bit number. The reply stays in a variable because
    // bytes points into it.
    const QByteArray reply = fullConfig().set16(0x01, 6).set16(0x0B, 0x8000).reply();
    const auto *bytes = reinterpret_cast<const uint8_t *>(reply.constData());
    const ConfigDecoding full = plan(fullConfig().reply());
    for (const ConfigField &f : configFields()) {
        const FieldValue v = decodeField(bytes, f);
        if (f.field == Field::Baud || f.field == Field::Cycle)
            QVERIFY2(!v, f.caption);
        else
            QCOMPARE(v, full.config[f.field]);
    }
}

// Codes 0 to 2 and 3 to 5 give the same three entries, and the high byte is ignored, so 0xFF05
// counts as 5.
void TestConfigDisplay::protocolCode_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("entry");

    QTest::newRow("0") << 0x0000 << 0;
    QTest::newRow("1") << 0x0001 << 1;
    QTest::newRow("2") << 0x0002 << 2;
    QTest::newRow("3") << 0x0003 << 0;
    QTest::newRow("4") << 0x0004 << 1;
    QTest::newRow("5") << 0x0005 << 2;
    QTest::newRow("5, high byte FF") << 0xFF05 << 2;
}

void TestConfigDisplay::protocolCode()
{
    QFETCH(int, reg);
    QFETCH(int, entry);
    const ConfigDecoding p = plan(fullConfig().set16(0x03, reg).reply());
    QVERIFY(p.failed == nullptr);
    QCOMPARE(p.config.protocol, FieldValue(entry));
}

// stepsDone is the place of the failing field in display order, not its register: Combo8 is
// register 0x02 but comes after six other lists, hence 6. Text1, Text4, Text5 and Text6 have no
// row, as any 16-bit value is in range for them.
void TestConfigDisplay::failureStopsAtItsStep_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("failed");
    QTest::addColumn<int>("stepsDone");

    QTest::newRow("Combo2 at 6") << 0x01 << 6 << "Combo2" << 0;
    QTest::newRow("Combo2 at FF") << 0x01 << 0x00FF << "Combo2" << 0;
    QTest::newRow("protocol code 6") << 0x03 << 6 << "Combo3" << 1;
    QTest::newRow("protocol code FF") << 0x03 << 0x00FF << "Combo3" << 1;
    QTest::newRow("Combo4 at 2") << 0x04 << 2 << "Combo4" << 2;
    QTest::newRow("Combo5 at 3") << 0x05 << 3 << "Combo5" << 3;
    QTest::newRow("Combo6 at 2") << 0x06 << 2 << "Combo6" << 4;
    QTest::newRow("Combo7 at 2") << 0x08 << 2 << "Combo7" << 5;
    QTest::newRow("Combo8 at 3") << 0x02 << 3 << "Combo8" << 6;
    // The high register of a 32-bit value carries its top bit.
    QTest::newRow("Text2 top bit") << 0x0B << 0x8000 << "Text2" << 8;
    QTest::newRow("Text3 top bit") << 0x0D << 0x8000 << "Text3" << 9;
    QTest::newRow("Text7 top bit") << 0x0F << 0xFFFF << "Text7" << 13;
    QTest::newRow("Text8 top bit") << 0x11 << 0x8000 << "Text8" << 14;
    QTest::newRow("Text9 top bit") << 0x13 << 0x8000 << "Text9" << 15;
}

void TestConfigDisplay::failureStopsAtItsStep()
{
    QFETCH(int, reg);
    QFETCH(int, value);
    QFETCH(QString, failed);
    QFETCH(int, stepsDone);

    const ConfigDecoding p = plan(fullConfig().set16(reg, value).reply());
    // Leaves the test on failure, so the next line does not follow a null pointer.
    QVERIFY(p.failed != nullptr);
    QCOMPARE(nameOf(p.failed->field), failed);
    // The exact match shows both that the fields before the failure are kept and that those after
    // it stay empty.
    QCOMPARE(describe(p), kFullSteps.mid(0, stepsDone));
}

// Runs without an application object, as the decoding needs neither an event loop nor widgets.
QTEST_APPLESS_MAIN(TestConfigDisplay)
#include "tst_configdisplay.moc"
