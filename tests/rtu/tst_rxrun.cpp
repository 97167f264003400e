/*
 * Tests findAnswers(), which looks for Modbus RTU answers in a run of received bytes. Its input is
 * an Asked: the requests still owed an answer, those whose echo may come first, and the answer
 * taken before. The result gives each answer's offset, length and owner, the length of the echo,
 * where the taken bytes end, and how many bytes a begun answer still lacks. The cases are tables
 * of byte runs, except for repeated answers, where one Asked is changed step by step.
 */
#include "answer_finder.h"
#include "module1.h"
#include "request.h"

#include "replies.h"

#include <QTest>

namespace {
QByteArray bytesOf(const std::vector<uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size()));
}

template <std::size_t N> QByteArray toBytes(const std::array<uint8_t, N> &a)
{
    return QByteArray(reinterpret_cast<const char *>(a.data()), static_cast<qsizetype>(N));
}

// Gives each caller its own module with the request frames built. judge_data() relies on that: it
// fills in the write frame of one copy while the read frames come from another.
Module1 frames()
{
    Module1 m;
    m.buildFrames();
    return m;
}
} // namespace

Q_DECLARE_METATYPE(AnswerKind)

class TestRxRun : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs a slot ending in _data to fill the table for the slot of the same name, then
    // calls that slot once per row. The two names must stay in step.
    void judge_data();
    void judge();
    void bytesBehindAnAnswer_data();
    void bytesBehindAnAnswer();
    void answersGoToTheRequestsOwed_data();
    void answersGoToTheRequestsOwed();
    void aRepeatOfTheAnswerBeforeAnswersNothing();
    void whatAnAnswerBegunStillLacks_data();
    void whatAnAnswerBegunStillLacks();
};

namespace {
// Goes through iterators so that each char is converted by value: a negative char such as '\x83'
// becomes 0x83 again.
std::vector<uint8_t> vec(const QByteArray &b)
{
    return std::vector<uint8_t>(b.begin(), b.end());
}

// Callers pass temporaries such as answer + behind, so they may use only the numbers in the result
// afterwards, never a pointer into the bytes.
FoundAnswers find(const Asked &asked, const QByteArray &bytes)
{
    return findAnswers(asked, reinterpret_cast<const uint8_t *>(bytes.constData()),
                       int(bytes.size()));
}
} // namespace

// Rows that are not accepted carry 0 for offset and length as fillers: judge() returns before it
// compares them.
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
    Module1 w = frames();
    // Registers travel high byte first, so byte 1 is the low half of the first register, which is
    // set to 1. The frame has 7 bytes before the data, 38 of data and 2 of CRC: the 47 that the
    // rows below use as an offset.
    std::array<uint8_t, Module1::kWriteConfigData> address1{};
    address1[1] = 0x01;
    fillWriteRequest(w.FrameWriteConfig, address1);
    const QByteArray writeConfig = toBytes(w.FrameWriteConfig);

    const QByteArray position = replies::position(256);
    const QByteArray config = replies::config(QByteArray(42, '\x01'));
    const QByteArray exception = replies::exception();
    const QByteArray ack = replies::writeAck(0, 19);
    QByteArray badCrc = position;
    // One flipped bit in the last byte spoils the CRC and leaves header and length right, so
    // nothing but the CRC can reject this reply.
    badCrc[badCrc.size() - 1] = char(badCrc.at(badCrc.size() - 1) ^ 0x01);
    // Address, function and a matching CRC make 4 bytes, one short of the shortest answer, a
    // 5-byte exception. The rows with it show that a valid CRC alone is not enough.
    const QByteArray fourBytes = replies::seal(replies::bytes({0x00, 0x83}));
    // Header and length are those of a 9-byte reply with four data bytes; only the last two bytes,
    // 12 34, do not fit as its CRC.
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

    // The echo of a read request is 8 bytes long, so the reply behind it must be reported at
    // offset 8, not 0.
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
    // An echo is skipped only if it matches in every byte. With its last one changed, the good
    // reply at offset 8 is not searched for and the whole run is refused.
    QByteArray nearEcho = readPos;
    nearEcho[7] = char(nearEcho.at(7) ^ 0x01);
    QTest::newRow("echo with its last byte changed then reply")
        << nearEcho + position << readPos << false << 0 << 0;
    QTest::newRow("echo of another frame then reply")
        << readConfig + position << readPos << false << 0 << 0;
    // With no echo listed, nothing marks these 8 bytes as the tool's own request, and their valid
    // CRC makes them count as an answer.
    QTest::newRow("read frame, no echo configured") << readPos << QByteArray() << true << 0 << 8;
    // The CRC over a frame and its CRC is 0, and stays 0 for each 0x00 behind.
    QTest::newRow("echo then a zero byte") << readPos + '\0' << readPos << false << 0 << 0;
    // The CRC over these 10 bytes is still 0, as it is for the 8 accepted above, so a check of the
    // CRC alone would wrongly accept them.
    QTest::newRow("read frame and two zero bytes, no echo configured")
        << readPos + QByteArray(2, '\0') << QByteArray() << false << 0 << 0;
    QTest::newRow("echo then reply, no echo configured")
        << readPos + position << QByteArray() << false << 0 << 0;
}

// A run judged as a whole, with nothing owed and the last request's echo possible.
void TestRxRun::judge()
{
    QFETCH(QByteArray, run);
    QFETCH(QByteArray, lastSent);
    QFETCH(bool, accepted);
    QFETCH(int, offset);
    QFETCH(int, length);

    Asked asked;
    // Without this test an empty lastSent would be listed as an echo of zero length instead of no
    // echo at all.
    if (!lastSent.isEmpty())
        asked.echoes.push_back(vec(lastSent));
    const FoundAnswers found = find(asked, run);
    if (!accepted) {
        QCOMPARE(found.answers.size(), std::size_t(0));
        return;
    }
    QCOMPARE(found.answers.size(), std::size_t(1));
    QCOMPARE(found.answers.front().offset, offset);
    QCOMPARE(found.answers.front().length, length);
    // The answer starts right behind the echo, so both numbers agree: 8 after a read request, 47
    // after the write request, 0 without an echo.
    QCOMPARE(found.echo, offset);
    QCOMPARE(found.end, int(run.size()));
    QCOMPARE(found.answers.front().owner, -1);
}

void TestRxRun::bytesBehindAnAnswer_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("behind");
    QTest::addColumn<bool>("owed"); // the request it answers is owed
    const QByteArray config = replies::config(replies::configRegisters());
    const QByteArray position = replies::position(57);
    const QByteArray ack = replies::writeAck(0x13, 2);
    // The CRC over a frame and its own CRC is 0, and stays 0 for every 0x00
    // behind: only the frame's own length tells where it ends.
    QTest::newRow("one zero byte") << config << QByteArray(1, '\0') << false;
    QTest::newRow("two zero bytes") << config << QByteArray(2, '\0') << false;
    QTest::newRow("three zero bytes") << config << QByteArray(3, '\0') << false;
    QTest::newRow("three zero bytes, owed") << config << QByteArray(3, '\0') << true;
    QTest::newRow("a position, two zero bytes") << position << QByteArray(2, '\0') << true;
    QTest::newRow("an acknowledgement, one zero byte") << ack << QByteArray(1, '\0') << true;
    QTest::newRow("noise") << position << QByteArray("\xff\x55") << false;
    QTest::newRow("part of another answer") << position << position.left(4) << false;
}

void TestRxRun::bytesBehindAnAnswer()
{
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, behind);
    QFETCH(bool, owed);
    Asked asked;
    if (owed) {
        const uint8_t function = uint8_t(answer.at(1));
        // Rebuilds the request from the size of its reply: less 3 bytes of header and 2 of CRC,
        // halved, a 9-byte position gives 2 registers and a 47-byte configuration 21. The write
        // request has to match the acknowledgement for 2 registers from 0x13.
        asked.owed.push_back(function == 0x10 ? writeRequest(0, 0x13, {0, 7})
                                              : readRequest(0, 0, (answer.size() - 5) / 2));
    }
    const FoundAnswers found = find(asked, answer + behind);
    QCOMPARE(found.answers.size(), std::size_t(1));
    QCOMPARE(found.answers.front().offset, 0);
    QCOMPARE(found.answers.front().length, int(answer.size()));
    QCOMPARE(found.answers.front().owner, owed ? 0 : -1);
    // The end stays at the answer's last byte and leaves the rest untaken: a 9-byte position with
    // two zero bytes behind it ends at 9, not 11.
    QCOMPARE(found.end, int(answer.size()));
}

void TestRxRun::answersGoToTheRequestsOwed_data()
{
    QTest::addColumn<QList<QByteArray>>("owed");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("owners"); // of each answer found, in order

    // This request and the next both read 2 registers. A reply does not name its start register,
    // so only the order of the requests can tell whose it is.
    const QByteArray preset = bytesOf(readRequest(0, 0x13, 2));
    const QByteArray position = bytesOf(readRequest(0, 0x15, 2));
    const QByteArray version = bytesOf(readRequest(0, 0x1B, 1));
    const QByteArray four = replies::position(7);
    const QByteArray two = replies::version(22);
    using Owed = QList<QByteArray>;
    QTest::newRow("the oldest request a reply fits")
        << Owed{preset, position} << four << QList<int>{0};
    const QByteArray eight = replies::position(8);
    QTest::newRow("two alike, in order")
        << Owed{preset, position} << four + eight << QList<int>{0, 1};
    // A slave answers in order: nothing answers a request older than the one before.
    QTest::newRow("a third one answers nothing owed")
        << Owed{preset, position} << four + eight + four << QList<int>{0, 1, -1};
    // A line that repeats what it carries: the copy answers no later request.
    QTest::newRow("the same answer twice")
        << Owed{preset, position} << four + four << QList<int>{0, -1};
    // The 2-byte reply fits only the version request, index 1. The 4-byte reply behind it would
    // fit index 0, but that request is older than the one just answered, so its owner is -1.
    QTest::newRow("a reply of another shape skips ahead")
        << Owed{preset, version} << two + four << QList<int>{1, -1};
    QTest::newRow("a refusal") << Owed{version} << replies::exception(0x83, 2) << QList<int>{0};
    // The echo belongs to index 1, yet the reply goes to index 0: an echo shows what was sent, not
    // what is being answered.
    QTest::newRow("behind the echo of the newest request")
        << Owed{preset, position} << position + four << QList<int>{0};
    QTest::newRow("nothing owed") << Owed{} << four << QList<int>{-1};
}

void TestRxRun::answersGoToTheRequestsOwed()
{
    QFETCH(QList<QByteArray>, owed);
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, owners);
    Asked asked;
    for (const QByteArray &r : owed) {
        asked.owed.push_back(vec(r));
        asked.echoes.push_back(vec(r));
    }
    const FoundAnswers found = find(asked, bytes);
    QList<int> got;
    for (const FoundAnswer &a : found.answers)
        got << a.owner;
    QCOMPARE(got, owners);
    // Answers without an owner are taken too, so the end is reached even where the last owner is
    // -1.
    QCOMPARE(found.end, int(bytes.size()));
}

// Bytes that go on from an answer already taken: the same answer again is
// that one repeated, another one answers what is owed.
void TestRxRun::aRepeatOfTheAnswerBeforeAnswersNothing()
{
    const QByteArray seven = replies::position(7);
    Asked asked;
    asked.owed.push_back(readRequest(0, 0x15, 2));
    // Stands for an answer taken from an earlier call, which findAnswers() cannot see in the bytes
    // it is given now.
    asked.previous = vec(seven);
    QCOMPARE(find(asked, seven).answers.front().owner, -1);
    QCOMPARE(find(asked, replies::position(8)).answers.front().owner, 0);
    asked.previous.clear();
    QCOMPARE(find(asked, seven).answers.front().owner, 0);
}

void TestRxRun::whatAnAnswerBegunStillLacks_data()
{
    QTest::addColumn<QByteArray>("request"); // owed; empty: nothing owed
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("missing");
    const QByteArray position = bytesOf(readRequest(0, 0x15, 2));
    const QByteArray config = bytesOf(readRequest(0, 0x00, 21));
    // The expected number is the most that may still come. After one 0x00 that is the other 7
    // bytes of an echo and a 5-byte refusal, 12, since the reply itself would lack only 8.
    const QByteArray reply = replies::position(7); // 9 bytes
    // As far as it goes, the start of the echo too: its rest and a refusal behind.
    QTest::newRow("the address") << position << reply.left(1) << 12;
    QTest::newRow("all but the CRC") << position << reply.left(7) << 2;
    // Here the reply outweighs the echo: 3 + 42 + 2 = 47 bytes, less the one received.
    QTest::newRow("the configuration's first byte") << config << QByteArray(1, '\0') << 46;
    QTest::newRow("a refusal begun") << position << QByteArray::fromHex("0083") << 3;
    QTest::newRow("the whole echo") << position << position << 9;
    QTest::newRow("the echo and two bytes") << position << position + reply.left(2) << 7;
    // From here on, 0 means that waiting for more bytes is of no use, because what came can no
    // longer grow into an answer to the request owed.
    QTest::newRow("another function") << position << QByteArray::fromHex("0004") << 0;
    QTest::newRow("another read's byte count") << position << QByteArray::fromHex("000306") << 0;
    QTest::newRow("at full length, spoilt") << position << reply.chopped(1) + '\x01' << 0;
    // With no request to give the length, the byte count 4 in the header does: 3 + 4 + 2 = 9, less
    // the 4 received.
    QTest::newRow("nothing owed, by the header") << QByteArray() << reply.left(4) << 5;
    QTest::newRow("behind a whole answer") << position << reply + reply.left(3) << 0;
}

void TestRxRun::whatAnAnswerBegunStillLacks()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, bytes);
    QFETCH(int, missing);
    Asked asked;
    if (!request.isEmpty()) {
        asked.owed.push_back(vec(request));
        asked.echoes.push_back(vec(request));
    }
    const FoundAnswers found = find(asked, bytes);
    QCOMPARE(found.missing, missing);
}

// No application object is created; these tests only call functions on bytes and need no event
// loop.
QTEST_APPLESS_MAIN(TestRxRun)
#include "tst_rxrun.moc"
