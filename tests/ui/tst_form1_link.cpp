/*
 * Checks how the window moves bytes over the line, below the level of the connect sequence.
 * Received pieces gather in RxBuffer, with RxCount as fill level, and every piece keeps Timer1
 * running; its tick takes what has gathered as one run, handles it if length and CRC fit, and
 * empties the buffer either way. In the other direction a Timer2 tick flushes both port buffers
 * and then writes the frame PollState calls for. Tests set PollState and LoadOnConnect directly to
 * reach a state without going through a connection, and put a sentinel text in a label or box to
 * tell "not handled" from "handled with the same result".
 */
#include "form1_rig.h"

#include <QtTest>

using rig::Window;

namespace {
// Records how many flushes had happened when bytes were written.
class OrderedComm : public MemorySerialComm {
public:
    // One pair for each write: input flushes first, output flushes second.
    QList<QPair<int, int>> flushesAtWrite;
    void output(const QByteArray &bytes) override
    {
        // Must come before the base call, so that the pair holds the counts as they stood when the
        // write began.
        flushesAtWrite.append({inFlushes(), outFlushes()});
        MemorySerialComm::output(bytes);
    }
};

// Copies the frame into a QByteArray for comparison, so later changes to the module's array do not
// reach the result.
template <std::size_t N> QByteArray bytesOf(const std::array<uint8_t, N> &frame)
{
    return QByteArray(reinterpret_cast<const char *>(frame.data()), int(N));
}

// A run of `length` bytes whose last two are the CRC of the rest; the
// function code is one the handler ignores.
QByteArray validRun(int length)
{
    // The body is two bytes short because seal() appends the CRC: 79 bytes become a run of 81.
    // Since body[1] is set below, length must be at least 4.
    QByteArray body(length - 2, char(0x5A));
    body[1] = char(0x41);
    return replies::seal(body);
}
} // namespace

class TestForm1Link : public QObject {
    Q_OBJECT
private slots:
    void sendFrameFlushesThenWrites_data();
    void sendFrameFlushesThenWrites();
    void splitReplyDeliveredOnce();
    void receiveRunsTimer1UntilItsTick();
    void droppedRuns_data();
    void droppedRuns();
    void fullBufferRun();
    void overlongRunDropped();
    void afterDropNextReplyFromIndexZero();
    void otherCommEventChangesNothing();
    void sendFailureStaysInTick_data();
    void sendFailureStaysInTick();
    void echoedRequest();
};

// Each row picks a frame by its state. A read request has 8 bytes; a write has 7 of header, its
// registers and 2 of CRC, so two registers give 13 and nineteen give 47.
void TestForm1Link::sendFrameFlushesThenWrites_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("length");
    QTest::newRow("read config, 8") << int(StateConnectLoad) << 8;
    QTest::newRow("preset, 13") << int(StatePresetRequest) << 13;
    QTest::newRow("write config, 47") << int(StateSaveRequest) << 47;
}

// Sends each kind of frame through a tick and checks that both flushes come before the write and
// that none follows it.
void TestForm1Link::sendFrameFlushesThenWrites()
{
    QFETCH(int, state);
    QFETCH(int, length);
    auto *comm = new OrderedComm;
    Window r(comm, {"COM3"});
    r.open();
    r.feed(rig::EncoderConfig().reply()); // selects every list entry
    r.w.Text9->setText("65536");
    // The two clicks fill FramePreset and FrameWriteConfig, which the rows for these states
    // compare with. The list entries and Text9 must be set before, or there would be no complete
    // values to build them from.
    r.w.Command4_Click();
    r.w.Command3_Click();
    QVERIFY(r.texts.isEmpty());
    // Overrides whatever state the clicks left, so that the next tick sends the frame of this row.
    r.m().PollState = uint8_t(state);
    const int in = comm->inFlushes();
    const int out = comm->outFlushes();
    // The configuration reply fed above made the window send a check read, whose flush record must
    // not count here.
    comm->flushesAtWrite.clear();

    const QList<QByteArray> sent = r.tick();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().size(), length);
    const QByteArray expected = state == StatePresetRequest ? bytesOf(r.m().FramePreset)
                                : state == StateSaveRequest ? bytesOf(r.m().FrameWriteConfig)
                                                            : rig::readConfig();
    QCOMPARE(sent.first(), expected);
    // Both buffers emptied once, before the write.
    const QList<QPair<int, int>> flushedFirst = {{in + 1, out + 1}};
    QCOMPARE(comm->flushesAtWrite, flushedFirst);
    // Totals after the tick equal those at the write. A later flush could throw away part of the
    // request or the start of its reply.
    QCOMPARE(comm->inFlushes(), in + 1);
    QCOMPARE(comm->outFlushes(), out + 1);
}

// Feeds one reply in three pieces and shows that it is held back until Timer1 ticks, then handled
// once.
void TestForm1Link::splitReplyDeliveredOnce()
{
    Window r;
    // With LoadOnConnect at 0 a position reply is just a poll result and does not lead on to a
    // version request.
    r.m().LoadOnConnect = 0;
    const QByteArray reply = replies::position(256);
    r.comm->receive(reply.left(2));
    r.comm->receive(reply.mid(2, 3));
    r.comm->receive(reply.mid(5));
    QCOMPARE(r.m().RxCount, int16_t(reply.size()));
    QCOMPARE(r.w.Text10->text(), QStringLiteral("0")); // not before the silence
    r.w.Text10->setText("x");
    // Called directly in place of waiting out the silence on the line. RxCount is 0 afterwards,
    // which is why the second call below leaves the "x" alone.
    r.w.Timer1_Timer();
    QCOMPARE(r.w.Text10->text(), QStringLiteral("256"));
    QCOMPARE(r.m().RxCount, int16_t(0));
    QVERIFY(!r.w.Timer1->isActive());

    // A second tick has nothing to deliver.
    r.w.Text10->setText("x");
    r.w.Timer1_Timer();
    QCOMPARE(r.w.Text10->text(), QStringLiteral("x"));
}

// That each receive starts the 50 ms count again is shown on real timers in
// tst_form1_silence.
void TestForm1Link::receiveRunsTimer1UntilItsTick()
{
    Window r;
    QVERIFY(!r.w.Timer1->isActive());
    r.comm->receive(replies::bytes({0x00}));
    QVERIFY(r.w.Timer1->isActive());
    QCOMPARE(r.w.Timer1->interval(), 50);
    r.comm->receive(replies::bytes({0x03}));
    QVERIFY(r.w.Timer1->isActive());
    QCOMPARE(r.m().RxCount, int16_t(2));
    r.w.Timer1_Timer();
    QVERIFY(!r.w.Timer1->isActive());
    QCOMPARE(r.m().RxCount, int16_t(0));
}

void TestForm1Link::droppedRuns_data()
{
    QTest::addColumn<QByteArray>("run");
    const QByteArray ack = replies::writeAck(0x13, 2);
    QByteArray swapped = ack;
    // The CRC goes out low byte first. Exchanging the two bytes shows that the order is checked
    // and not just the value.
    std::swap(swapped[swapped.size() - 1], swapped[swapped.size() - 2]);
    QByteArray wrong = ack;
    wrong[wrong.size() - 1] = char(wrong.at(wrong.size() - 1) ^ 0x01);

    // The CRC fits and 0x10 is the code of a write acknowledgement, so only the length of 4 can
    // cause the drop.
    QTest::newRow("4 bytes, valid CRC") << replies::seal(replies::bytes({0x00, 0x10}));
    QTest::newRow("wrong CRC") << wrong;
    QTest::newRow("CRC bytes swapped") << swapped;
    // The run is not searched for a good frame further on: the CRC is taken over all of it, so the
    // valid second half is lost too.
    QTest::newRow("a damaged reply before a good one") << wrong + ack;
    QTest::newRow("one byte") << replies::bytes({0x00});
}

// Feeds runs that must have no effect. The state is preset to StatePoll and the label to a
// sentinel, so any handling would show; the buffer must be empty afterwards even though nothing
// was accepted.
void TestForm1Link::droppedRuns()
{
    QFETCH(QByteArray, run);
    Window r;
    r.w.Label18->setText("sentinel");
    r.m().PollState = StatePoll;
    r.feed(run);
    QCOMPARE(r.w.Label18->text(), QStringLiteral("sentinel"));
    QCOMPARE(r.m().PollState, uint8_t(StatePoll));
    QCOMPARE(r.m().RxCount, int16_t(0));
    QVERIFY(r.texts.isEmpty());

    // The same acknowledgement on its own is handled: the drop was the run's fault.
    r.feed(replies::writeAck(0x13, 2));
    QCOMPARE(r.w.Label18->text(), QStringLiteral("保存配置参数成功"));
}

// Fills the buffer to its last byte, which is still a legal run. The first run is ignored only for
// its function code, as the second, equally long one shows.
void TestForm1Link::fullBufferRun()
{
    Window r;
    r.w.Label18->setText("sentinel");
    const QByteArray run = validRun(Module1::kRxBufferSize);
    r.comm->receive(run);
    QCOMPARE(r.m().RxCount, int16_t(81));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.m().RxBuffer.data()), 81), run);
    r.w.Timer1_Timer();
    QCOMPARE(r.m().RxCount, int16_t(0));
    QCOMPARE(r.w.Label18->text(), QStringLiteral("sentinel"));

    // A write acknowledgement 81 bytes long is taken as one: the CRC covers 79 bytes.
    QByteArray body(79, char(0));
    body[1] = char(0x10);
    r.feed(replies::seal(body));
    QCOMPARE(r.w.Label18->text(), QStringLiteral("保存配置参数成功"));
}

// One byte more than the buffer holds. The run comes as 40 and 42 bytes, with room for only 41 of
// the second part, so the last byte has no place.
void TestForm1Link::overlongRunDropped()
{
    Window r;
    r.w.Label18->setText("sentinel");
    QByteArray body(80, char(0));
    body[1] = char(0x10);
    const QByteArray run = replies::seal(body); // 82 bytes, CRC valid
    r.comm->receive(run.left(40));
    r.comm->receive(run.mid(40));
    QVERIFY(r.m().RxCount <= 81);
    // The first 81 bytes stay as received: surplus bytes neither wrap round to the start nor
    // overwrite the end.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.m().RxBuffer.data()), 81), run.left(81));
    r.comm->receive(QByteArray(30, char(0x10)));
    QVERIFY(r.m().RxCount <= 81);
    r.w.Timer1_Timer();
    QCOMPARE(r.w.Label18->text(), QStringLiteral("sentinel"));
    QCOMPARE(r.m().RxCount, int16_t(0));

    // The overflow must not outlast its run; the next acknowledgement is handled normally.
    r.feed(replies::writeAck(0, 19));
    QCOMPARE(r.w.Label18->text(), QStringLiteral("保存配置参数成功"));
}

void TestForm1Link::afterDropNextReplyFromIndexZero()
{
    Window r;
    r.m().LoadOnConnect = 0;
    r.feed(replies::bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}));
    const QByteArray reply = replies::position(1000);
    r.comm->receive(reply);
    // Looked at before the tick: had the seven dropped bytes left RxCount at 7, the reply would
    // begin at index 7 and its CRC would fail.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.m().RxBuffer.data()), reply.size()),
             reply);
    r.w.Timer1_Timer();
    QCOMPARE(r.w.Text10->text(), QStringLiteral("1000"));
}

void TestForm1Link::otherCommEventChangesNothing()
{
    Window r;
    r.comm->raiseEvent(CommEvent::Frame);
    QVERIFY(!r.w.Timer1->isActive());
    QCOMPARE(r.m().RxCount, int16_t(0));

    r.comm->receive(replies::bytes({0x00, 0x03}));
    // QTimer registers itself anew on every start, so an unchanged id shows that these events did
    // not restart the silence count, which an active timer alone would not prove.
    const int id = r.w.Timer1->timerId();
    for (CommEvent e : {CommEvent::Frame, CommEvent::Send, CommEvent::Overrun, CommEvent::RxParity,
                        CommEvent::Break})
        r.comm->raiseEvent(e);
    QVERIFY(r.w.Timer1->isActive());
    QCOMPARE(r.w.Timer1->timerId(), id);
    QCOMPARE(r.m().RxCount, int16_t(2));
    QVERIFY(r.texts.isEmpty());
}

void TestForm1Link::sendFailureStaysInTick_data()
{
    QTest::addColumn<bool>("portOpen");
    QTest::newRow("port closed") << false;
    QTest::newRow("write fails") << true;
}

// Both ways a send can fail, a closed port and a failing write, must end inside the tick handler:
// Qt does not support exceptions passing through its event loop.
void TestForm1Link::sendFailureStaysInTick()
{
    QFETCH(bool, portOpen);
    Window r;
    if (portOpen) {
        r.open();
        r.comm->failNextOutput();
    }
    r.m().PollState = StatePresetRequest;
    r.w.Label18->setText("sentinel");
    try {
        r.w.Timer2_Timer();
    } catch (...) {
        QFAIL("a failed send left the tick handler");
    }
    QVERIFY(r.comm->sent().isEmpty());
    QVERIFY(r.texts.isEmpty());
    // The tick carries on as if sent: the one-shot is not repeated.
    QCOMPARE(r.m().PollState, uint8_t(StatePoll));
    QCOMPARE(r.w.Label18->text(), QStringLiteral("置位中"));
    // The failure applied to a single output, so the next tick polls as usual.
    if (portOpen)
        QCOMPARE(r.tick(), QList<QByteArray>({rig::readPosition()}));
}

// Covers adapters on a two-wire line that return what was sent. The bytes of the last request are
// taken off the front of a run before the rest is handled, and a run without an echo is handled as
// it is.
void TestForm1Link::echoedRequest()
{
    Window r;
    r.open();
    r.m().LoadOnConnect = 0;
    r.m().PollState = StatePoll;

    // Echo of the position request, then the reply.
    const QByteArray request = r.tick().value(0);
    QCOMPARE(request, rig::readPosition());
    // Both frames arrive without a pause and so form one run. Its CRC taken as a whole would not
    // match the reply, so the 8 request bytes have to go first.
    r.feed(request + replies::position(4242));
    QCOMPARE(r.w.Text10->text(), QStringLiteral("4242"));

    // Nothing but the echo: an acknowledgement-like frame, and yet dropped.
    r.w.Text9->setText("1000");
    r.w.Command4_Click();
    const QByteArray preset = r.tick().value(0);
    QCOMPARE(preset.size(), 13);
    QCOMPARE(r.w.Label18->text(), QStringLiteral("置位中"));
    // With its 13 bytes taken off nothing is left, so the status still says that the preset is
    // under way.
    r.feed(preset);
    QCOMPARE(r.w.Label18->text(), QStringLiteral("置位中"));

    // Echo of the preset followed by its acknowledgement.
    r.feed(preset + replies::writeAck(0x13, 2));
    QCOMPARE(r.w.Label18->text(), QStringLiteral("保存配置参数成功"));

    // A line that does not echo: replies as they come.
    r.tick();
    // A new request has gone out but its echo does not come; the reply must not lose its first
    // bytes for that.
    r.feed(replies::position(17));
    QCOMPARE(r.w.Text10->text(), QStringLiteral("17"));
    r.w.Label18->setText("sentinel");
    r.feed(replies::writeAck(0x13, 2));
    QCOMPARE(r.w.Label18->text(), QStringLiteral("保存配置参数成功"));
}

QTEST_MAIN(TestForm1Link)
#include "tst_form1_link.moc"
