/*
 * Checks how replies turn into values and display text, first one decoder at a time and then
 * through the whole of decodeReply. A table slot builds frames with the replies helpers, and the
 * slot it serves decodes one row at a time and compares. The single decoders get a bare pointer,
 * so their rows hold enough bytes for them; decodeReply gets the length too, and its table
 * therefore also holds frames that are too short for what they claim.
 */
#include "replies.h"
#include "reply_decode.h"

#include <QTest>

class TestReplyDecode : public QObject {
    Q_OBJECT
private slots:
    void position_data();
    void position();
    void check_data();
    void check();
    void version_data();
    void version();
    void decodeReply_data();
    void decodeReply();
};

namespace {
// The pointer is borrowed from the frame. Where the frame is a temporary, as in the calls below,
// it is valid until the end of the full expression and must not be kept longer.
const uint8_t *bytesOf(const QByteArray &frame)
{
    return reinterpret_cast<const uint8_t *>(frame.constData());
}
} // namespace

// The four bytes are one big-endian number: 00 00 01 00 is 256. With the top bit set decoding
// yields no value, so 7F FF FF FF is the largest accepted. In the refused rows the value column is
// a filler that position() does not read.
void TestReplyDecode::position_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("00 00 01 00") << replies::bytes({0, 0, 1, 0}) << true << 256;
    QTest::newRow("zero") << replies::bytes({0, 0, 0, 0}) << true << 0;
    QTest::newRow("7F FF FF FF") << replies::bytes({0x7F, 0xFF, 0xFF, 0xFF}) << true << 2147483647;
    QTest::newRow("80 00 00 00") << replies::bytes({0x80, 0, 0, 0}) << false << 0;
    QTest::newRow("FF FF FF FF") << replies::bytes({0xFF, 0xFF, 0xFF, 0xFF}) << false << 0;
}

void TestReplyDecode::position()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, ok);
    QFETCH(int, value);
    const auto decoded = decodePosition(bytesOf(replies::read(data)));
    QCOMPARE(decoded.has_value(), ok);
    if (ok)
        QCOMPARE(*decoded, value);
}

// One set bit at either end of the six bytes is enough for Pass, so a scan that stops short at the
// first or last byte shows up here.
void TestReplyDecode::check_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");
    QTest::newRow("all zero") << replies::bytes({0, 0, 0, 0, 0, 0}) << "Fail";
    QTest::newRow("last byte") << replies::bytes({0, 0, 0, 0, 0, 1}) << "Pass";
    QTest::newRow("first byte") << replies::bytes({0x80, 0, 0, 0, 0, 0}) << "Pass";
}

void TestReplyDecode::check()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    // The CRC after the six bytes must not count as a set byte.
    QCOMPARE(checkText(decodeCheck(bytesOf(replies::read(data)))), text);
}

// The number is padded with zeros to four digits but not cut: 22 gives Ver0022, while 12345 keeps
// its five digits.
void TestReplyDecode::version_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "Ver0000";
    QTest::newRow("7") << 7 << "Ver0007";
    QTest::newRow("22") << 22 << "Ver0022";
    QTest::newRow("12345") << 12345 << "Ver12345";
    QTest::newRow("65535") << 65535 << "Ver65535";
}

void TestReplyDecode::version()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    const int decoded = decodeVersion(bytesOf(replies::version(value)));
    QCOMPARE(decoded, value);
    QCOMPARE(versionText(decoded), text);
}

void TestReplyDecode::decodeReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("text");

    using namespace replies;
    // Inside this class position, check and version name test slots, which hide the namespace's
    // functions in spite of the using directive; those three are therefore written with replies::
    // below.
    const auto row = [](const char *name, const QByteArray &reply, ReplyKind kind, bool failed,
                        const char *text) {
        QTest::newRow(name) << reply << int(kind) << failed << QString::fromUtf8(text);
    };
    row("position 256", read(bytes({0x00, 0x00, 0x01, 0x00})), ReplyKind::Position, false, "256");
    row("position max", replies::position(2147483647), ReplyKind::Position, false, "2147483647");
    row("position top bit", read(bytes({0x80, 0x00, 0x00, 0x01})), ReplyKind::Position, true, "");
    row("slave address 5", read(bytes({0, 0, 0, 9}), 5), ReplyKind::Position, false, "9");
    row("check all zero", replies::check({0, 0, 0, 0, 0, 0}), ReplyKind::Check, false, "Fail");
    row("check last byte", replies::check({0, 0, 0, 0, 0, 1}), ReplyKind::Check, false, "Pass");
    row("version 22", replies::version(22), ReplyKind::Version, false, "Ver0022");
    row("configuration", config(QByteArray(42, '\x80')), ReplyKind::Config, false, "");
    row("write ack", writeAck(0, 19), ReplyKind::WriteAck, false, "");
    row("exception 0x83", exception(), ReplyKind::Exception, false, "");
    // 0x90 is function 0x10 with 0x80 added. Unlike 0x83, the exception to a read, it is ignored.
    row("exception 0x90", exception(0x90), ReplyKind::Ignored, false, "");
    row("byte count 8", read(QByteArray(8, char(1))), ReplyKind::Ignored, false, "");
    row("function 0x04", seal(bytes({0x00, 0x04, 0x04, 0x00, 0x00, 0x00, 0x05})),
        ReplyKind::Ignored, false, "");
    // With its CRC this frame has 6 bytes where a byte count of 4 calls for 9, so decoding it
    // would read past its end.
    row("claims a position, carries one byte", seal(bytes({0x00, 0x03, 4, 0x01})),
        ReplyKind::Ignored, false, "");
}

void TestReplyDecode::decodeReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, kind);
    QFETCH(bool, failed);
    QFETCH(QString, text);
    // The leading :: reaches the free function, which the slot of the same name hides here.
    const DecodedReply d = ::decodeReply(bytesOf(reply), int(reply.size()));
    QCOMPARE(int(d.kind), kind);
    QCOMPARE(d.failed, failed);
    QCOMPARE(d.text, text);
}

QTEST_GUILESS_MAIN(TestReplyDecode)
#include "tst_replydecode.moc"
