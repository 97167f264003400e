/*
 * Feeds RxCollector with runs of bytes and checks which replies it leaves in Module1's RxBuffer
 * and RxCount. collect() adds the bytes of one receive event; when the run is over, cutRun() puts
 * the first reply at index 0, nextReply() does so for each further one, and finishRun() sets the
 * count back to 0 for the next run. sent() has to come before the run, because the echo of a
 * request may stand in front of the replies. Dropped runs, limits of the buffer and state left
 * over between runs are covered as well.
 */
#include "module1.h"
#include "rxcollector.h"

#include "replies.h"

#include <QList>
#include <QTest>

// The receive path on its own: receive events in, one verdict per silence out.
class TestRxCollector : public QObject {
    Q_OBJECT
private slots:
    void runs_data();
    void runs();
    void echoesFollowTheRequestsSent();
    void nextRunStartsAtIndexZeroAndLeavesOldBytes();
    void overlongRunNeverWritesPastTheBuffer();
    void overflowIsForgottenAfterTheRun();
};

namespace {
// Copies RxCount bytes from index 0. It has to be a copy, since the next reply is put in the same
// place of the buffer.
QByteArray held(const Module1 &m)
{
    return QByteArray(reinterpret_cast<const char *>(m.RxBuffer.data()), m.RxCount);
}

// A complete request of 8 bytes, the last two being its CRC. The rows use it both as the request
// sent and as its echo.
const QByteArray kReadPosition = replies::bytes({0x00, 0x03, 0x00, 0x15, 0x00, 0x02, 0xD4, 0x1E});
} // namespace

void TestRxCollector::runs_data()
{
    // One element stands for one receive event, that is one call of collect(). Where an event ends
    // says nothing about where a reply ends.
    QTest::addColumn<QList<QByteArray>>("events");
    QTest::addColumn<QByteArray>("lastSent");
    QTest::addColumn<QList<QByteArray>>("expected"); // in order; none: the run is dropped

    const QByteArray position = replies::position(256);
    const QByteArray exception = replies::exception();
    QByteArray badCrc = position;
    // Flips one bit in the last CRC byte, so length and content stay those of a good reply and
    // only the CRC is wrong.
    badCrc[badCrc.size() - 1] = char(badCrc.at(badCrc.size() - 1) ^ 0x01);
    // 81 bytes whose last two are the CRC of the first 79.
    const QByteArray full = replies::seal(QByteArray(79, char(0x5A)));

    using Replies = QList<QByteArray>;
    QTest::newRow("nothing") << QList<QByteArray>{} << QByteArray() << Replies{};
    QTest::newRow("exception reply, 5 bytes")
        << QList<QByteArray>{exception} << QByteArray() << Replies{exception};
    // 2 bytes and a CRC of 2 make 4. The CRC is right, but the run is one byte shorter than the
    // exception reply above, so it is dropped.
    QTest::newRow("4 bytes with a valid CRC")
        << QList<QByteArray>{replies::seal(replies::bytes({0x00, 0x10}))} << QByteArray()
        << Replies{};
    QTest::newRow("bad CRC") << QList<QByteArray>{badCrc} << QByteArray() << Replies{};
    QTest::newRow("split over three events")
        << QList<QByteArray>{position.left(2), position.mid(2, 3), position.mid(5)} << QByteArray()
        << Replies{position};
    QTest::newRow("81 bytes, one reply")
        << QList<QByteArray>{full.left(40), full.mid(40)} << QByteArray() << Replies{full};
    // 1 + 81 = 82, one byte more than the buffer holds. The good reply inside is not rescued.
    QTest::newRow("82 bytes, dropped whole")
        << QList<QByteArray>{QByteArray(1, char(0x00)) + full} << QByteArray() << Replies{};
    QTest::newRow("two replies without a silence")
        << QList<QByteArray>{position, replies::version(22)} << QByteArray()
        << Replies{position, replies::version(22)};
    QTest::newRow("three replies back to back in one event")
        << QList<QByteArray>{exception + position + replies::writeAck(0x13, 2)} << QByteArray()
        << Replies{exception, position, replies::writeAck(0x13, 2)};
    QTest::newRow("a reply, then bytes that form none")
        << QList<QByteArray>{position, replies::bytes({0x00, 0x03, 0x04, 0x01})} << QByteArray()
        << Replies{position};
    // The CRC over a reply and its CRC stays 0 for every zero byte behind.
    const QByteArray configReply = replies::config(replies::configRegisters());
    // A valid CRC over the whole run therefore does not show where the reply ends. The reply has
    // to be delivered without the zeros, be it 1, 2 or 3 of them.
    for (int zeros = 1; zeros <= 3; ++zeros)
        QTest::addRow("a configuration reply, then %d zero bytes", zeros)
            << QList<QByteArray>{configReply + QByteArray(zeros, '\0')} << QByteArray()
            << Replies{configReply};
    QTest::newRow("behind the echo, then two zero bytes")
        << QList<QByteArray>{kReadPosition, position + QByteArray(2, '\0')} << kReadPosition
        << Replies{position};
    QTest::newRow("a reply, then a damaged one")
        << QList<QByteArray>{position, badCrc} << QByteArray() << Replies{position};
    // The order matters: a good reply in front of a damaged one is kept, but behind a damaged one
    // nothing is looked for.
    QTest::newRow("a damaged reply, then a good one")
        << QList<QByteArray>{badCrc, position} << QByteArray() << Replies{};
    const QByteArray config = replies::config(replies::configRegisters());
    const QByteArray check = replies::check({0, 0, 0, 0, 0, 1});
    // The limit of the buffer applies to what is not yet recognised as an answer, not to the run
    // as a whole. The last configuration also comes in two events, so its first part has to be
    // kept.
    QTest::newRow("answers back to back beyond the buffer")
        << QList<QByteArray>{config, check, config.left(30), config.mid(30)} << QByteArray()
        << Replies{config, check, config};
    // The 90 bytes alone exceed the 81 of the buffer, yet the answer in front of them is still
    // delivered.
    QTest::newRow("an answer, then more than the buffer holds of no answer")
        << QList<QByteArray>{position, QByteArray(90, char(0x11))} << QByteArray()
        << Replies{position};
    QTest::newRow("two replies behind the echo")
        << QList<QByteArray>{kReadPosition, position, exception} << kReadPosition
        << Replies{position, exception};
    QTest::newRow("behind the echo of the request")
        << QList<QByteArray>{kReadPosition, position} << kReadPosition << Replies{position};
    // The echo is long enough and has a CRC, but it is what was sent and must not be taken for an
    // answer.
    QTest::newRow("only the echo")
        << QList<QByteArray>{kReadPosition} << kReadPosition << Replies{};
    // The request sent is a different one, so the leading bytes are not recognised as its echo and
    // the position behind them is lost too.
    QTest::newRow("echo of another request")
        << QList<QByteArray>{kReadPosition + position}
        << replies::bytes({0x00, 0x03, 0x00, 0x1B, 0x00, 0x01, 0xF5, 0xDC}) << Replies{};
}

void TestRxCollector::runs()
{
    QFETCH(QList<QByteArray>, events);
    QFETCH(QByteArray, lastSent);
    QFETCH(QList<QByteArray>, expected);

    Module1 m;
    RxCollector rx(m);
    rx.sent(lastSent);
    for (const QByteArray &bytes : events)
        rx.collect(bytes);
    QList<QByteArray> delivered;
    // cutRun() delivers the first reply and nextReply() the others, until one of them returns
    // false. Each is copied before the next call replaces it.
    for (bool more = rx.cutRun(); more; more = rx.nextReply())
        delivered << held(m); // at index 0, RxCount its length
    QCOMPARE(delivered, expected);
    // Asking again after the end must go on giving false.
    QVERIFY(!rx.nextReply());
    rx.finishRun();
    // The cast gives both sides the same type, which QCOMPARE requires.
    QCOMPARE(m.RxCount, int16_t(0));
    QVERIFY(!rx.overflowed());
}

void TestRxCollector::echoesFollowTheRequestsSent()
{
    // Each request changes which echoes may stand in front of an answer: the
    // last few written, and no older one.
    const auto request = [](int n) {
        // Requests differ in one address byte, 0x20 + n, and so in their CRC: request(2) carries
        // 0x22.
        return replies::seal(replies::bytes({0x00, 0x03, 0x00, uint8_t(0x20 + n), 0x00, 0x01}));
    };
    const QByteArray position = replies::position(256);
    Module1 m;
    RxCollector rx(m);
    // Runs one complete cycle and tells whether exactly the position came out. finishRun() is
    // called in either case, so a rejected run leaves nothing behind for the next one.
    const auto accepted = [&](const QByteArray &run) {
        rx.collect(run);
        const bool taken = rx.cutRun() && held(m) == position && !rx.nextReply();
        rx.finishRun();
        return taken;
    };
    rx.sent(request(0));
    QVERIFY(accepted(request(0) + position));
    QVERIFY(!accepted(request(1) + position));
    rx.sent(request(1));
    QVERIFY(accepted(request(1) + position));
    // The request before the last one still counts, since its answer may come late.
    QVERIFY(accepted(request(0) + position));
    for (int n = 2; n <= 5; ++n)
        rx.sent(request(n));
    // After requests 0 to 5 have gone out, the echo of 2, the fourth from the end, is still
    // accepted and that of 1, the fifth, is not: the collector remembers four.
    QVERIFY(accepted(request(5) + position));
    QVERIFY(accepted(request(2) + position));
    QVERIFY(!accepted(request(1) + position));
    QVERIFY(!accepted(request(0) + position));
}

void TestRxCollector::nextRunStartsAtIndexZeroAndLeavesOldBytes()
{
    Module1 m;
    RxCollector rx(m);
    rx.collect(QByteArray(20, char(0x11))); // no reply
    QVERIFY(!rx.cutRun());
    rx.finishRun();

    const QByteArray version = replies::version(22); // 7 bytes
    rx.collect(version);
    QVERIFY(rx.cutRun());
    QCOMPARE(held(m), version);
    rx.finishRun();
    // Never cleared: beyond the count the dropped run's bytes are still there.
    QCOMPARE(m.RxBuffer[version.size()], uint8_t(0x11));
    // Index 19 is the last of the 20 dropped bytes; the 7 bytes of the version replaced only the
    // front of the buffer.
    QCOMPARE(m.RxBuffer[19], uint8_t(0x11));
}

void TestRxCollector::overlongRunNeverWritesPastTheBuffer()
{
    Module1 m;
    RxCollector rx(m);
    rx.collect(QByteArray(60, char(0x22)));
    QVERIFY(!rx.overflowed());
    // 60 bytes are in, so only 21 of these 300 fit into the 81. The count stops there, and index
    // 80, the last one, holds a byte of this event.
    rx.collect(QByteArray(300, char(0x33)));
    QCOMPARE(m.RxCount, int16_t(Module1::kRxBufferSize));
    QVERIFY(rx.overflowed());
    QCOMPARE(m.RxBuffer[80], uint8_t(0x33));
    // Without finishRun() in between, these bytes belong to the overlong run: they are neither
    // stored nor delivered, though they would form a good reply alone.
    rx.collect(replies::position(1)); // still the same run
    QCOMPARE(m.RxCount, int16_t(Module1::kRxBufferSize));
    QCOMPARE(m.RxBuffer[80], uint8_t(0x33));
    QVERIFY(!rx.cutRun());
}

void TestRxCollector::overflowIsForgottenAfterTheRun()
{
    Module1 m;
    RxCollector rx(m);
    rx.collect(QByteArray(100, char(0x44)));
    QVERIFY(!rx.cutRun());
    // Ends the overlong run and clears the overflow mark. Were it kept, the position below would
    // be dropped as well.
    rx.finishRun();
    QVERIFY(!rx.overflowed());
    const QByteArray position = replies::position(7);
    rx.collect(position);
    QVERIFY(rx.cutRun());
    QCOMPARE(held(m), position);
}

QTEST_GUILESS_MAIN(TestRxCollector)
#include "tst_rxcollector.moc"
