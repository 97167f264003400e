/*
 * Checks how a raw reply frame is sorted into a ReplyKind from its function byte, its byte count
 * and its length. One table holds the frames and the kind expected of each, and classify() runs
 * the rows through classifyReply. Beside the well-formed replies stand frames that differ from
 * them in one respect, so that a rule dropped from the classifier fails a row of its own.
 */
#include "reply_kind.h"

#include "replies.h"

#include <QTest>

Q_DECLARE_METATYPE(ReplyKind)

namespace {
QByteArray zeros(int n)
{
    return QByteArray(n, '\0');
}

// A sealed 0x03 reply whose byte count claims `count` but carries `data`.
QByteArray readClaiming(int count, const QByteArray &data)
{
    // The CRC is taken over header and data together, so it fits the frame, and the claimed count
    // is the one thing wrong with it.
    QByteArray body = replies::bytes({0x00, 0x03, count});
    return replies::seal(body + data);
}
} // namespace

class TestReplyKind : public QObject {
    Q_OBJECT
private slots:
    void classify_data();
    void classify();
};

void TestReplyKind::classify_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<ReplyKind>("kind");

    QTest::newRow("position") << replies::position(256) << ReplyKind::Position;
    QTest::newRow("configuration") << replies::config(zeros(42)) << ReplyKind::Config;
    QTest::newRow("check") << replies::check({0, 0, 0, 0, 0, 1}) << ReplyKind::Check;
    QTest::newRow("version") << replies::version(22) << ReplyKind::Version;
    // The lengths of these three frames agree with their counts; they are ignored because the
    // count itself is not 4, 42, 6 or 2.
    QTest::newRow("count 8") << replies::read(zeros(8)) << ReplyKind::Ignored;
    QTest::newRow("count 0") << replies::read(QByteArray()) << ReplyKind::Ignored;
    QTest::newRow("count 40") << replies::read(zeros(40)) << ReplyKind::Ignored;

    // A read reply counts only when its length is 5 + byte count: a short run
    // claiming a larger count must not be decoded from stale buffer bytes.
    QTest::newRow("claims 42, carries 4") << readClaiming(42, zeros(4)) << ReplyKind::Ignored;
    QTest::newRow("claims 42, carries 41") << readClaiming(42, zeros(41)) << ReplyKind::Ignored;
    QTest::newRow("claims 6, carries 4") << readClaiming(6, zeros(4)) << ReplyKind::Ignored;
    QTest::newRow("claims 4, carries 2") << readClaiming(4, zeros(2)) << ReplyKind::Ignored;
    // Too long is refused like too short: a count of 2 calls for 7 bytes, and this frame has 9.
    QTest::newRow("claims 2, carries 4") << readClaiming(2, zeros(4)) << ReplyKind::Ignored;
    QTest::newRow("claims 4, carries 6") << readClaiming(4, zeros(6)) << ReplyKind::Ignored;

    QTest::newRow("write ack, configuration")
        << replies::writeAck(0x0000, 19) << ReplyKind::WriteAck;
    QTest::newRow("write ack, preset") << replies::writeAck(0x0013, 2) << ReplyKind::WriteAck;
    // Five bytes, CRC included, are enough for a write acknowledgement; the fields of the full
    // eight-byte frame are not asked for.
    QTest::newRow("write ack, short")
        << replies::seal(replies::bytes({0x00, 0x10, 0x00})) << ReplyKind::WriteAck;
    QTest::newRow("exception 0x83") << replies::exception(0x83, 0x02) << ReplyKind::Exception;
    QTest::newRow("exception 0x83, code 0x0B")
        << replies::exception(0x83, 0x0B) << ReplyKind::Exception;
    // Exceptions to functions other than 0x03 are ignored, even with a code that is accepted
    // behind 0x83.
    QTest::newRow("exception 0x90") << replies::exception(0x90, 0x02) << ReplyKind::Ignored;
    QTest::newRow("exception 0x84") << replies::exception(0x84, 0x02) << ReplyKind::Ignored;
    QTest::newRow("function 0x04")
        << replies::seal(replies::bytes({0x00, 0x04, 0x04, 0, 0, 1, 0})) << ReplyKind::Ignored;
    QTest::newRow("function 0x06")
        << replies::seal(replies::bytes({0x00, 0x06, 0x00, 0x13, 0, 1})) << ReplyKind::Ignored;

    // The slave address does not affect the kind: the next three rows change only that byte
    // against frames accepted at address 0.
    QTest::newRow("address 1") << replies::read(replies::bytes({0, 0, 1, 0}), 0x01)
                               << ReplyKind::Position;
    QTest::newRow("address 0xFF") << replies::read(zeros(42), 0xFF) << ReplyKind::Config;
    QTest::newRow("address 0xF7, exception")
        << replies::seal(replies::bytes({0xF7, 0x83, 0x02})) << ReplyKind::Exception;

    // Four bytes with the CRC are too few, whatever the function byte says: 0x83 and 0x10 are both
    // accepted at five.
    QTest::newRow("4 bytes") << replies::seal(replies::bytes({0x00, 0x83})) << ReplyKind::Ignored;
    QTest::newRow("4 bytes, write ack")
        << replies::seal(replies::bytes({0x00, 0x10})) << ReplyKind::Ignored;
}

void TestReplyKind::classify()
{
    QFETCH(QByteArray, reply);
    QFETCH(ReplyKind, kind);
    QCOMPARE(classifyReply(reinterpret_cast<const uint8_t *>(reply.constData()),
                           static_cast<int>(reply.size())),
             kind);
}

QTEST_APPLESS_MAIN(TestReplyKind)
#include "tst_replykind.moc"
