/*
 * Checks Module1::Crc16 in three ways: against fixed known values, against the CRC bytes stored in
 * the request frames, and against a separate table-driven calculation on random data. The results
 * are numbers, while frames carry the low byte first, so 0x1ED4 appears in a frame as D4 1E. Data
 * functions supply rows to the test of the same name, and the stored frames must be made with
 * buildFrames() before they are read.
 */
#include "frame.h"
#include "module1.h"

#include <QByteArray>
#include <QTest>

#include <array>
#include <random>

namespace {
// Independent CRC-16/MODBUS: one 16-bit register, a 256-entry table built from
// the reflected polynomial 0xA001, initial value 0xFFFF, no final XOR.
class TableCrc {
public:
    // Entry i is what eight single-bit steps make of i: shift right, and XOR the polynomial in
    // when the bit shifted out was 1. For i = 0x80 seven shifts leave 1, and the eighth gives
    // 0xA001.
    TableCrc()
    {
        for (unsigned i = 0; i < 256; ++i) {
            uint16_t c = static_cast<uint16_t>(i);
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? static_cast<uint16_t>((c >> 1) ^ 0xA001u)
                             : static_cast<uint16_t>(c >> 1);
            m_table[i] = c;
        }
    }
    // The low byte of the register, XORed with the data byte, picks the entry, and the high byte
    // moves down. With n = 0 the loop does not run and the result is 0xFFFF.
    uint16_t operator()(const uint8_t *data, int n) const
    {
        uint16_t crc = 0xFFFF;
        for (int i = 0; i < n; ++i)
            crc = static_cast<uint16_t>((crc >> 8) ^ m_table[(crc ^ data[i]) & 0xFFu]);
        return crc;
    }

private:
    std::array<uint16_t, 256> m_table{};
};

const uint8_t *bytesOf(const QByteArray &a)
{
    return reinterpret_cast<const uint8_t *>(a.constData());
}
} // namespace

class TestCrc16 : public QObject {
    Q_OBJECT
private slots:
    void checkValue();
    void emptyIsInitialValue();
    void knownFrames_data();
    void knownFrames();
    void storedReadFrameCrcs_data();
    void storedReadFrameCrcs();
    void coversOnlyFirstNBytes();
    void arrayOverloadRejectsCountsOutsideTheArray();
    void matchesTableDrivenCrc();
};

void TestCrc16::checkValue()
{
    // The nine digits are the customary check input for CRC algorithms; for the MODBUS variant the
    // result is 0x4B37.
    const QByteArray text("123456789");
    QCOMPARE(Module1::Crc16(bytesOf(text), 9), 0x4B37);
}

void TestCrc16::emptyIsInitialValue()
{
    // The array holds a non-zero byte so that a routine which reads it despite the count of 0
    // would return something other than 0xFFFF.
    const uint8_t none[1] = {0x55};
    QCOMPARE(Module1::Crc16(none, 0), 0xFFFF);
}

void TestCrc16::knownFrames_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("crc");

    // Request frames with CRCs published in MODBUS documentation.
    const auto row = [](const char *hex, int crc) {
        // The hex text serves as row name as well as data; fromHex skips the blanks.
        QTest::newRow(hex) << QByteArray::fromHex(hex) << crc;
    };
    row("11 03 00 6B 00 03", 0x8776);
    row("01 03 00 00 00 01", 0x0A84);
    row("01 03 00 00 00 0A", 0xCDC5);
}

void TestCrc16::knownFrames()
{
    QFETCH(QByteArray, body);
    QFETCH(int, crc);
    QCOMPARE(Module1::Crc16(bytesOf(body), static_cast<int16_t>(body.size())), crc);
}

void TestCrc16::storedReadFrameCrcs_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("crc");

    Module1 m;
    m.buildFrames();
    const auto row = [](const char *name, const std::array<uint8_t, 8> &f, int crc) {
        QTest::newRow(name) << QByteArray(reinterpret_cast<const char *>(f.data()), 8) << crc;
    };
    row("FrameReadPosition", m.FrameReadPosition, 0x1ED4);
    row("FrameReadConfig", m.FrameReadConfig, 0xD485);
    row("FrameReadCheck", m.FrameReadCheck, 0x1EB4);
    row("FrameReadVersion", m.FrameReadVersion, 0xDCF5);
}

void TestCrc16::storedReadFrameCrcs()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, crc);
    const uint8_t *f = bytesOf(frame);

    // Only the first six bytes are covered, since bytes 6 and 7 are the CRC itself. For 0x1ED4 the
    // remainder by 256 is 0xD4 at index 6 and the quotient is 0x1E at index 7.
    const int32_t over6 = Module1::Crc16(f, 6);
    QCOMPARE(over6, crc);
    QCOMPARE(int(f[6]), over6 % 256);
    QCOMPARE(int(f[7]), over6 / 256);
    // A frame followed by its own CRC, low byte first, leaves a zero remainder.
    QCOMPARE(Module1::Crc16(f, 8), 0);
}

// Places a complete 8-byte frame at the start of a larger array and changes everything behind it.
// The CRC over 8 bytes must stay 0, the value a sealed frame gives.
void TestCrc16::coversOnlyFirstNBytes()
{
    Module1 m;
    m.buildFrames();
    std::array<uint8_t, 47> big{};
    std::copy(m.FrameReadConfig.begin(), m.FrameReadConfig.end(), big.begin());
    const int32_t before = Module1::Crc16(big, 8);
    for (std::size_t i = 8; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(0xA5 ^ i);
    QCOMPARE(Module1::Crc16(big, 8), before);
    QCOMPARE(Module1::Crc16(big, 8), 0);
    // The register is 0 after eight bytes and the ninth is 0xA5 ^ 8 = 0xAD, so taking it in must
    // give a non-zero result.
    QVERIFY(Module1::Crc16(big, 9) != before);
}

// A rejected count gives -1, which cannot be mistaken for a CRC because those run from 0 to 65535.
// The accepted count 8 is the full array, the largest one allowed.
void TestCrc16::arrayOverloadRejectsCountsOutsideTheArray()
{
    const std::array<uint8_t, 8> frame{0x00, 0x03, 0x00, 0x15, 0x00, 0x02, 0xD4, 0x1E};
    QCOMPARE(Module1::Crc16(frame, 8), 0);
    QCOMPARE(Module1::Crc16(frame, 9), -1);
    QCOMPARE(Module1::Crc16(frame, -1), -1);
}

void TestCrc16::matchesTableDrivenCrc()
{
    const TableCrc reference;
    // The fixed seed repeats the same buffers on each run with the same library, so a reported
    // round can be reproduced.
    std::mt19937 gen(20240611u);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 300);

    std::vector<uint8_t> buf;
    // Rounds 0, 500, 1000 and 1500 use 32767 bytes; the others use 0 to 300.
    for (int round = 0; round < 2000; ++round) {
        // A few long buffers too, up to the largest count the signed 16-bit n allows.
        const int n = round % 500 == 0 ? 32767 : length(gen);
        // The extra byte keeps the buffer non-empty when n is 0, and being random it would usually
        // show up in the result if a routine read one byte too far.
        buf.resize(static_cast<std::size_t>(n) + 1);
        for (uint8_t &b : buf)
            b = static_cast<uint8_t>(byte(gen));
        const int32_t got = Module1::Crc16(buf.data(), static_cast<int16_t>(n));
        const uint16_t want = reference(buf.data(), n);
        // Module1::Crc16 is the required name of the RTU routine.
        if (crc16(buf.data(), n) != got)
            QFAIL(
                qPrintable(QStringLiteral("round %1: crc16 and Module1::Crc16 differ").arg(round)));
        if (got != want)
            QFAIL(qPrintable(QStringLiteral("round %1, n %2: got %3, want %4")
                                 .arg(round)
                                 .arg(n)
                                 .arg(got, 4, 16, QLatin1Char('0'))
                                 .arg(want, 4, 16, QLatin1Char('0'))));
    }
}

QTEST_APPLESS_MAIN(TestCrc16)
#include "tst_crc16.moc"
