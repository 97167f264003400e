/*
 * Checks the frame helpers byte by byte: building the start-up frames, sealing and checking a CRC,
 * reading and writing big-endian numbers, and filling write requests. Expected frames are written
 * out as hex, so an error common to writer and reader does not cancel out. Each frame test makes
 * its own Module1 and calls buildFrames() before using the arrays, because filling a request
 * relies on the header bytes already being there.
 */
#include "frame.h"
#include "module1.h"

#include <QByteArray>
#include <QTest>

#include <array>
#include <limits>

namespace {
// The length comes from the array type, so the whole frame is copied, CRC bytes included.
template <std::size_t N> QByteArray toBytes(const std::array<uint8_t, N> &a)
{
    return QByteArray(reinterpret_cast<const char *>(a.data()), static_cast<qsizetype>(N));
}

// The non-const data() detaches the array from any shared copy, so writing through the pointer
// changes this one only. The pointer must not be kept across a resize.
uint8_t *bytesOf(QByteArray &a)
{
    return reinterpret_cast<uint8_t *>(a.data());
}
} // namespace

class TestFrame : public QObject {
    Q_OBJECT
private slots:
    void startUpBytes_data();
    void startUpBytes();
    void buildFramesRestoresDirtyFrames();
    void sealWritesCrcLowByteFirst();
    void crcMatches_data();
    void crcMatches();
    void swappedCrcAcceptedOnlyWhenBothBytesAgree();
    void readU31_data();
    void readU31();
    void readU31LeavesValueOnFailure();
    void writeBigEndian();
    void fillPreset_data();
    void fillPreset();
    void fillWriteConfig();
};

void TestFrame::startUpBytes_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");

    Module1 m;
    m.buildFrames();
    QTest::newRow("FrameReadPosition")
        << toBytes(m.FrameReadPosition) << QByteArray::fromHex("00 03 00 15 00 02 D4 1E");
    QTest::newRow("FrameReadConfig")
        << toBytes(m.FrameReadConfig) << QByteArray::fromHex("00 03 00 00 00 15 85 D4");
    QTest::newRow("FrameReadCheck")
        << toBytes(m.FrameReadCheck) << QByteArray::fromHex("00 03 00 17 00 03 B4 1E");
    QTest::newRow("FrameReadVersion")
        << toBytes(m.FrameReadVersion) << QByteArray::fromHex("00 03 00 1B 00 01 F5 DC");
    // Seven header bytes and 40 zeros make 47: 38 data bytes, which is the 0x26 in the header, and
    // two for the CRC. The CRC stays zero until the request is filled.
    QTest::newRow("FrameWriteConfig")
        << toBytes(m.FrameWriteConfig)
        << QByteArray::fromHex("00 10 00 00 00 13 26") + QByteArray(40, '\0');
    // Here the header announces 4 data bytes, so 4 + 2 zeros follow and the frame has 13 bytes.
    QTest::newRow("FramePreset") << toBytes(m.FramePreset)
                                 << QByteArray::fromHex("00 10 00 13 00 02 04") +
                                        QByteArray(6, '\0');
}

void TestFrame::startUpBytes()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    // Comparing hex text rather than raw bytes makes a failure readable.
    QCOMPARE(frame.toHex(' '), expected.toHex(' '));
}

// Calling buildFrames() a second time must restore every byte, header, data and CRC alike, and not
// only the ones that are zero in a new object.
void TestFrame::buildFramesRestoresDirtyFrames()
{
    Module1 m;
    m.buildFrames();
    m.FrameWriteConfig.fill(0xEE);
    m.FramePreset.fill(0xEE);
    m.FrameReadConfig[3] = 0xEE;
    m.buildFrames();
    QCOMPARE(toBytes(m.FrameWriteConfig),
             QByteArray::fromHex("00 10 00 00 00 13 26") + QByteArray(40, '\0'));
    QCOMPARE(toBytes(m.FramePreset),
             QByteArray::fromHex("00 10 00 13 00 02 04") + QByteArray(6, '\0'));
    QCOMPARE(toBytes(m.FrameReadConfig), QByteArray::fromHex("00 03 00 00 00 15 85 D4"));
}

void TestFrame::sealWritesCrcLowByteFirst()
{
    // The six bytes of FrameReadConfig, sealed, give its stored CRC bytes 85 D4;
    // the guard byte after the CRC stays untouched.
    QByteArray f = QByteArray::fromHex("00 03 00 00 00 15 00 00 77");
    // The length counts the bytes before the CRC: with 6 the CRC goes to indexes 6 and 7, and the
    // 77 at index 8 must survive.
    sealFrame(bytesOf(f), 6);
    QCOMPARE(f.toHex(' '), QByteArray("00 03 00 00 00 15 85 d4 77"));

    // The CRC of these nine digits is 0x4B37, so the two bytes appended are 37 and then 4b.
    QByteArray check = QByteArray::fromHex("31 32 33 34 35 36 37 38 39 00 00");
    sealFrame(bytesOf(check), 9);
    QCOMPARE(check.right(2).toHex(' '), QByteArray("37 4b"));
}

void TestFrame::crcMatches_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("matches");

    QTest::newRow("read frame") << QByteArray::fromHex("00 03 00 15 00 02 D4 1E") << true;
    QTest::newRow("CRC high byte first") << QByteArray::fromHex("00 03 00 15 00 02 1E D4") << false;
    QTest::newRow("one data bit flipped")
        << QByteArray::fromHex("00 03 00 15 00 03 D4 1E") << false;
    QTest::newRow("CRC low byte off by one")
        << QByteArray::fromHex("00 03 00 15 00 02 D5 1E") << false;
    // With nine bytes the last two, 1E 55, are taken as the CRC, so a valid frame with one byte
    // too many fails.
    QTest::newRow("trailing byte") << QByteArray::fromHex("00 03 00 15 00 02 D4 1E 55") << false;
    QTest::newRow("check text") << QByteArray::fromHex("31 32 33 34 35 36 37 38 39 37 4B") << true;
    // Neither an empty frame nor a single byte can hold a two-byte CRC; both must be refused by
    // length.
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("one byte") << QByteArray::fromHex("FF") << false;
}

void TestFrame::crcMatches()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, matches);
    // The leading :: is needed because inside the class the plain name finds the test method, not
    // the function under test.
    QCOMPARE(::crcMatches(bytesOf(frame), static_cast<int>(frame.size())), matches);
}

void TestFrame::swappedCrcAcceptedOnlyWhenBothBytesAgree()
{
    // Search a 6-byte body whose CRC has equal bytes: swapping them changes nothing.
    QByteArray frame = QByteArray::fromHex("00 03 04 00 00 00 00 00 00");
    bool found = false;
    // Runs through all values of bytes 5 and 6. Sixteen varying bits pass through a 16-bit CRC one
    // to one, so each CRC value occurs once and the search must meet one with equal bytes.
    for (int v = 0; v < 65536 && !found; ++v) {
        frame[5] = char(v >> 8);
        frame[6] = char(v & 0xFF);
        const int32_t crc = Module1::Crc16(bytesOf(frame), 7);
        // True for a value such as 0x4B4B, where the high and the low byte are the same.
        found = crc / 256 == crc % 256;
    }
    QVERIFY(found);
    // The CRC covers bytes 0 to 6 and lands in 7 and 8, the two compared next.
    sealFrame(bytesOf(frame), 7);
    QCOMPARE(frame.at(7), frame.at(8));
    QVERIFY(::crcMatches(bytesOf(frame), 9));
}

void TestFrame::readU31_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");

    QTest::newRow("00000000") << QByteArray::fromHex("00000000") << true << 0;
    QTest::newRow("00000100") << QByteArray::fromHex("00000100") << true << 256;
    QTest::newRow("12345678") << QByteArray::fromHex("12345678") << true << 0x12345678;
    QTest::newRow("00FFFFFF") << QByteArray::fromHex("00FFFFFF") << true << 0xFFFFFF;
    QTest::newRow("7FFFFFFF") << QByteArray::fromHex("7FFFFFFF") << true
                              << std::numeric_limits<int32_t>::max();
    // From here on the top bit is set, so the number does not fit a signed 32-bit value and must
    // be refused. The 0 in the last column is not compared in these rows.
    QTest::newRow("80000000") << QByteArray::fromHex("80000000") << false << 0;
    QTest::newRow("80000001") << QByteArray::fromHex("80000001") << false << 0;
    QTest::newRow("FFFFFFFF") << QByteArray::fromHex("FFFFFFFF") << false << 0;
}

void TestFrame::readU31()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(int, value);
    // No successful read can give a negative number, so -42 still standing after success would
    // reveal that nothing was stored.
    int32_t got = -42;
    QCOMPARE(::readU31(bytesOf(bytes), got), ok);
    if (ok)
        QCOMPARE(got, value);
}

// A refused number must leave the caller's variable alone, so a caller can keep its previous value
// without a copy.
void TestFrame::readU31LeavesValueOnFailure()
{
    QByteArray top = QByteArray::fromHex("80000000");
    int32_t v = 1234;
    QVERIFY(!::readU31(bytesOf(top), v));
    QCOMPARE(v, 1234);
}

void TestFrame::writeBigEndian()
{
    QByteArray b(6, '\x55');
    // Writing at offset 1 leaves 55 on both sides, which shows that exactly two or four bytes are
    // written.
    writeU16(bytesOf(b) + 1, 0xABCD);
    QCOMPARE(b.toHex(' '), QByteArray("55 ab cd 55 55 55"));
    b.fill('\x55');
    writeU32(bytesOf(b) + 1, 0x7FFFFFFFu);
    QCOMPARE(b.toHex(' '), QByteArray("55 7f ff ff ff 55"));
    // 65536 is 00 01 00 00; its single set byte shows a wrong byte order at once, and the value is
    // then read back with readU31().
    writeU32(bytesOf(b) + 1, 65536u);
    QCOMPARE(b.toHex(' '), QByteArray("55 00 01 00 00 55"));
    int32_t back = 0;
    QVERIFY(::readU31(bytesOf(b) + 1, back));
    QCOMPARE(back, 65536);
}

void TestFrame::fillPreset_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("0") << QByteArray::fromHex("00000000")
                       << QByteArray::fromHex("00 10 00 13 00 02 04 00 00 00 00 B6 4A");
    // 1000 is 0x3E8, so the data bytes are 00 00 03 E8, high byte first, while the CRC behind them
    // has its low byte first.
    QTest::newRow("1000") << QByteArray::fromHex("000003E8")
                          << QByteArray::fromHex("00 10 00 13 00 02 04 00 00 03 E8 B6 F4");
    QTest::newRow("65536") << QByteArray::fromHex("00010000")
                           << QByteArray::fromHex("00 10 00 13 00 02 04 00 01 00 00 E7 8A");
    QTest::newRow("2147483647") << QByteArray::fromHex("7FFFFFFF")
                                << QByteArray::fromHex("00 10 00 13 00 02 04 7F FF FF FF 9E 1E");
}

void TestFrame::fillPreset()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, frame);
    Module1 m;
    m.buildFrames();
    // Data occupies bytes 7 to 10, so index 9 is the third data byte. In the rows for 0 and 65536
    // it must return to 00, which fails if zero bytes are skipped.
    m.FramePreset[9] = 0x55; // left over from an earlier preset
    std::array<uint8_t, Module1::kPresetData> value{};
    std::copy(data.begin(), data.end(), value.begin());
    fillWriteRequest(m.FramePreset, value);
    QCOMPARE(toBytes(m.FramePreset).toHex(' '), frame.toHex(' '));
}

void TestFrame::fillWriteConfig()
{
    Module1 m;
    m.buildFrames();
    std::array<uint8_t, Module1::kWriteConfigData> data{};
    // The bytes run from A0 to C5 without repeating, so data that is shifted, swapped or cut short
    // cannot compare equal.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(0xA0 + i);
    fillWriteRequest(m.FrameWriteConfig, data);
    const QByteArray frame = toBytes(m.FrameWriteConfig);
    QCOMPARE(frame.size(), 47);
    QCOMPARE(frame.left(7).toHex(' '), QByteArray("00 10 00 00 00 13 26"));
    QCOMPARE(frame.mid(7, 38), toBytes(data));
    QVERIFY(::crcMatches(m.FrameWriteConfig.data(), 47));
    // The CRC of bytes 0 to 44, low byte first.
    const int32_t crc = Module1::Crc16(m.FrameWriteConfig, 45);
    QCOMPARE(int(m.FrameWriteConfig[45]), crc % 256);
    QCOMPARE(int(m.FrameWriteConfig[46]), crc / 256);
}

QTEST_APPLESS_MAIN(TestFrame)
#include "tst_frame.moc"
