/*
 * Checks the functions that build register read and write requests and those that recognise the
 * answers to them. The builders are compared with the frames Module1 makes, with hand-written hex
 * and with a CRC from a separate reference routine. The answer tests then use the same builders
 * for their requests and pair them with frames from the replies helpers, whole, damaged or cut
 * short. A test with a _data partner runs once for each row that partner adds. The test functions
 * share no state; a Module1 is made where it is needed, and buildFrames() runs before its frames
 * are read.
 */
#include "module1.h"
#include "reply.h"
#include "request.h"

#include "reference_crc.h"
#include "replies.h"

#include <QTest>

// Lets a test column hold the enum and QFETCH give it back. The macro has to stand outside any
// namespace and ahead of the first addColumn<AnswerKind>.
Q_DECLARE_METATYPE(AnswerKind)

namespace {
QByteArray bytesOf(const std::vector<uint8_t> &v)
{
    // This constructor copies the bytes, so the result stays valid after a temporary vector
    // returned by a builder is gone.
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size()));
}

template <std::size_t N> QByteArray bytesOf(const std::array<uint8_t, N> &a)
{
    return QByteArray(reinterpret_cast<const char *>(a.data()), qsizetype(N));
}

// Gives a finished frame another address: the last two bytes, the old CRC, are cut off, byte 0 is
// replaced and seal() adds a CRC that fits. With byte 0 changed alone, a row would be refused for
// its CRC and say nothing about the address.
QByteArray withAddress(QByteArray frame, int address)
{
    frame = frame.left(frame.size() - 2);
    frame[0] = char(address);
    return replies::seal(frame);
}
} // namespace

class TestRequest : public QObject {
    Q_OBJECT
private slots:
    void readRequestsAtAddressZeroAreTheWindowsFrames_data();
    void readRequestsAtAddressZeroAreTheWindowsFrames();
    void windowsWriteFramesAreWriteRequests();
    void requestsAtOtherAddresses_data();
    void requestsAtOtherAddresses();
    void writeRequestHeaderIsTheFrontOfAWrite();
    void readReplyDataBytes_data();
    void readReplyDataBytes();
    void findAnswer_data();
    void findAnswer();
    void replyRegistersAreHighByteFirst();
    void couldBecomeAnswer_data();
    void couldBecomeAnswer();
};

void TestRequest::readRequestsAtAddressZeroAreTheWindowsFrames_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("frame");
    Module1 m;
    m.buildFrames();
    // The count is in registers of two bytes, so 21 registers mean 42 data bytes in the reply.
    QTest::newRow("configuration") << 0x00 << 21 << bytesOf(m.FrameReadConfig);
    QTest::newRow("position") << 0x15 << 2 << bytesOf(m.FrameReadPosition);
    QTest::newRow("check") << 0x17 << 3 << bytesOf(m.FrameReadCheck);
    QTest::newRow("version") << 0x1B << 1 << bytesOf(m.FrameReadVersion);
}

void TestRequest::readRequestsAtAddressZeroAreTheWindowsFrames()
{
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(QByteArray, frame);
    QCOMPARE(bytesOf(readRequest(0, first, count)), frame);
}

// Filled by a save or a preset, the window's write frames are the writes the
// request builder makes of the same values.
void TestRequest::windowsWriteFramesAreWriteRequests()
{
    Module1 m;
    m.buildFrames();
    std::array<uint8_t, Module1::kWriteConfigData> data{};
    std::vector<uint16_t> values;
    // Gives each byte a value of its own, so that a swapped or shifted byte shows: 0x11, 0x22 and
    // so on to 0xFF at index 14; then the cast drops the carry and index 15 gets 0x10.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(0x11 * (i + 1));
    // Joins two bytes into a register, high byte first: 0x11 and 0x22 become 0x1122. The data
    // length must be even, or data[i + 1] would read past the end.
    for (std::size_t i = 0; i < data.size(); i += 2)
        values.push_back(uint16_t(data[i] << 8 | data[i + 1]));
    fillWriteRequest(m.FrameWriteConfig, data);
    QCOMPARE(bytesOf(m.FrameWriteConfig).toHex(' '),
             bytesOf(writeRequest(0, 0x00, values)).toHex(' '));

    // 0x0001E240 is 123456, split over two registers with the high half first, so 0x0001 goes
    // before 0xE240.
    const std::array<uint8_t, Module1::kPresetData> preset = {0x00, 0x01, 0xE2, 0x40};
    fillWriteRequest(m.FramePreset, preset);
    QCOMPARE(bytesOf(m.FramePreset).toHex(' '),
             bytesOf(writeRequest(0, 0x13, {0x0001, 0xE240})).toHex(' '));
}

void TestRequest::writeRequestHeaderIsTheFrontOfAWrite()
{
    // The seven bytes are address, function 0x10, first register, register count and byte count:
    // 19 registers are 0x0013 and their 38 data bytes 0x26. There is no CRC, because the data
    // still has to follow.
    QCOMPARE(bytesOf(writeRequestHeader(0, 0x00, 19)), QByteArray::fromHex("00100000001326"));
    QCOMPARE(bytesOf(writeRequestHeader(17, 0x13, 2)), QByteArray::fromHex("11100013000204"));
    const std::vector<uint16_t> values = {1, 2, 3};
    QCOMPARE(bytesOf(writeRequest(5, 0x40, values)).left(7),
             bytesOf(writeRequestHeader(5, 0x40, 3)));
}

void TestRequest::readReplyDataBytes_data()
{
    QTest::addColumn<QByteArray>("reply");
    // The expected data length, or -1 where the frame is not a consistent read reply.
    QTest::addColumn<int>("bytes");
    QTest::newRow("2 bytes") << replies::read(QByteArray(2, '\1')) << 2;
    QTest::newRow("42 bytes at 9") << replies::read(QByteArray(42, '\0'), 9) << 42;
    QTest::newRow("250 bytes") << replies::read(QByteArray(250, '\7')) << 250;
    // The claimed count has to equal the frame length less five, for address, function, count and
    // CRC. Here that is 9 - 5 = 4, not 6.
    QTest::newRow("claims 6, carries 4")
        << replies::seal(replies::bytes({0, 3, 6}) + QByteArray(4, '\0')) << -1;
    QTest::newRow("claims 2, carries 4")
        << replies::seal(replies::bytes({0, 3, 2}) + QByteArray(4, '\0')) << -1;
    QTest::newRow("a write acknowledgement") << replies::writeAck(0, 19) << -1;
    QTest::newRow("an exception") << replies::exception(0x83, 2) << -1;
    // Two bytes claimed and two carried, so only the function can cause the refusal.
    QTest::newRow("function 0x04") << replies::seal(replies::bytes({0, 4, 2, 0, 1})) << -1;
    // Address, function and CRC fill the four bytes and leave no room for a byte count.
    QTest::newRow("4 bytes") << replies::seal(replies::bytes({0, 3})) << -1;
}

void TestRequest::readReplyDataBytes()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, bytes);
    // The :: picks the free function; inside the class the plain name would mean this test slot.
    QCOMPARE(::readReplyDataBytes(reinterpret_cast<const uint8_t *>(reply.constData()),
                                  int(reply.size())),
             bytes);
}

void TestRequest::requestsAtOtherAddresses_data()
{
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("body"); // without the CRC
    QTest::newRow("read 21 at 17")
        << bytesOf(readRequest(17, 0x00, 21)) << QByteArray::fromHex("110300000015");
    QTest::newRow("read 0x1B at 247")
        << bytesOf(readRequest(247, 0x1B, 1)) << QByteArray::fromHex("F703001B0001");
    // 1000 is 0x000003E8, so the first register is zero and the second holds 0x03E8.
    QTest::newRow("preset 1000 at 0") << bytesOf(writeRequest(0, 0x13, {0x0000, 0x03E8}))
                                      << QByteArray::fromHex("00100013000204000003E8");
    QTest::newRow("two registers at 17") << bytesOf(writeRequest(17, 0x01, {0x1234, 0xABCD}))
                                         << QByteArray::fromHex("11100001000204"
                                                                "1234ABCD");
}

void TestRequest::requestsAtOtherAddresses()
{
    QFETCH(QByteArray, built);
    QFETCH(QByteArray, body);
    QCOMPARE(built.left(built.size() - 2), body);
    // Checked against the independent CRC, low byte first.
    const uint16_t crc = referenceCrc16(body, body.size());
    QCOMPARE(uint8_t(built.at(built.size() - 2)), uint8_t(crc & 0xFF));
    QCOMPARE(uint8_t(built.at(built.size() - 1)), uint8_t(crc >> 8));
}

void TestRequest::findAnswer_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("run");
    QTest::addColumn<AnswerKind>("kind");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("exceptionCode");
    QTest::addColumn<int>("anyAddress"); // -1: none

    const QByteArray readConfig0 = bytesOf(readRequest(0, 0x00, 21));
    const QByteArray readVersion0 = bytesOf(readRequest(0, 0x1B, 1));
    const QByteArray readVersion17 = bytesOf(readRequest(17, 0x1B, 1));
    std::vector<uint16_t> nineteen(19, 0x0101);
    const QByteArray save0 = bytesOf(writeRequest(0, 0x00, nineteen));
    const QByteArray preset17 = bytesOf(writeRequest(17, 0x13, {0, 5}));
    const QByteArray config = replies::config(QByteArray(42, '\x01'));
    const QByteArray version = replies::version(22);
    const QByteArray ack19 = replies::writeAck(0x00, 19);
    QByteArray badCrc = version;
    // Flips one bit in the last CRC byte and leaves the rest a matching reply.
    badCrc[badCrc.size() - 1] = char(badCrc.at(badCrc.size() - 1) ^ 0x01);

    QTest::newRow("configuration reply")
        << readConfig0 << config << AnswerKind::Reply << 0 << 0 << 0;
    QTest::newRow("version reply") << readVersion0 << version << AnswerKind::Reply << 0 << 0 << 0;
    // With 0 as the any-address, a request to 0 takes a reply from another address, here 9. The
    // next row leaves the any-address out, and the same reply is refused.
    QTest::newRow("address 0 takes the encoder's own address")
        << readVersion0 << withAddress(version, 9) << AnswerKind::Reply << 0 << 0 << 0;
    QTest::newRow("address 0 without an any-address")
        << readVersion0 << withAddress(version, 9) << AnswerKind::None << 0 << 0 << -1;
    // The any-address is the caller's choice and not tied to 0: given as 9, it loosens the address
    // match for requests to 9.
    QTest::newRow("address 9 as the any-address")
        << bytesOf(readRequest(9, 0x1B, 1)) << version << AnswerKind::Reply << 0 << 0 << 9;
    QTest::newRow("address 17 answered by 17")
        << readVersion17 << withAddress(version, 17) << AnswerKind::Reply << 0 << 0 << 0;
    // The any-address is 0 here, but the request went to 17, so the reply's address has to match
    // exactly.
    QTest::newRow("address 17 answered by 16")
        << readVersion17 << withAddress(version, 16) << AnswerKind::None << 0 << 0 << 0;
    QTest::newRow("read exception")
        << readVersion0 << replies::exception(0x83, 0x02) << AnswerKind::Exception << 0 << 2 << 0;
    // An exception carries the request's function with the top bit set: 0x10 becomes 0x90 for a
    // write, as 0x03 becomes 0x83 for a read.
    QTest::newRow("write exception")
        << save0 << replies::exception(0x90, 0x04) << AnswerKind::Exception << 0 << 4 << 0;
    QTest::newRow("exception to the other function")
        << readVersion0 << replies::exception(0x90, 0x02) << AnswerKind::None << 0 << 0 << 0;
    // Six data bytes are three registers, where the request asked for one.
    QTest::newRow("reply with another register count")
        << readVersion0 << replies::check({0, 0, 0, 0, 0, 1}) << AnswerKind::None << 0 << 0 << 0;
    QTest::newRow("bad CRC") << readVersion0 << badCrc << AnswerKind::None << 0 << 0 << 0;
    // The 8 bytes of the read request come back first, so the reply starts at offset 8.
    QTest::newRow("echo then reply")
        << readVersion0 << readVersion0 + version << AnswerKind::Reply << 8 << 0 << 0;
    // The echo has a valid CRC and the right function. Its third byte is 0x00, the high half of
    // register 0x001B, where a reply with one register has the byte count 2.
    QTest::newRow("only the echo")
        << readVersion0 << readVersion0 << AnswerKind::None << 0 << 0 << 0;
    QTest::newRow("save acknowledged") << save0 << ack19 << AnswerKind::Reply << 0 << 0 << 0;
    // The echo of this write is 7 header bytes, 38 data bytes and 2 CRC bytes, 47 in all.
    QTest::newRow("47-byte echo then acknowledgement")
        << save0 << save0 + ack19 << AnswerKind::Reply << 47 << 0 << 0;
    // An acknowledgement repeats the first register and the count, and both differ from the 0x00
    // and 19 of the save.
    QTest::newRow("acknowledgement of other registers")
        << save0 << replies::writeAck(0x13, 2) << AnswerKind::None << 0 << 0 << 0;
    QTest::newRow("preset acknowledged by 17")
        << preset17 << withAddress(replies::writeAck(0x13, 2), 17) << AnswerKind::Reply << 0 << 0
        << 0;
    QTest::newRow("read reply to a write")
        << preset17 << withAddress(version, 17) << AnswerKind::None << 0 << 0 << 0;
    QTest::newRow("not a request")
        << QByteArray::fromHex("0003") << version << AnswerKind::None << 0 << 0 << 0;
}

void TestRequest::findAnswer()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, run);
    QFETCH(AnswerKind, kind);
    QFETCH(int, offset);
    QFETCH(int, exceptionCode);
    QFETCH(int, anyAddress);
    const std::vector<uint8_t> req(request.begin(), request.end());
    const Answer a =
        ::findAnswer(req, reinterpret_cast<const uint8_t *>(run.constData()), int(run.size()),
                     anyAddress < 0 ? std::nullopt : std::optional<uint8_t>(uint8_t(anyAddress)));
    QCOMPARE(a.kind, kind);
    // The row's other values are fillers when no answer is expected.
    if (kind == AnswerKind::None)
        return;
    QCOMPARE(a.offset, offset);
    // The answer has to reach the end of the run: in the row with the echo before the version
    // reply, 15 - 8 = 7 bytes.
    QCOMPARE(a.length, int(run.size()) - offset);
    QCOMPARE(int(a.exceptionCode), exceptionCode);
}

void TestRequest::replyRegistersAreHighByteFirst()
{
    const QByteArray reply = replies::read(QByteArray::fromHex("0102FFFE0000"));
    const auto values =
        replyRegisters(reinterpret_cast<const uint8_t *>(reply.constData()), int(reply.size()));
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into more macro arguments.
    QCOMPARE(values, (std::vector<uint16_t>{0x0102, 0xFFFE, 0x0000}));
}

// The rows ask whether a run that is still growing may yet turn into an answer: true while the
// bytes so far fit and more are due, false once the answer is complete or can no longer come.
void TestRequest::couldBecomeAnswer_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("run");
    QTest::addColumn<bool>("could");
    const QByteArray position = bytesOf(readRequest(0, 0x15, 2));
    const QByteArray at17 = bytesOf(readRequest(17, 0x15, 2));
    const QByteArray preset = bytesOf(writeRequest(0, 0x13, {0, 5}));
    const QByteArray reply = replies::position(7); // 9 bytes
    // Columns have to be added before the first newRow(), so this one must stay ahead of the row()
    // calls.
    QTest::addColumn<bool>("anyAddressZero");
    const auto row = [](const char *name, const QByteArray &request, const QByteArray &run,
                        bool could) { QTest::newRow(name) << request << run << could << true; };
    row("nothing yet", position, {}, true);
    row("the first byte", position, reply.left(1), true);
    row("all but the CRC", position, reply.left(7), true);
    row("all but the last byte", position, reply.chopped(1), true);
    row("complete", position, reply, false);
    row("longer than an answer", position, reply + '\0', false);
    row("another function", position, QByteArray::fromHex("0004"), false);
    row("exception so far", position, QByteArray::fromHex("0083"), true);
    row("exception complete", position, replies::exception(0x83, 2), false);
    // Two registers were requested, so the byte count has to be 4; the 6 settles it at the third
    // byte.
    row("byte count of another read", position, QByteArray::fromHex("000306"), false);
    row("another address at address 17", at17, QByteArray::fromHex("10"), false);
    row("any address at address 0", position, QByteArray::fromHex("11"), true);
    QTest::newRow("another address at address 0, no any-address")
        << position << QByteArray::fromHex("11") << false << false;
    // These five bytes, 00 10 00 13 00, also begin the acknowledgement, which repeats function,
    // first register and count.
    row("part of the echo", preset, preset.left(5), true);
    // The echo takes 13 bytes here, and the three after it are weighed as the start of an answer.
    row("the echo, then part of the answer", preset, preset + QByteArray::fromHex("001000"), true);
    row("write acknowledgement short of its CRC", preset, QByteArray::fromHex("001000130002"),
        true);
}

void TestRequest::couldBecomeAnswer()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, run);
    QFETCH(bool, could);
    QFETCH(bool, anyAddressZero);
    const std::vector<uint8_t> r(request.begin(), request.end());
    QCOMPARE(::couldBecomeAnswer(r, reinterpret_cast<const uint8_t *>(run.constData()),
                                 int(run.size()),
                                 anyAddressZero ? std::optional<uint8_t>(0) : std::nullopt),
             could);
}

// Runs the slots with a QCoreApplication and no GUI. The .moc include below is needed because a
// class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRequest)
#include "tst_request.moc"
