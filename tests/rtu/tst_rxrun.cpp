/*
 * Checks how judgeRun() decides whether a run of received bytes is an acceptable frame, with or
 * without an echo of the last sent frame in front. The rows join request frames from Module1 with
 * replies from the helpers, and judge() hands each run over with the sent frame, or with a null
 * pointer when no echo is configured. An accepted run reports where the reply starts and how long
 * it is.
 */
#include "module1.h"
#include "rx_run.h"

#include "replies.h"

#include <QTest>

namespace {
template <std::size_t N> QByteArray toBytes(const std::array<uint8_t, N> &a)
{
    return QByteArray(reinterpret_cast<const char *>(a.data()), static_cast<qsizetype>(N));
}

// Returns a Module1 whose frames are already built, so a caller cannot read them too early. Each
// call gives a separate object.
Module1 frames()
{
    Module1 m;
    m.buildFrames();
    return m;
}
} // namespace

class TestRxRun : public QObject {
    Q_OBJECT
private slots:
    void judge_data();
    void judge();
};

void TestRxRun::judge_data()
{
    QTest::addColumn<QByteArray>("run");
    QTest::addColumn<QByteArray>("lastSent"); // empty: no echo configured
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("length");

    const Module1 m = frames();
    const QByteArray readPos = toBytes(m.FrameReadPosition);
    const QByteArray readConfig = toBytes(m.FrameReadConfig);
    // A second object, because filling its write frame changes it, while m stays const.
    Module1 w = frames();
    std::array<uint8_t, Module1::kWriteConfigData> address1{};
    address1[1] = 0x01;
    fillWriteRequest(w.FrameWriteConfig, address1);
    const QByteArray writeConfig = toBytes(w.FrameWriteConfig);

    const QByteArray position = replies::position(256);
    const QByteArray config = replies::config(QByteArray(42, '\x01'));
    const QByteArray exception = replies::exception();
    const QByteArray ack = replies::writeAck(0, 19);
    QByteArray badCrc = position;
    badCrc[badCrc.size() - 1] = char(badCrc.at(badCrc.size() - 1) ^ 0x01);
    // Two bytes and a CRC: the CRC is right, so the length alone causes the refusal. The exception
    // reply, at 5 bytes, is accepted.
    const QByteArray fourBytes = replies::seal(replies::bytes({0x00, 0x83}));
    // Has the shape of a position reply, with a byte count of 4, but ends in 12 34 where the CRC
    // belongs.
    const QByteArray garbage = QByteArray::fromHex("00 03 04 00 00 01 00 12 34");

    QTest::newRow("reply, no echo configured")
        << position << QByteArray() << true << 0 << int(position.size());
    QTest::newRow("reply, echo configured but absent")
        << position << readPos << true << 0 << int(position.size());
    QTest::newRow("exception reply, 5 bytes") << exception << readPos << true << 0 << 5;
    QTest::newRow("4 bytes with valid CRC") << fourBytes << QByteArray() << false << 0 << 0;
    QTest::newRow("bad CRC") << badCrc << QByteArray() << false << 0 << 0;
    QTest::newRow("bad CRC, echo configured") << badCrc << readPos << false << 0 << 0;
    QTest::newRow("empty run") << QByteArray() << readPos << false << 0 << 0;

    QTest::newRow("echo then position reply")
        << readPos + position << readPos << true << 8 << int(position.size());
    QTest::newRow("echo then configuration reply")
        << readConfig + config << readConfig << true << 8 << int(config.size());
    QTest::newRow("echo then exception reply") << readPos + exception << readPos << true << 8 << 5;
    QTest::newRow("47-byte echo then write ack")
        << writeConfig + ack << writeConfig << true << 47 << int(ack.size());
    // A read frame carries a valid CRC itself, so only the echo rule keeps it out.
    QTest::newRow("only the echo") << readPos << readPos << false << 0 << 0;
    QTest::newRow("only the 47-byte echo") << writeConfig << writeConfig << false << 0 << 0;
    QTest::newRow("echo then garbage") << readPos + garbage << readPos << false << 0 << 0;
    QTest::newRow("echo then bad CRC") << readPos + badCrc << readPos << false << 0 << 0;
    QTest::newRow("echo then 4 bytes") << readPos + fourBytes << readPos << false << 0 << 0;
    QByteArray nearEcho = readPos;
    // Index 7 is the last byte of the 8-byte read frame, so the first seven still match the echo.
    nearEcho[7] = char(nearEcho.at(7) ^ 0x01);
    // One differing byte means that no echo is cut off. The run is then judged as a whole, 8 + 9 =
    // 17 bytes, and fails.
    QTest::newRow("echo with its last byte changed then reply")
        << nearEcho + position << readPos << false << 0 << 0;
    QTest::newRow("echo of another frame then reply")
        << readConfig + position << readPos << false << 0 << 0;
    // With no echo to compare, a sound CRC and enough bytes suffice, so the sent frame itself
    // passes with all 8 bytes. Whether it answers a request is not judged here.
    QTest::newRow("read frame, no echo configured") << readPos << QByteArray() << true << 0 << 8;
    // The same bytes pass with offset 8 when the echo is configured; without it nothing is
    // skipped.
    QTest::newRow("echo then reply, no echo configured")
        << readPos + position << QByteArray() << false << 0 << 0;
}

void TestRxRun::judge()
{
    QFETCH(QByteArray, run);
    QFETCH(QByteArray, lastSent);
    QFETCH(bool, accepted);
    QFETCH(int, offset);
    QFETCH(int, length);

    const auto *r = reinterpret_cast<const uint8_t *>(run.constData());
    // An empty lastSent becomes a null pointer with length 0, the form that tells judgeRun() to
    // expect no echo.
    const auto *s =
        lastSent.isEmpty() ? nullptr : reinterpret_cast<const uint8_t *>(lastSent.constData());
    const RunVerdict v =
        judgeRun(r, static_cast<int>(run.size()), s, static_cast<int>(lastSent.size()));
    QCOMPARE(v.accepted, accepted);
    // Rows that expect a refusal carry 0 and 0 as fillers, so offset and length are compared only
    // for accepted runs.
    if (accepted) {
        QCOMPARE(v.offset, offset);
        QCOMPARE(v.length, length);
    }
}

QTEST_APPLESS_MAIN(TestRxRun)
#include "tst_rxrun.moc"
