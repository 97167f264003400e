#include "memoryserialcomm.h"
#include "transaction.h"

#include "replies.h"
#include "scripted_line.h"

#include <QRandomGenerator>
#include <QTest>

namespace {
// What comes back to each try, in order; the last entry serves every later try.
using Script = QList<QList<LinePiece>>;

// Copies the bytes by length, so the zeros inside a frame, such as address 0 in front, do not end
// it.
QByteArray bytesOf(const std::vector<uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size()));
}

// Reads one register at 0x1B from address 0. The fitting answer has 7 bytes: address, function,
// byte count 2, two data bytes and the CRC.
const std::vector<uint8_t> &versionRequest()
{
    static const std::vector<uint8_t> r = readRequest(0, 0x1B, 1);
    return r;
}

// Flips one bit in the last CRC byte. Header and length stay right, so the CRC check alone can
// reject the result. The frame must not be empty; the caller's copy is left as it was.
QByteArray corrupted(QByteArray frame)
{
    frame[frame.size() - 1] = char(frame.at(frame.size() - 1) ^ 0x01);
    return frame;
}
} // namespace

Q_DECLARE_METATYPE(Script)
Q_DECLARE_METATYPE(QList<LinePiece>)
Q_DECLARE_METATYPE(TransactionStatus)
Q_DECLARE_METATYPE(AnswerKind)

class TestTransaction : public QObject {
    Q_OBJECT
private slots:
    void init();
    void exchange_data();
    void exchange();
    void eachTryStartsOnEmptyBuffers();
    void silentDeviceWaitsTheTimeoutOncePerTry();
    void anEndlessRunIsCutAndTriedAgain();
    void portFailures_data();
    void portFailures();
    void traceSeesEveryFrameAndRun();
    void anAnswerEndsWhenItIsComplete_data();
    void anAnswerEndsWhenItIsComplete();
    void timeoutAndSilenceFollowTheLine_data();
    void timeoutAndSilenceFollowTheLine();
    void aLateAnswerBelongsToNoLaterRequest_data();
    void aLateAnswerBelongsToNoLaterRequest();
    void anAnswerCountsWhateverFollowsIt_data();
    void anAnswerCountsWhateverFollowsIt();
    void aLateAnswerAndTheAwaitedOneInOneRun_data();
    void aLateAnswerAndTheAwaitedOneInOneRun();
    void aNetworkLineWaitsLonger();
    void theRestOfASpoiltAnswerJoinsNoOther_data();
    void theRestOfASpoiltAnswerJoinsNoOther();
    void aHostileSlaveNeverGivesAValueItDidNotSend();
    void anAnswerBegunInTimeIsAwaitedByItsLength_data();
    void anAnswerBegunInTimeIsAwaitedByItsLength();
    void listenTracesWhatComesBetweenRequests();
    void anAnswerOwedIsRememberedWhileTheLineIsBusy();
    void aSpoiltRunHoldsTheRetryUntilTheLineIsQuiet_data();
    void aSpoiltRunHoldsTheRetryUntilTheLineIsQuiet();
    void idleTimeTakesWhatComes_data();
    void idleTimeTakesWhatComes();

private:
    // m_line is constructed on this object, so it is declared first and destroyed last.
    std::unique_ptr<MemorySerialComm> m_comm;
    std::unique_ptr<ScriptedLine> m_line;
};

// QTest calls this before each test function and each data row. The fresh port and line start with
// no frames, flushes or waits recorded and the clock at 0, which the exact counts below depend on.
void TestTransaction::init()
{
    m_comm = std::make_unique<MemorySerialComm>();
    m_comm->addDevice(QStringLiteral("COM1"));
    m_comm->setCommPort(1);
    m_comm->setPortOpen(true);
    m_line = std::make_unique<ScriptedLine>(*m_comm);
}

void TestTransaction::exchange_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<int>("retries");
    QTest::addColumn<TransactionStatus>("status");
    QTest::addColumn<int>("tries");
    QTest::addColumn<AnswerKind>("kind");

    const QByteArray version = replies::version(22);
    const QByteArray request = bytesOf(versionRequest());
    const QByteArray refused = replies::exception(0x83, 0x02);
    const QList<LinePiece> silent;
    const QList<LinePiece> good = {{5, version}};

    QTest::newRow("answered at once")
        << Script{good} << 2 << TransactionStatus::Answered << 1 << AnswerKind::Reply;
    QTest::newRow("answered in two pieces 30 ms apart")
        << Script{{{5, version.left(3)}, {35, version.mid(3)}}} << 2 << TransactionStatus::Answered
        << 1 << AnswerKind::Reply;
    QTest::newRow("answered just within the timeout")
        << Script{{{299, version}}} << 0 << TransactionStatus::Answered << 1 << AnswerKind::Reply;
    QTest::newRow("an exception is an answer: no retry")
        << Script{{{5, refused}}, good} << 2 << TransactionStatus::Answered << 1
        << AnswerKind::Exception;
    QTest::newRow("silent, then answered")
        << Script{silent, good} << 2 << TransactionStatus::Answered << 2 << AnswerKind::Reply;
    QTest::newRow("bad CRC, then answered")
        << Script{{{5, corrupted(version)}}, good} << 2 << TransactionStatus::Answered << 2
        << AnswerKind::Reply;
    QTest::newRow("echo, then the answer 80 ms later")
        << Script{{{0, request}, {80, version}}} << 0 << TransactionStatus::Answered << 1
        << AnswerKind::Reply;
    QTest::newRow("echo and answer in one run")
        << Script{{{0, request + version}}} << 0 << TransactionStatus::Answered << 1
        << AnswerKind::Reply;
    QTest::newRow("silent in every try")
        << Script{silent} << 2 << TransactionStatus::NoAnswer << 3 << AnswerKind::None;
    QTest::newRow("silent, no retries")
        << Script{silent} << 0 << TransactionStatus::NoAnswer << 1 << AnswerKind::None;
    QTest::newRow("late by more than the timeout")
        << Script{{{301, version}}, silent} << 0 << TransactionStatus::NoAnswer << 1
        << AnswerKind::None;
    // The rest is awaited for its time on the line (4 bytes, 5 ms) and the timeout.
    QTest::newRow("cut in two by a pause longer than the timeout")
        << Script{{{5, version.left(3)}, {320, version.mid(3)}}} << 0 << TransactionStatus::Garbled
        << 1 << AnswerKind::None;
    // An adapter's latency: pieces far apart compared with the inter-frame silence.
    const auto pieces = [&version](int apart) {
        QList<LinePiece> p;
        for (int i = 0; i < version.size(); ++i)
            p << LinePiece{5 + apart * i, version.mid(i, 1)};
        return p;
    };
    QTest::newRow("a byte every 16 ms")
        << Script{pieces(16)} << 0 << TransactionStatus::Answered << 1 << AnswerKind::Reply;
    QTest::newRow("a byte every 1 ms")
        << Script{pieces(1)} << 0 << TransactionStatus::Answered << 1 << AnswerKind::Reply;
    QTest::newRow("echo and answer byte by byte, 16 ms apart") << Script{[&] {
        QList<LinePiece> p;
        const QByteArray all = request + version;
        for (int i = 0; i < all.size(); ++i)
            p << LinePiece{16 * i, all.mid(i, 1)};
        return p;
    }()} << 0 << TransactionStatus::Answered << 1 << AnswerKind::Reply;
    QTest::newRow("the answer to another request")
        << Script{{{5, replies::position(7)}}} << 1 << TransactionStatus::Garbled << 2
        << AnswerKind::None;
    QTest::newRow("only the echo, in every try")
        << Script{{{0, request}}} << 1 << TransactionStatus::Garbled << 2 << AnswerKind::None;
}

void TestTransaction::exchange()
{
    QFETCH(Script, script);
    QFETCH(int, retries);
    QFETCH(TransactionStatus, status);
    QFETCH(int, tries);
    QFETCH(AnswerKind, kind);

    int served = 0;
    m_line->setResponder([&](const QByteArray &, const LineSettings &) {
        // The index stops at the last entry: a script of two serves entries 0, 1, 1 to three
        // tries. The type is spelled out because served is an int and size() a qsizetype.
        return script.at(std::min<qsizetype>(served++, script.size() - 1));
    });
    SerialTransaction t(*m_comm, *m_line, {300, retries});
    const TransactionResult r = t.exchange(versionRequest());
    QCOMPARE(r.status, status);
    QCOMPARE(r.tries, tries);
    QCOMPARE(m_comm->sent().size(), tries);
    // A retry repeats the request byte for byte.
    for (const QByteArray &sent : m_comm->sent())
        QCOMPARE(sent, bytesOf(versionRequest()));
    QCOMPARE(r.answer.kind, kind);
    // The reply is the bare answer, without the echo that some rows put in front of it.
    if (kind == AnswerKind::Reply)
        QCOMPARE(r.reply, replies::version(22));
    if (kind == AnswerKind::Exception)
        QCOMPARE(r.reply, replies::exception(0x83, 0x02));
    if (status != TransactionStatus::Answered)
        QVERIFY(r.reply.isEmpty());
}

// The leftover is a valid answer to this very request, with version 1 in place of 22, so nothing
// but the flush before sending can keep it out.
void TestTransaction::eachTryStartsOnEmptyBuffers()
{
    // Bytes left over from before the request are not taken for its answer.
    m_comm->receive(replies::version(1));
    m_line->setResponder([](const QByteArray &, const LineSettings &) {
        return QList<LinePiece>{{5, replies::version(22)}};
    });
    SerialTransaction t(*m_comm, *m_line, {300, 2});
    const TransactionResult r = t.exchange(versionRequest());
    QCOMPARE(r.status, TransactionStatus::Answered);
    QCOMPARE(r.reply, replies::version(22));
    // One try was made, and it flushed each direction once.
    QCOMPARE(m_comm->inFlushes(), 1);
    QCOMPARE(m_comm->outFlushes(), 1);
}

// Three retries make four tries of 250 ms, 1000 ms in all. The requests go out at 0, 250, 500 and
// 750 ms, so no time passes between one timeout and the next request.
void TestTransaction::silentDeviceWaitsTheTimeoutOncePerTry()
{
    SerialTransaction t(*m_comm, *m_line, {250, 3});
    QCOMPARE(t.exchange(versionRequest()).status, TransactionStatus::NoAnswer);
    QCOMPARE(m_line->waits(), (QList<int>{250, 250, 250, 250}));
    QCOMPARE(m_line->now(), 1000);
    // Each try went out when the one before had timed out.
    const auto requests = m_line->requests();
    QCOMPARE(requests.size(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(requests[i].atMs, 250 * i);
}

void TestTransaction::anEndlessRunIsCutAndTriedAgain()
{
    // A babbling line: a byte every millisecond, closer than the inter-frame
    // silence, for ever after the first request.
    bool first = true;
    // The flag is captured by reference and cleared in the first call, so the retry gets a proper
    // reply at 5 ms. The bytes of the first script are still due then, up to 2000 ms, and keep
    // coming around it.
    m_line->setResponder([&first](const QByteArray &, const LineSettings &) {
        QList<LinePiece> pieces;
        if (first)
            for (int i = 0; i < 2000; ++i)
                pieces << LinePiece{1 + i, QByteArray(1, '\x55')};
        else
            pieces << LinePiece{5, replies::version(22)};
        first = false;
        return pieces;
    });
    SerialTransaction t(*m_comm, *m_line, {300, 1});
    const TransactionResult r = t.exchange(versionRequest());
    // The babble goes on during the second try but is flushed before it.
    QCOMPARE(r.status, TransactionStatus::Garbled);
    QCOMPARE(r.tries, 2);
    // The run kept in the result is at least as long as the limit. It may pass it by the rest of
    // the last read, for which the test allows up to seven bytes.
    QVERIFY(r.run.size() >= SerialTransaction::kMaxRunBytes);
    QVERIFY(r.run.size() < SerialTransaction::kMaxRunBytes + 8);
}

// The sent column tells the cases apart: a failed write and a port lost beforehand leave no frame,
// while a device lost during the wait has already been sent one.
void TestTransaction::portFailures_data()
{
    QTest::addColumn<bool>("writeFails");
    QTest::addColumn<bool>("lostBefore");
    QTest::addColumn<SerialError>("error");
    QTest::addColumn<int>("sent");
    QTest::newRow("write fails") << true << false << SerialError::Io << 0;
    QTest::newRow("device lost while waiting") << false << false << SerialError::DeviceLost << 1;
    // Closed by then: why it closed, not that it is closed.
    QTest::newRow("device lost before the request")
        << false << true << SerialError::DeviceLost << 0;
}

void TestTransaction::portFailures()
{
    QFETCH(bool, writeFails);
    QFETCH(bool, lostBefore);
    QFETCH(SerialError, error);
    QFETCH(int, sent);
    m_comm->failNextOutput(writeFails);
    if (lostBefore)
        m_comm->loseDevice();
    else if (!writeFails)
        m_line->setResponder([this](const QByteArray &, const LineSettings &) {
            // The responder runs once the request is out, so the loss falls into the wait for the
            // answer.
            m_comm->loseDevice();
            return QList<LinePiece>{};
        });
    SerialTransaction t(*m_comm, *m_line, {300, 2});
    const TransactionResult r = t.exchange(versionRequest());
    QCOMPARE(r.status, TransactionStatus::PortFailed);
    QCOMPARE(r.error, error);
    // A failed port is not tried again.
    QCOMPARE(m_comm->sent().size(), sent);
}

// The trace must show a rejected run as well as the accepted one, each behind the frame it
// followed. Here that gives sent, ignored, sent again, accepted.
void TestTransaction::traceSeesEveryFrameAndRun()
{
    const QByteArray bad = corrupted(replies::version(22));
    int served = 0;
    m_line->setResponder([&](const QByteArray &, const LineSettings &) {
        // The first request gets the reply with the bad CRC, later ones the good reply.
        return QList<LinePiece>{{5, served++ == 0 ? bad : replies::version(22)}};
    });
    SerialTransaction t(*m_comm, *m_line, {300, 2});
    QStringList trace;
    t.onSent = [&trace](const QByteArray &f) { trace << "tx " + f.toHex(' '); };
    t.onReceived = [&trace](const QByteArray &run, const Answer &a) {
        trace << QStringLiteral("rx %1 %2")
                     .arg(QString::fromLatin1(run.toHex(' ')),
                          a.kind == AnswerKind::None ? "ignored" : "accepted");
    };
    QCOMPARE(t.exchange(versionRequest()).status, TransactionStatus::Answered);
    const QString tx = "tx " + bytesOf(versionRequest()).toHex(' ');
    QCOMPARE(trace, (QStringList{tx, "rx " + bad.toHex(' ') + " ignored", tx,
                                 "rx " + replies::version(22).toHex(' ') + " accepted"}));
}

void TestTransaction::anAnswerEndsWhenItIsComplete_data()
{
    QTest::addColumn<QByteArray>("run");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QList<int>>("waits"); // after the request
    const QByteArray version = replies::version(22);
    // At 9600 baud the inter-frame silence is 4 ms.
    QTest::newRow("the answer: no silence waited for") << version << true << QList<int>{300};
    QTest::newRow("an exception: no silence waited for")
        << replies::exception(0x83, 0x02) << true << QList<int>{300};
    QTest::newRow("bad CRC at full length: cut by the silence")
        << corrupted(version) << false << QList<int>{300, 4};
    QTest::newRow("another function: cut by the silence")
        << replies::exception(0x90, 0x04) << false << QList<int>{300, 4};
    QTest::newRow("a byte count for another read: cut by the silence")
        << replies::position(7) << false << QList<int>{300, 4};
    QTest::newRow("short of its last byte: waits its time on the line and the timeout for it")
        << version.chopped(1) << false << QList<int>{300, 302};
}

void TestTransaction::anAnswerEndsWhenItIsComplete()
{
    QFETCH(QByteArray, run);
    QFETCH(bool, answered);
    QFETCH(QList<int>, waits);
    m_line->setResponder([&run](const QByteArray &, const LineSettings &) {
        return QList<LinePiece>{{5, run}};
    });
    SerialTransaction t(*m_comm, *m_line, {300, 0});
    const TransactionResult r = t.exchange(versionRequest());
    QCOMPARE(r.status == TransactionStatus::Answered, answered);
    // The result keeps the run even when it was rejected and the reply is empty.
    QCOMPARE(r.run, run);
    QCOMPARE(m_line->waits(), waits);
}

// The silence is 3.5 characters rounded up: 3.5 * 10 bits at 9600 baud is 3.65 ms, so 4. At 115200
// it is 2 ms, since above 19200 baud MODBUS RTU uses a fixed 1.75 ms.
void TestTransaction::timeoutAndSilenceFollowTheLine_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("fixedMs"); // --timeout; 0: none
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("silenceMs");
    const QByteArray version = bytesOf(versionRequest());
    const QByteArray config = bytesOf(readRequest(0, 0, 21));
    const QByteArray save = bytesOf(writeRequest(0, 0, std::vector<uint16_t>(19, 0)));
    // Request and longest answer on the line, rounded up, plus 100 ms.
    QTest::newRow("version at 115200") << "115200,n,8,1" << version << 0 << 102 << 2;
    // The request has 8 bytes and the answer 5 + 42 = 47, together 55 characters of 10 bits. At
    // 115200 baud that is 4.8 ms, rounded up to 5, plus 100.
    QTest::newRow("configuration at 115200") << "115200,n,8,1" << config << 0 << 105 << 2;
    QTest::newRow("configuration at 19200") << "19200,n,8,1" << config << 0 << 129 << 2;
    // The sizes are swapped for a write, with 47 bytes out and 8 back: 550 bits at 9600 baud take
    // 57.3 ms, so 58 + 100.
    QTest::newRow("save at 9600") << "9600,n,8,1" << save << 0 << 158 << 4;
    // Parity adds an eleventh bit to each character: 55 * 11 / 4800 s is 126.04 ms, so 127 + 100.
    // The silence grows with it, from 8 to 9 ms.
    QTest::newRow("configuration at 4800, even parity") << "4800,e,8,1" << config << 0 << 227 << 9;
    // A given timeout replaces the computed one but leaves the silence to the line: 3.5 * 10 /
    // 4800 s is 7.3 ms, so 8.
    QTest::newRow("--timeout wins") << "4800,n,8,1" << config << 50 << 50 << 8;
}

void TestTransaction::timeoutAndSilenceFollowTheLine()
{
    QFETCH(QString, settings);
    QFETCH(QByteArray, request);
    QFETCH(int, fixedMs);
    QFETCH(int, timeoutMs);
    QFETCH(int, silenceMs);
    // The port is closed while its settings change and open again before the transaction is built
    // and asked for its times.
    m_comm->setPortOpen(false);
    m_comm->setSettings(settings);
    m_comm->setPortOpen(true);
    const std::vector<uint8_t> frame(request.begin(), request.end());
    SerialTransaction t(*m_comm, *m_line, {fixedMs, 1});
    QCOMPARE(t.timeoutFor(frame), timeoutMs);
    QCOMPARE(t.interFrameSilenceMs(), silenceMs);
    // A silent line: each try waits exactly that long.
    const TransactionResult r = t.exchange(frame);
    QCOMPARE(r.status, TransactionStatus::NoAnswer);
    QCOMPARE(r.timeoutMs, timeoutMs);
    QCOMPARE(m_line->waits(), (QList<int>{timeoutMs, timeoutMs}));
}

// A reply does not say which registers it carries, so an answer to the preset read would pass for
// the position. With a timeout of 300 ms the position request goes out at 300, and a preset answer
// due at 350 falls 50 ms into its wait.
void TestTransaction::aLateAnswerBelongsToNoLaterRequest_data()
{
    // The preset registers, then the position: two reads alike in shape.
    QTest::addColumn<int>("presetAfterMs");   // the answer to the preset read
    QTest::addColumn<int>("positionAfterMs"); // -1: never
    QTest::addColumn<bool>("reopened");       // the port is opened afresh between the two
    QTest::addColumn<TransactionStatus>("status");
    QTest::addColumn<int>("lateAnswers");

    QTest::newRow("late answer, then the position")
        << 350 << 150 << false << TransactionStatus::Answered << 1;
    // The late answer fits the position request in shape and is the only thing that comes, yet the
    // result must be NoAnswer.
    QTest::newRow("late answer, and nothing else")
        << 350 << -1 << false << TransactionStatus::NoAnswer << 1;
    QTest::newRow("answered in time: nothing owed")
        << 5 << 5 << false << TransactionStatus::Answered << 0;
    // A fresh open discards what the line said before.
    QTest::newRow("reopened: the position at once")
        << 500 << 5 << true << TransactionStatus::Answered << 0;
}

// The two answers differ only in value, 4242 for the preset and 4292 for the position, so the
// reply compared at the end shows which one was taken.
void TestTransaction::aLateAnswerBelongsToNoLaterRequest()
{
    QFETCH(int, presetAfterMs);
    QFETCH(int, positionAfterMs);
    QFETCH(bool, reopened);
    QFETCH(TransactionStatus, status);
    QFETCH(int, lateAnswers);
    const auto presetRequest = readRequest(0, 0x13, 2);
    const auto positionRequest = readRequest(0, 0x15, 2);
    m_line->setResponder([&](const QByteArray &request, const LineSettings &) {
        if (request == bytesOf(presetRequest))
            return QList<LinePiece>{{presetAfterMs, replies::position(4242)}};
        if (positionAfterMs < 0)
            return QList<LinePiece>{};
        return QList<LinePiece>{{positionAfterMs, replies::position(4292)}};
    });
    SerialTransaction t(*m_comm, *m_line, {300, 0});
    // The result is not checked, since it depends on the row: with an answer due at 350 or 500 ms
    // this times out, with one at 5 ms it succeeds.
    t.exchange(presetRequest);
    if (reopened) {
        m_comm->setPortOpen(false);
        m_comm->setPortOpen(true);
        // Tells the transaction that no answer is owed any more. Otherwise the position, the first
        // reply to come after the reopening, could be counted as the late preset answer.
        t.lineReopened();
    }
    const TransactionResult r = t.exchange(positionRequest);
    QCOMPARE(r.status, status);
    QCOMPARE(r.lateAnswers, lateAnswers);
    // The delay is measured from the request that the late answer belongs to, so it is 350 and not
    // the 50 ms since the second request.
    if (lateAnswers > 0)
        QCOMPARE(r.lateByMs, qint64(presetAfterMs));
    if (status == TransactionStatus::Answered)
        QCOMPARE(r.reply, replies::position(4292));
}

// Once a whole answer is found, the bytes behind it must neither spoil it nor cause a retry. They
// are handed to onDropped, apart from the run that held the answer.
void TestTransaction::anAnswerCountsWhateverFollowsIt_data()
{
    QTest::addColumn<QList<LinePiece>>("pieces");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("dropped"); // traced apart, after the answer

    const QByteArray version = replies::version(22);
    const QByteArray request = bytesOf(versionRequest());
    const QByteArray refused = replies::exception(0x83, 0x02);
    QTest::newRow("a stray byte after it")
        << QList<LinePiece>{{5, version + '\0'}} << version << QByteArray(1, '\0');
    // The second copy would be a valid answer too, but it is dropped as surplus and not counted as
    // another one.
    QTest::newRow("the answer sent twice")
        << QList<LinePiece>{{5, version + version}} << version << version;
    QTest::newRow("behind its echo, then noise")
        << QList<LinePiece>{{5, request + version + "\xff\xff"}} << version
        << QByteArray("\xff\xff");
    QTest::newRow("an exception answer, then a byte")
        << QList<LinePiece>{{5, refused + '\x01'}} << refused << QByteArray(1, '\x01');
    // The surplus arrives in the same piece as the end of the answer, so it has to be cut off
    // after the two pieces are joined.
    QTest::newRow("in two pieces, the second running on")
        << QList<LinePiece>{{5, version.left(3)}, {6, version.mid(3) + "\x55\x66"}} << version
        << QByteArray("\x55\x66");
    QTest::newRow("nothing after it") << QList<LinePiece>{{5, version}} << version << QByteArray();
}

void TestTransaction::anAnswerCountsWhateverFollowsIt()
{
    QFETCH(QList<LinePiece>, pieces);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, dropped);
    m_line->setResponder([&](const QByteArray &, const LineSettings &) { return pieces; });
    SerialTransaction t(*m_comm, *m_line, {300, 2});
    QList<QByteArray> received;
    QList<QByteArray> droppedRuns;
    t.onReceived = [&](const QByteArray &run, const Answer &) { received << run; };
    t.onDropped = [&](const QByteArray &rest) { droppedRuns << rest; };
    const TransactionResult r = t.exchange(versionRequest());
    QCOMPARE(r.status, TransactionStatus::Answered);
    QCOMPARE(r.tries, 1);
    QCOMPARE(r.reply, reply);
    QCOMPARE(received.size(), 1);
    // The run reported ends with the answer: an echo may stand in front of it, but the surplus has
    // been cut off.
    QVERIFY(received.first().endsWith(reply));
    // onDropped is called once with all the surplus, and not at all when nothing follows the
    // answer.
    QCOMPARE(droppedRuns, dropped.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{dropped});
    // No time is spent waiting for the rest to end.
    QVERIFY2(m_line->now() <= pieces.last().afterMs, qPrintable(QString::number(m_line->now())));
}

// Here the line delivers the late answer and the start of the awaited one together, so the
// transaction has to find the border between them. Both are position replies of 9 bytes.
void TestTransaction::aLateAnswerAndTheAwaitedOneInOneRun_data()
{
    QTest::addColumn<QByteArray>("late");       // the preset read's answer, or what stands for it
    QTest::addColumn<QList<LinePiece>>("then"); // after the late one, in the same run first
    QTest::addColumn<TransactionStatus>("status");
    QTest::addColumn<int>("lateAnswers");

    const QByteArray position = replies::position(4292);
    const QByteArray late = replies::position(4242);
    QTest::newRow("both whole") << late << QList<LinePiece>{{40, position}}
                                << TransactionStatus::Answered << 1;
    // Four bytes of the position follow the late answer at 40 ms and the other five come at 45.
    // What is left after the split must be kept as the start of the awaited answer.
    QTest::newRow("the awaited one still coming")
        << late << QList<LinePiece>{{40, position.left(4)}, {45, position.mid(4)}}
        << TransactionStatus::Answered << 1;
    // The refusal belongs to the position request, because the late answer before it has already
    // settled the preset read.
    QTest::newRow("a refusal behind the late answer")
        << late << QList<LinePiece>{{40, replies::exception(0x83, 0x02)}}
        << TransactionStatus::Answered << 1;
    // Only a whole answer is split off: a spoilt one spoils the run.
    QTest::newRow("a spoilt late answer")
        << corrupted(late) << QList<LinePiece>{{40, position}} << TransactionStatus::Garbled << 0;
}

// The preset registers go unanswered in time; the answer to them comes with
// the position's in one read, as over a network line that holds bytes back.
void TestTransaction::aLateAnswerAndTheAwaitedOneInOneRun()
{
    QFETCH(QByteArray, late);
    QFETCH(QList<LinePiece>, then);
    QFETCH(TransactionStatus, status);
    QFETCH(int, lateAnswers);
    const auto presetRequest = readRequest(0, 0x13, 2);
    const auto positionRequest = readRequest(0, 0x15, 2);
    m_line->setResponder([&](const QByteArray &request, const LineSettings &) {
        if (request == bytesOf(presetRequest))
            return QList<LinePiece>{};
        QList<LinePiece> pieces = then;
        // The late bytes go in front of the first piece, so both arrive in one read. This is done
        // on a copy, as the table's pieces are joined again below to get the expected reply.
        pieces.first().bytes.prepend(late);
        return pieces;
    });
    SerialTransaction t(*m_comm, *m_line, {300, 0});
    QList<QByteArray> lateRuns;
    t.onLate = [&](const QByteArray &run) { lateRuns << run; };
    // The timeout is needed here: it leaves the preset answer owed, and that makes the transaction
    // treat the first reply after the next request as late.
    QCOMPARE(t.exchange(presetRequest).status, TransactionStatus::NoAnswer);
    const TransactionResult r = t.exchange(positionRequest);
    QCOMPARE(r.status, status);
    QCOMPARE(r.lateAnswers, lateAnswers);
    // onLate gets exactly the late answer, with nothing of the awaited one attached.
    QCOMPARE(lateRuns, lateAnswers ? QList<QByteArray>{late} : QList<QByteArray>{});
    if (status == TransactionStatus::Answered) {
        // The awaited reply is the row's pieces without the late bytes; in the split row that
        // joins 4 + 5 bytes.
        QByteArray awaited;
        for (const LinePiece &p : then)
            awaited += p.bytes;
        QCOMPARE(r.reply, awaited);
    }
}

// Without a timeout given, a port that reports a network round trip gets the line's own time plus
// the margin plus two round trips, here 80 ms. The local timeout is taken first, before the port
// reports one.
void TestTransaction::aNetworkLineWaitsLonger()
{
    SerialTransaction local(*m_comm, *m_line);
    const int onTheLine = local.timeoutFor(versionRequest());
    QVERIFY(!local.overNetwork());
    m_comm->setNetworkRoundTripMs(40);
    SerialTransaction network(*m_comm, *m_line);
    QVERIFY(network.overNetwork());
    // The margin is read from default options, so the test follows if that default changes.
    QCOMPARE(network.timeoutFor(versionRequest()),
             onTheLine + TransactionOptions{}.networkMarginMs + 2 * 40);
    // A timeout given is the timeout.
    SerialTransaction fixed(*m_comm, *m_line, {250, 2});
    // The port still reports its round trip of 40 ms here, but nothing is added.
    QCOMPARE(fixed.timeoutFor(versionRequest()), 250);
}

void TestTransaction::theRestOfASpoiltAnswerJoinsNoOther_data()
{
    // Each answer in two halves this far apart. The two answers' first halves
    // are alike, so the first half of one and the second of the other make a
    // frame with a valid CRC.
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<bool>("answered"); // the position read
    QTest::newRow("halves closer than the rest is awaited") << 200 << true;
    QTest::newRow("a pause longer than the rest is awaited") << 350 << false;
    QTest::newRow("a pause longer than the timeout twice") << 620 << false;
}

// The preset registers' read-back, then the position: both answers come in
// halves. However far apart, the position shown is the one the encoder sent.
void TestTransaction::theRestOfASpoiltAnswerJoinsNoOther()
{
    QFETCH(int, pauseMs);
    QFETCH(bool, answered);
    const auto readBack = readRequest(0, 0x13, 2);
    const auto positionRequest = readRequest(0, 0x15, 2);
    const QByteArray preset = replies::position(7);
    const QByteArray position = replies::position(57);
    QCOMPARE(preset.left(4), position.left(4));
    m_line->setResponder([&](const QByteArray &request, const LineSettings &) {
        const QByteArray reply = request == bytesOf(readBack) ? preset : position;
        return QList<LinePiece>{{5, reply.left(4)}, {5 + pauseMs, reply.mid(4)}};
    });
    SerialTransaction t(*m_comm, *m_line, {300, 0});
    QList<QByteArray> dropped; // runs taken for no answer
    t.onDiscarded = [&](const QByteArray &bytes, const QString &) { dropped << bytes; };
    t.onReceived = [&](const QByteArray &run, const Answer &a) {
        if (a.kind == AnswerKind::None)
            dropped << run;
    };
    const TransactionResult first = t.exchange(readBack);
    QCOMPARE(first.status == TransactionStatus::Answered, answered);
    const TransactionResult r = t.exchange(positionRequest);
    QCOMPARE(r.status == TransactionStatus::Answered, answered);
    if (answered) {
        QCOMPARE(first.reply, preset);
        QCOMPARE(r.reply, position);
    } else {
        QVERIFY2(r.reply.isEmpty(), r.reply.toHex(' ').constData());
        // The read-back's second half was dropped.
        QVERIFY(std::any_of(dropped.begin(), dropped.end(),
                            [&](const QByteArray &run) { return run.contains(preset.mid(4)); }));
    }
}

// A slave that answers late, in pieces, twice, with zero bytes behind, or not
// at all, at random, in the order asked: whatever it does, an answer taken is
// one the slave sent to a try of that very exchange, byte for byte. Its
// answers begin, and its pauses within one end, before twice the timeout (a
// request that comes while it is still busy answering goes unheard): a master
// cannot tell apart what comes later still.
void TestTransaction::aHostileSlaveNeverGivesAValueItDidNotSend()
{
    QRandomGenerator random(20270104);
    const std::vector<uint8_t> requests[] = {readRequest(0, 0x13, 2), readRequest(0, 0x15, 2)};
    uint32_t nextValue = 1;
    qint64 lineFreeAt = 0; // when the slave's last answer is out
    QList<QByteArray> sentThisExchange;
    m_line->setResponder([&](const QByteArray &, const LineSettings &) {
        const QByteArray reply = replies::position(nextValue++);
        sentThisExchange << reply;
        const qint64 now = m_line->now();
        const int at = int(std::max<qint64>(random.bounded(0, 180), lineFreeAt - now));
        QList<LinePiece> pieces;
        if (at >= 180)
            return pieces;
        switch (random.bounded(6)) {
        case 0:
            break;
        case 1:
            pieces = {{at, reply}};
            break;
        case 2:
            pieces = {{at, reply + reply}};
            break;
        case 3:
            pieces = {{at, reply + QByteArray(random.bounded(1, 4), '\0')}};
            break;
        default: {
            const int cut = random.bounded(1, int(reply.size()));
            pieces = {{at, reply.left(cut)}, {at + random.bounded(0, 180), reply.mid(cut)}};
        }
        }
        if (!pieces.isEmpty())
            lineFreeAt = now + pieces.last().afterMs + 1;
        return pieces;
    });
    SerialTransaction t(*m_comm, *m_line, {100, 2});
    int answered = 0;
    for (int i = 0; i < 300; ++i) {
        sentThisExchange.clear();
        const TransactionResult r = t.exchange(requests[i % 2]);
        if (r.status != TransactionStatus::Answered)
            continue;
        ++answered;
        QVERIFY2(sentThisExchange.contains(r.reply),
                 qPrintable(QStringLiteral("exchange %1 took %2")
                                .arg(i)
                                .arg(QString::fromLatin1(r.reply.toHex(' ')))));
    }
    // The slave answers whole often enough for most exchanges to succeed.
    QVERIFY2(answered > 100, qPrintable(QString::number(answered)));
}

void TestTransaction::anAnswerBegunInTimeIsAwaitedByItsLength_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("byteApartMs");
    QTest::addColumn<bool>("answered");
    // The configuration answer, 47 bytes, each this far apart; --timeout 50.
    QTest::newRow("4800 baud, a byte every 5 ms") << "4800,n,8,1" << 5 << true;
    QTest::newRow("9600 baud, a byte every 5 ms") << "9600,n,8,1" << 5 << true;
    QTest::newRow("9600 baud, a byte every 40 ms") << "9600,n,8,1" << 40 << true;
    QTest::newRow("9600 baud, a pause of 100 ms") << "9600,n,8,1" << 100 << false;
}

// --timeout is the wait for the answer to begin: one that began in time is
// awaited as long as its bytes keep coming, however long it takes in all.
void TestTransaction::anAnswerBegunInTimeIsAwaitedByItsLength()
{
    QFETCH(QString, settings);
    QFETCH(int, byteApartMs);
    QFETCH(bool, answered);
    m_comm->setPortOpen(false);
    m_comm->setSettings(settings);
    m_comm->setPortOpen(true);
    const QByteArray config = replies::config(replies::configRegisters());
    m_line->setResponder([&](const QByteArray &, const LineSettings &) {
        QList<LinePiece> pieces;
        for (int i = 0; i < config.size(); ++i)
            pieces << LinePiece{30 + byteApartMs * i, config.mid(i, 1)};
        return pieces;
    });
    SerialTransaction t(*m_comm, *m_line, {50, 0});
    const TransactionResult r = t.exchange(readRequest(0, 0, 21));
    QCOMPARE(r.status == TransactionStatus::Answered, answered);
    if (answered) {
        QCOMPARE(r.reply, config);
        QVERIFY(m_line->now() >= 30 + byteApartMs * (config.size() - 1));
    }
}

void TestTransaction::listenTracesWhatComesBetweenRequests()
{
    const auto positionRequest = readRequest(0, 0x15, 2);
    m_line->setResponder([&](const QByteArray &, const LineSettings &) {
        return QList<LinePiece>{{150, replies::position(1)}, {400, QByteArray("\x11\x22")}};
    });
    SerialTransaction t(*m_comm, *m_line, {100, 0});
    QStringList trace;
    t.onLate = [&](const QByteArray &run) { trace << "late " + run.toHex(' '); };
    t.onDiscarded = [&](const QByteArray &bytes, const QString &why) {
        trace << bytes.toHex(' ') + ' ' + why;
    };
    QCOMPARE(t.exchange(positionRequest).status, TransactionStatus::NoAnswer);
    for (int i = 0; i < 5; ++i)
        t.listen(100);
    QCOMPARE(trace, (QStringList{"late " + replies::position(1).toHex(' '),
                                 "11 22 dropped: came while no request was out"}));
}

// The preset registers go unanswered; stray bytes keep the line busy past
// the time their answer was still expected, and then it comes. While the
// line is busy it is still owed, and is not taken for the position read's,
// which has the same shape.
void TestTransaction::anAnswerOwedIsRememberedWhileTheLineIsBusy()
{
    const auto readBack = readRequest(0, 0x13, 2);
    const auto positionRequest = readRequest(0, 0x15, 2);
    const QByteArray stray(1, '\x55');
    bool asked = false; // the first try of the read-back gets it all
    bool positionAsked = false;
    m_line->setResponder([&](const QByteArray &request, const LineSettings &) {
        if (request == bytesOf(readBack)) {
            QList<LinePiece> pieces;
            if (!std::exchange(asked, true))
                pieces = {{250, stray}, {290, stray}, {330, stray}, {350, replies::position(7)}};
            return pieces;
        }
        // The position read's first try meets the stray bytes, its second its answer.
        return std::exchange(positionAsked, true) ? QList<LinePiece>{{5, replies::position(57)}}
                                                  : QList<LinePiece>{};
    });
    SerialTransaction t(*m_comm, *m_line, {100, 1});
    QList<QByteArray> late;
    t.onLate = [&](const QByteArray &run) { late << run; };
    QCOMPARE(t.exchange(readBack).status, TransactionStatus::NoAnswer);
    const TransactionResult r = t.exchange(positionRequest);
    QCOMPARE(r.status, TransactionStatus::Answered);
    QCOMPARE(r.reply, replies::position(57));
    QCOMPARE(late, QList<QByteArray>{replies::position(7)});
}

void TestTransaction::aSpoiltRunHoldsTheRetryUntilTheLineIsQuiet_data()
{
    QTest::addColumn<QList<LinePiece>>("first"); // what comes back to the first try
    QTest::addColumn<int>("quietFromMs");        // the last of it, -1: none before the retry
    QTest::addColumn<int>("requests");
    const QByteArray version = replies::version(22);
    QTest::newRow("a bad CRC, then stray bytes")
        << QList<LinePiece>{{5, corrupted(version)}, {150, QByteArray("\x01\x02")}} << 150 << 2;
    QTest::newRow("a bad CRC, then the answer while the line settles")
        << QList<LinePiece>{{5, QByteArray("\x11\x22\x33")}, {200, version}} << -1 << 1;
    QTest::newRow("an answer cut short, its rest after the wait for it")
        << QList<LinePiece>{{5, version.left(3)}, {350, version.mid(3)}} << 350 << 2;
}

// After a run that holds bytes of no whole frame, the rest of an answer may
// still come: nothing is sent until the line has been quiet for the timeout
// and an answer's time on the line, and an answer to the try given up that
// comes meanwhile is the answer.
void TestTransaction::aSpoiltRunHoldsTheRetryUntilTheLineIsQuiet()
{
    QFETCH(QList<LinePiece>, first);
    QFETCH(int, quietFromMs);
    QFETCH(int, requests);
    int served = 0;
    m_line->setResponder([&](const QByteArray &, const LineSettings &) {
        return served++ == 0 ? first : QList<LinePiece>{{5, replies::version(22)}};
    });
    SerialTransaction t(*m_comm, *m_line, {300, 2});
    const TransactionResult r = t.exchange(versionRequest());
    QCOMPARE(r.status, TransactionStatus::Answered);
    QCOMPARE(r.reply, replies::version(22));
    QCOMPARE(r.tries, requests);
    const auto sent = m_line->requests();
    QCOMPARE(sent.size(), requests);
    // At 9600 baud the version answer takes 8 ms on the line.
    if (requests > 1)
        QVERIFY2(sent[1].atMs >= quietFromMs + 300 + 8, qPrintable(QString::number(sent[1].atMs)));
}

void TestTransaction::idleTimeTakesWhatComes_data()
{
    QTest::addColumn<QByteArray>("late"); // what comes 400 ms after a request given up at 300
    QTest::addColumn<QByteArray>("asLate");
    QTest::addColumn<QByteArray>("asDropped");
    const QByteArray answer = replies::position(4242);
    QTest::newRow("a late answer") << answer << answer << QByteArray();
    QTest::newRow("noise") << corrupted(answer) << QByteArray() << corrupted(answer);
    QTest::newRow("a late answer and noise")
        << answer + QByteArray("\xFF\xFE", 2) << answer << QByteArray("\xFF\xFE", 2);
}

void TestTransaction::idleTimeTakesWhatComes()
{
    QFETCH(QByteArray, late);
    QFETCH(QByteArray, asLate);
    QFETCH(QByteArray, asDropped);
    const auto presetRequest = readRequest(0, 0x13, 2);
    m_line->setResponder([&](const QByteArray &request, const LineSettings &) {
        if (request == bytesOf(presetRequest))
            return QList<LinePiece>{{400, late}};
        return QList<LinePiece>{{5, replies::version(22)}};
    });
    SerialTransaction t(*m_comm, *m_line, {300, 0});
    QByteArray traced;
    QByteArray dropped;
    t.onLate = [&](const QByteArray &run) { traced += run; };
    t.onDiscarded = [&](const QByteArray &bytes, const QString &) { dropped += bytes; };
    QCOMPARE(t.exchange(presetRequest).status, TransactionStatus::NoAnswer);
    const qint64 idleFrom = m_line->nowMs();
    t.idleUntil(idleFrom + 500);
    // Every byte that came in the quiet time is traced, and nothing is left
    // for the next request.
    QCOMPARE(traced, asLate);
    QCOMPARE(dropped, asDropped);
    const TransactionResult next = t.exchange(versionRequest());
    QCOMPARE(next.status, TransactionStatus::Answered);
    QCOMPARE(next.reply, replies::version(22));
    QCOMPARE(next.lateAnswers, 0);
}

QTEST_GUILESS_MAIN(TestTransaction)
#include "tst_transaction.moc"
