// The window's conversation without the window: the session on the
// in-memory serial control, its ticks and ends of runs called directly.

#include "config_display.h"
#include "frame.h"
#include "memoryserialcomm.h"
#include "poll_state.h"
#include "replies.h"
#include "session.h"

#include <QLoggingCategory>
#include <QSet>
#include <QTest>

namespace {
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

const QByteArray kReadPosition = hex("0003001500 02d41e");
const QByteArray kReadConfig = hex("0003000000 1585d4");
const QByteArray kReadCheck = hex("0003001700 03b41e");
const QByteArray kReadVersion = hex("0003001b00 01f5dc");
const QByteArray kSaveAck = replies::writeAck(0x00, 19);
const QByteArray kPresetAck = replies::writeAck(0x13, 2);
using Frames = QList<QByteArray>;

template <std::size_t N> QByteArray bytesOf(const std::array<uint8_t, N> &frame)
{
    return QByteArray(reinterpret_cast<const char *>(frame.data()), int(N));
}

QByteArray damaged(QByteArray reply)
{
    reply[reply.size() - 1] = char(reply.at(reply.size() - 1) ^ 0x01);
    return reply;
}

// A line whose bytes can be held up: not ready yet (a network line that
// connects or negotiates), or with the last request still waiting to leave.
class HeldLine : public MemorySerialComm {
public:
    bool ready = true;
    int waiting = 0;
    QByteArray inDriver; // come in, its receive event not yet raised
    bool portReady() const override { return portOpen() && ready; }
    int outBufferCount() const override { return waiting; }
    void takeArrived() override
    {
        if (!inDriver.isEmpty())
            receive(std::exchange(inDriver, QByteArray()));
    }
    void setInBufferCount(int count) override
    {
        inDriver.clear();
        MemorySerialComm::setInBufferCount(count);
    }
};

struct Rig {
    HeldLine comm;
    Session session{comm};
    SessionView lastEvent; // of the serial control's last event

    Rig()
    {
        comm.addDevice(QStringLiteral("COM3"));
        QObject::connect(&comm, &SerialComm::onComm, [this] { lastEvent = session.commEvent(); });
        session.load();
    }
    Module1 &m() { return session.module(); }

    // The session's clock, moved by hand: a line's round trip is played by
    // moving it between a send and the answer.
    qint64 now = 0;
    void handClock()
    {
        session.setClock([this] { return now; });
    }
    std::array<uint8_t, Module1::kWriteConfigData> saveData() const
    {
        std::array<uint8_t, Module1::kWriteConfigData> d{};
        d[1] = 1;
        return d;
    }
    std::array<uint8_t, Module1::kPresetData> presetData() const { return {0, 0, 3, 0xE8}; }

    SessionView open()
    {
        SessionView v = session.toggle(QStringLiteral("COM3"));
        comm.clearSent();
        return v;
    }
    SessionView feed(const QByteArray &bytes)
    {
        comm.receive(bytes);
        return session.endOfRun();
    }
    Frames tick(SessionView *view = nullptr)
    {
        comm.clearSent();
        const SessionView v = session.tick();
        if (view)
            *view = v;
        return comm.sent();
    }
    // Open, configuration, check, position, version: polling.
    void connect()
    {
        open();
        tick();
        feed(replies::config(replies::configRegisters()));
        feed(replies::check({0, 0, 0, 0, 0, 1}));
        tick();
        feed(replies::position(1));
        tick();
        feed(replies::version(22));
        comm.clearSent();
    }
};

struct Captured {
    static inline QStringList lines;
    static void handler(QtMsgType, const QMessageLogContext &c, const QString &text)
    {
        if (QByteArray(c.category) == "encoder.line")
            lines << text;
    }
};
} // namespace

class TestSession : public QObject {
    Q_OBJECT
private slots:
    void openShowsLoading();
    void connectSequence();
    void closeReturnsToClosed();
    void silentDeviceKeepsAskingUntilTheTimeout();
    void timeoutNotDueAfterConfiguration();
    void waitsAreBounded_data();
    void waitsAreBounded();
    void answeredInTimeIsNotGivenUp();
    void backToBackAnswersInOrder();
    void echoOfAnEarlierRequestInFront();
    void lateTickStartsAWholeInterval();
    void answerThenGarbage();
    void latencyOfOneTickConnects();
    void lateAnswersOfAnEarlierOpen();
    void stalePosition();
    void staleOnlyWhilePolling();
    void noRequestBehindOneNotLeft();
    void nothingWrittenBeforeTheLineIsReady();
    void lossDuringSendIsReportedLast();
    void commEventRestartsTheSilence();
    void answerJustInIsNotDiscardedBySend();
    void clickIsNotOverwrittenByAnAnswer_data();
    void clickIsNotOverwrittenByAnAnswer();
    void clicksInOneTickGoOutInTurn();
    void reopenDropsTheEarlierOpensAnswers();
    void nothingChangesAfterAClose();
    void unansweredWriteIsReported_data();
    void unansweredWriteIsReported();
    void refusedWriteIsReported_data();
    void refusedWriteIsReported();
    void staleFromACloseUntilThisOpensAnswers();
    void answerWaitGrowsWithTheRoundTrip();
    void staleLineIsProbed_data();
    void staleLineIsProbed();
    void stalledNetworkLineGetsNoPile_data();
    void stalledNetworkLineGetsNoPile();
    void silentNetworkLineIsStillProbed();
    void laterAnswerEndsTheProbesWait_data();
    void laterAnswerEndsTheProbesWait();
    void lostAnswersOnANetworkLine_data();
    void lostAnswersOnANetworkLine();
};

void TestSession::openShowsLoading()
{
    Rig r;
    const SessionView v = r.open();
    QCOMPARE(v.portOpen, std::optional<bool>(true));
    QCOMPARE(v.status, QStringList{QStringLiteral("正在加载配置参数")});
    QCOMPARE(v.tickTimer, TimerChange::Start);
    QCOMPARE(v.loadTimer, TimerChange::Start);
    QCOMPARE(r.m().PollState, uint8_t(StateConnectLoad));
    QCOMPARE(r.m().LoadOnConnect, uint8_t(1));
    QVERIFY(r.session.loadTimeoutDue());
}

void TestSession::connectSequence()
{
    Rig r;
    r.open();
    QCOMPARE(r.tick(), Frames{kReadConfig});
    r.comm.clearSent();
    SessionView v = r.feed(replies::config(replies::configRegisters()));
    QVERIFY(v.config);
    // The encoder layer's value, handed on as it decoded it.
    QVERIFY(*v.config == decodeConfig(reinterpret_cast<const uint8_t *>(
                                          replies::config(replies::configRegisters()).constData()))
                             .config);
    QCOMPARE(v.config->resolution, FieldValue(3600));
    QCOMPARE(v.status, QStringList{QStringLiteral("配置参数读取成功")});
    QCOMPARE(v.loadTimer, TimerChange::Stop);
    QCOMPARE(r.comm.sent(), Frames{kReadCheck});
    QVERIFY(!r.session.loadTimeoutDue());
    v = r.feed(replies::check({0, 0, 0, 0, 0, 1}));
    QCOMPARE(v.commandsEnabled, std::optional<bool>(true));
    QCOMPARE(v.check, std::optional<QString>(QStringLiteral("Pass")));
    QCOMPARE(r.tick(), Frames{kReadPosition});
    v = r.feed(replies::position(256));
    QCOMPARE(v.position, std::optional<QString>(QStringLiteral("256")));
    QCOMPARE(r.tick(), Frames{kReadVersion});
    v = r.feed(replies::version(22));
    QCOMPARE(v.version, std::optional<QString>(QStringLiteral("Ver0022")));
    QCOMPARE(r.m().LoadOnConnect, uint8_t(0));
    QCOMPARE(r.tick(), Frames{kReadPosition});
}

void TestSession::closeReturnsToClosed()
{
    Rig r;
    r.connect();
    const SessionView v = r.session.toggle(QString());
    QCOMPARE(v.portOpen, std::optional<bool>(false));
    QCOMPARE(v.tickTimer, TimerChange::Stop);
    QCOMPARE(v.loadTimer, TimerChange::Stop);
    QCOMPARE(v.commandsEnabled, std::optional<bool>(false));
    QCOMPARE(v.status, QStringList{QStringLiteral("串口关闭")});
    QCOMPARE(r.m().PollState, uint8_t(StateIdle));
    QVERIFY(!r.comm.portOpen());
}

// The connect load is bounded by the timeout alone, as before: the tick keeps
// asking for the configuration and the timeout's box closes the port.
void TestSession::silentDeviceKeepsAskingUntilTheTimeout()
{
    Rig r;
    r.open();
    // One read at a time: asked again only once the answer wait is over.
    for (int i = 0; i < 25; ++i)
        QCOMPARE(r.tick(), i % (Session::kAnswerWaitTicks + 1) == 0 ? Frames{kReadConfig} : Frames{});
    QCOMPARE(r.m().PollState, uint8_t(StateConnectLoad));
    const SessionView v = r.session.loadTimeout(5000);
    QCOMPARE(v.boxes.size(), std::size_t(1));
    QCOMPARE(v.boxes[0].text, QStringLiteral("配置参数加载失败，请检查设备后重试"));
    QCOMPARE(v.boxes[0].then, SessionBox::Then::CloseIfLoadStillDue);
    QVERIFY(r.session.loadTimeoutDue());
}

void TestSession::timeoutNotDueAfterConfiguration()
{
    Rig r;
    r.open();
    r.tick();
    r.session.loadTimeout(5000);
    r.feed(replies::config(replies::configRegisters())); // while the box is up
    QVERIFY(!r.session.loadTimeoutDue());
}

void TestSession::waitsAreBounded_data()
{
    QTest::addColumn<QString>("waitFor");
    QTest::newRow("the check after a read") << "read check";
    QTest::newRow("the check after opening, and its repeat") << "connect check";
    QTest::newRow("the version after opening") << "version";
}

// A wait for an answer that never comes ends after about a second of ticks,
// as if the encoder had refused that read.
void TestSession::waitsAreBounded()
{
    QFETCH(QString, waitFor);
    Rig r;
    uint8_t waiting = StateReadCheck;
    if (waitFor == "read check") {
        r.connect();
        r.session.readRequest();
        QCOMPARE(r.tick(), Frames{kReadConfig});
        r.feed(replies::config(replies::configRegisters()));
    } else if (waitFor == "connect check") {
        r.open();
        r.tick();
        r.feed(replies::config(replies::configRegisters()));
        for (int i = 1; i < Session::kAnswerWaitTicks; ++i)
            QCOMPARE(r.tick(), Frames{}); // the check reply is awaited
        QCOMPARE(r.tick(), Frames{kReadConfig}); // the check reply has not come
        r.feed(replies::config(replies::configRegisters()));
    } else {
        waiting = StateVersionRequest;
        r.open();
        r.tick();
        r.feed(replies::config(replies::configRegisters()));
        r.feed(replies::check({0, 0, 0, 0, 0, 1}));
        r.tick();
        r.feed(replies::position(1));
    }
    QCOMPARE(r.m().PollState, waiting);
    const bool connecting = waitFor == "connect check";
    QCOMPARE(r.m().connectPhase == ConnectPhase::Connecting, connecting);

    SessionView v;
    for (int i = 1; i < Session::kAnswerWaitTicks; ++i) {
        const Frames sent = r.tick(&v);
        // The version is asked once, not on every tick of the wait.
        QCOMPARE(sent, waiting == StateVersionRequest && i == 1 ? Frames{kReadVersion} : Frames{});
        QCOMPARE(r.m().PollState, waiting);
        QVERIFY(!v.check && !v.version && !v.commandsEnabled);
    }
    // About a second after it began: given up, and polling resumes.
    QCOMPARE(r.tick(&v), Frames{kReadPosition});
    QCOMPARE(r.m().PollState, uint8_t(StatePoll));
    if (waiting == StateVersionRequest) {
        QCOMPARE(v.version, std::optional<QString>(QStringLiteral(" ")));
        QCOMPARE(r.m().LoadOnConnect, uint8_t(0));
    } else {
        QCOMPARE(v.check, std::optional<QString>(QStringLiteral("Unknow")));
    }
    if (connecting) {
        QCOMPARE(v.commandsEnabled, std::optional<bool>(true));
        QCOMPARE(r.m().connectPhase, ConnectPhase::Connected);
    }
    // The answer, come late after all, is still shown.
    if (waiting != StateVersionRequest)
        QCOMPARE(r.feed(replies::check({0, 0, 0, 0, 0, 1})).check,
                 std::optional<QString>(QStringLiteral("Pass")));
}

void TestSession::answeredInTimeIsNotGivenUp()
{
    Rig r;
    r.connect();
    for (int round = 0; round < 3; ++round) {
        r.session.readRequest();
        r.tick();
        r.feed(replies::config(replies::configRegisters()));
        for (int i = 1; i < Session::kAnswerWaitTicks; ++i)
            QCOMPARE(r.tick(), Frames{});
        SessionView v = r.feed(replies::check({0, 0, 0, 0, 0, 0}));
        QCOMPARE(v.check, std::optional<QString>(QStringLiteral("Fail")));
        QCOMPARE(r.tick(&v), Frames{kReadPosition});
        QVERIFY(!v.check);
    }
}

// Answers with no silence between them, each sealed by its own CRC, are
// handled one after the other.
void TestSession::backToBackAnswersInOrder()
{
    Rig r;
    r.open();
    r.tick();
    r.feed(replies::config(replies::configRegisters()));
    r.tick(); // the check has not come: the tick reads the configuration again
    const SessionView v =
        r.feed(replies::check({0, 0, 0, 0, 0, 1}) + replies::config(replies::configRegisters()));
    QCOMPARE(v.check, std::optional<QString>(QStringLiteral("Pass")));
    QCOMPARE(v.commandsEnabled, std::optional<bool>(true));
    QVERIFY(v.config);
    QCOMPARE(r.m().PollState, uint8_t(StateReadCheck)); // the configuration came second
    QCOMPARE(r.comm.sent().last(), kReadCheck);
    r.feed(replies::check({0, 0, 0, 0, 0, 1}) + replies::position(5) + replies::version(22));
    QCOMPARE(r.m().PollState, uint8_t(StatePoll));
    QCOMPARE(r.m().LoadOnConnect, uint8_t(0));
}

// On a line that echoes, the check reply has come in behind its echo, but a
// tick reads the configuration again before the silence ends the run: the run
// holds both requests' echoes, each in front of its answer.
void TestSession::echoOfAnEarlierRequestInFront()
{
    Rig r;
    r.open();
    r.tick();
    r.feed(kReadConfig + replies::config(replies::configRegisters()));
    QCOMPARE(r.comm.sent().last(), kReadCheck);
    r.comm.receive(kReadCheck + replies::check({0, 0, 0, 0, 0, 1}));
    for (int i = 1; i < Session::kAnswerWaitTicks; ++i)
        QCOMPARE(r.tick(), Frames{}); // the check is awaited
    QCOMPARE(r.tick(), Frames{kReadConfig}); // before the end of the run
    r.comm.receive(kReadConfig + replies::config(replies::configRegisters()));
    const SessionView v = r.session.endOfRun();
    QCOMPARE(v.check, std::optional<QString>(QStringLiteral("Pass")));
    QCOMPARE(v.commandsEnabled, std::optional<bool>(true));
    QVERIFY(v.config);
    QCOMPARE(r.m().PollState, uint8_t(StateReadCheck)); // the configuration came second
    QCOMPARE(r.comm.sent().last(), kReadCheck);
    r.feed(kReadCheck + replies::check({0, 0, 0, 0, 0, 1}));
    QCOMPARE(r.m().PollState, uint8_t(StatePoll));
    QCOMPARE(r.m().connectPhase, ConnectPhase::Connected);
}

// A tick the loaded machine let come late starts the interval over, so the
// next does not follow at once; ticks on time leave the timer to its phase.
void TestSession::lateTickStartsAWholeInterval()
{
    Rig r;
    r.connect();
    const std::pair<qint64, TimerChange> ticks[] = {
        {1000, TimerChange::Keep},    {1200, TimerChange::Keep},
        {1415, TimerChange::Keep},    // within the timer's jitter
        {1800, TimerChange::Restart}, // 185 ms late
        {2000, TimerChange::Keep},
    };
    for (const auto &[nowMs, tickTimer] : ticks) {
        r.comm.clearSent();
        const SessionView v = r.session.tick(nowMs, 200);
        QCOMPARE(r.comm.sent(), Frames{kReadPosition}); // the tick itself as ever
        QCOMPARE(v.tickTimer, tickTimer);
    }
}

void TestSession::answerThenGarbage()
{
    QLoggingCategory::setFilterRules(QStringLiteral("encoder.line.debug=true"));
    Captured::lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(Captured::handler);
    Rig r;
    r.connect();
    SessionView v = r.feed(replies::position(77) + hex("00030401"));
    QCOMPARE(v.position, std::optional<QString>(QStringLiteral("77")));
    v = r.feed(damaged(replies::position(78)) + replies::position(79));
    QVERIFY(!v.position);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    QStringList rx = Captured::lines.filter(QStringLiteral("  rx  "));
    QVERIFY(rx.size() >= 2);
    QVERIFY2(rx[rx.size() - 2].endsWith(QStringLiteral(
                 "(accepted: the first answer; dropped: 4 bytes behind that form no answer)")),
             qPrintable(rx[rx.size() - 2]));
    QVERIFY2(rx.last().endsWith(QStringLiteral("(dropped: bad CRC)")), qPrintable(rx.last()));
}

// Every answer comes a tick late: the connect sequence still ends with the
// buttons on, the check and version shown, and polling.
void TestSession::latencyOfOneTickConnects()
{
    Rig r;
    r.open();
    QByteArray due; // the answer to the request of the tick before
    const auto answer = [](const QByteArray &request) {
        if (request == kReadConfig)
            return replies::config(replies::configRegisters());
        if (request == kReadCheck)
            return replies::check({0, 0, 0, 0, 0, 1});
        if (request == kReadVersion)
            return replies::version(22);
        return replies::position(9);
    };
    QList<QByteArray> queue;
    bool enabled = false;
    QString check, version;
    for (int i = 0; i < 40; ++i) {
        queue += r.tick();
        // The answer to the oldest request arrives just after the next tick.
        if (queue.size() > 1) {
            r.comm.clearSent();
            const SessionView v = r.feed(answer(queue.takeFirst()));
            queue += r.comm.sent(); // the check goes out at once
            enabled = enabled || v.commandsEnabled.value_or(false);
            if (v.check)
                check = *v.check;
            if (v.version)
                version = *v.version;
        }
    }
    QVERIFY(enabled);
    QCOMPARE(check, QStringLiteral("Pass"));
    QCOMPARE(version, QStringLiteral("Ver0022"));
    QCOMPARE(r.m().PollState, uint8_t(StatePoll));
    QCOMPARE(r.m().LoadOnConnect, uint8_t(0));
    QVERIFY(!r.session.positionStale());
}

// Closed and opened again over a slow line: the answers still on their way
// to the earlier open's requests come in first, and the configuration is
// still read.
void TestSession::lateAnswersOfAnEarlierOpen()
{
    Rig r;
    r.connect();
    r.session.toggle(QString());
    r.open();
    for (const QByteArray &late :
         {replies::position(3), replies::version(22), replies::check({0, 0, 0, 0, 0, 1})}) {
        const SessionView v = r.feed(late);
        QVERIFY(!v.commandsEnabled && !v.position && !v.version && !v.check);
        QCOMPARE(r.m().PollState, uint8_t(StateConnectLoad));
    }
    QCOMPARE(r.tick(), Frames{kReadConfig});
    r.feed(replies::config(replies::configRegisters()));
    QCOMPARE(r.m().PollState, uint8_t(StateConnectCheck));
    QVERIFY(!r.session.loadTimeoutDue());
}

void TestSession::stalePosition()
{
    Rig r;
    r.connect();
    SessionView v;
    for (int i = 0; i < Session::kStalePositionTicks; ++i) {
        QCOMPARE(r.tick(&v), Frames{kReadPosition});
        QVERIFY(!v.positionStale);
    }
    // A second after the first poll that went unanswered.
    r.tick(&v);
    QCOMPARE(v.positionStale, std::optional<bool>(true));
    QVERIFY(r.session.positionStale());
    QVERIFY(v.status.isEmpty() && !v.check && !v.version && !v.commandsEnabled);
    r.tick(&v);
    QVERIFY(!v.positionStale); // said once
    // A refused read or an answer that cannot be decoded is no position.
    QVERIFY(!r.feed(replies::exception()).positionStale);
    QVERIFY(!r.feed(replies::read(hex("80000000"))).positionStale);
    v = r.feed(replies::position(42));
    QCOMPARE(v.positionStale, std::optional<bool>(false));
    QCOMPARE(v.position, std::optional<QString>(QStringLiteral("42")));
    for (int i = 0; i < Session::kStalePositionTicks; ++i) {
        QVERIFY(!r.session.positionStale());
        r.tick(&v);
        QVERIFY(!v.positionStale);
    }
}

void TestSession::staleOnlyWhilePolling()
{
    Rig r;
    r.open();
    SessionView v;
    for (int i = 0; i < 20; ++i) { // the configuration never comes
        r.tick(&v);
        QVERIFY(!v.positionStale);
    }
    QVERIFY(!r.session.positionStale());
}

void TestSession::noRequestBehindOneNotLeft()
{
    Rig r;
    r.connect();
    r.comm.waiting = 8; // the last poll has not left
    SessionView v;
    for (int i = 0; i < 10; ++i)
        QCOMPARE(r.tick(&v), Frames{});
    // Unanswered polls the line would not take still count against the position.
    QVERIFY(r.session.positionStale());
    // A one-shot request waits for its tick, with its state and its status.
    r.session.presetRequest({0, 0, 1, 0});
    QCOMPARE(r.tick(&v), Frames{});
    QCOMPARE(r.m().PollState, uint8_t(StatePresetRequest));
    QVERIFY(v.status.isEmpty());
    r.comm.waiting = 0;
    const Frames sent = r.tick(&v);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].left(7), hex("00100013000204"));
    QCOMPARE(v.status, QStringList{QStringLiteral("置位中")});
    QCOMPARE(r.tick(), Frames{kReadPosition});
}

void TestSession::nothingWrittenBeforeTheLineIsReady()
{
    QLoggingCategory::setFilterRules(QStringLiteral("encoder.line.debug=true"));
    Captured::lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(Captured::handler);
    Rig r;
    r.comm.ready = false;
    r.open();
    for (int i = 0; i < 5; ++i)
        QCOMPARE(r.tick(), Frames{});
    const int before = int(Captured::lines.filter(QStringLiteral("  tx  ")).size());
    r.comm.ready = true;
    QCOMPARE(r.tick(), Frames{kReadConfig});
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(before, 0);
    const QStringList tx = Captured::lines.filter(QStringLiteral("  tx  "));
    QCOMPARE(tx.size(), 1);
    QVERIFY2(tx[0].endsWith(QStringLiteral("tx  00 03 00 00 00 15 85 D4")), qPrintable(tx[0]));
}

// The line goes away inside the check request's write: the reply's changes
// come first, then the closed window and its box.
void TestSession::lossDuringSendIsReportedLast()
{
    class LosingLine : public HeldLine {
    public:
        bool loseOnOutput = false;
        void output(const QByteArray &bytes) override
        {
            if (loseOnOutput) {
                loseOnOutput = false;
                loseDevice();
                throw SerialException(SerialError::NotOpen);
            }
            MemorySerialComm::output(bytes);
        }
    };
    LosingLine comm;
    comm.addDevice(QStringLiteral("COM3"));
    Session session(comm);
    SessionView nested;
    QObject::connect(&comm, &SerialComm::onComm, [&] { nested.add(session.commEvent()); });
    session.load();
    session.toggle(QStringLiteral("COM3"));
    session.tick();
    comm.loseOnOutput = true;
    comm.receive(replies::config(replies::configRegisters()));
    const SessionView v = session.endOfRun();
    QCOMPARE(v.status,
             QStringList({QStringLiteral("配置参数读取成功"), QStringLiteral("串口关闭")}));
    QCOMPARE(v.portOpen, std::optional<bool>(false));
    QCOMPARE(v.commandsEnabled, std::optional<bool>(false));
    QCOMPARE(v.boxes.size(), std::size_t(1));
    QCOMPARE(v.boxes[0].text, QStringLiteral("串口错误"));
    QVERIFY(nested.boxes.empty()); // told once, by the call it happened in
    QCOMPARE(session.module().PollState, uint8_t(StateIdle));
}

void TestSession::commEventRestartsTheSilence()
{
    Rig r;
    r.open();
    r.comm.receive(hex("0003"));
    QCOMPARE(r.lastEvent.silenceTimer, TimerChange::Restart);
    QCOMPARE(r.m().RxCount, int16_t(2));
    r.comm.raiseEvent(CommEvent::Break);
    QCOMPARE(r.lastEvent.silenceTimer, TimerChange::Keep);
    QCOMPARE(r.m().RxCount, int16_t(2));
}

// An answer has come in just before a tick, its receive event not yet
// handled: the send's discard must not lose it.
void TestSession::answerJustInIsNotDiscardedBySend()
{
    Rig r;
    r.connect();
    r.comm.inDriver = replies::position(5);
    QCOMPARE(r.tick(), Frames{kReadPosition});
    QCOMPARE(r.lastEvent.silenceTimer, TimerChange::Restart);
    QCOMPARE(r.m().RxCount, int16_t(9));
    QCOMPARE(r.session.endOfRun().position, std::optional<QString>(QStringLiteral("5")));
}

void TestSession::clickIsNotOverwrittenByAnAnswer_data()
{
    QTest::addColumn<QString>("click");
    QTest::addColumn<QByteArray>("answer");
    for (const char *click : {"save", "preset", "read"}) {
        const QString c = QString::fromLatin1(click);
        QTest::addRow("%s, late check answer", click) << c << replies::check({0, 0, 0, 0, 0, 1});
        QTest::addRow("%s, version answer", click) << c << replies::version(22);
        QTest::addRow("%s, position while the version is due", click) << c << replies::position(5);
    }
}

// An answer that comes between a click and its tick (a late answer to a
// repeated connect read) leaves the click's request to be sent.
void TestSession::clickIsNotOverwrittenByAnAnswer()
{
    QFETCH(QString, click);
    QFETCH(QByteArray, answer);
    Rig r;
    r.open();
    r.tick();
    r.feed(replies::config(replies::configRegisters()));
    r.feed(replies::check({0, 0, 0, 0, 0, 1}));
    QCOMPARE(r.m().LoadOnConnect, uint8_t(1)); // the version is still to be read
    if (click == "save")
        r.session.saveRequest(r.saveData());
    else if (click == "preset")
        r.session.presetRequest(r.presetData());
    else
        r.session.readRequest();
    const QByteArray frame = click == "save"     ? bytesOf(r.m().FrameWriteConfig)
                             : click == "preset" ? bytesOf(r.m().FramePreset)
                                                 : kReadConfig;
    r.feed(answer);
    QCOMPARE(r.tick(), Frames{frame});
}

void TestSession::clicksInOneTickGoOutInTurn()
{
    Rig r;
    r.connect();
    r.session.saveRequest(r.saveData());
    r.session.presetRequest(r.presetData());
    r.session.saveRequest(r.saveData()); // again: its frame goes out once
    const QByteArray save = bytesOf(r.m().FrameWriteConfig);
    const QByteArray preset = bytesOf(r.m().FramePreset);
    SessionView v;
    QCOMPARE(r.tick(&v), Frames{save});
    QCOMPARE(v.status, QStringList{QStringLiteral("保存配置中")});
    QCOMPARE(r.feed(kSaveAck).status, QStringList{QStringLiteral("保存配置参数成功")});
    QCOMPARE(r.tick(&v), Frames{preset});
    QCOMPARE(v.status, QStringList{QStringLiteral("置位中")});
    QCOMPARE(r.feed(kPresetAck).status, QStringList{QStringLiteral("保存配置参数成功")});
    QCOMPARE(r.tick(), Frames{kReadPosition});
}

// Closed while its answers were on their way over a slow line, reopened on
// another encoder: the first encoder's answers are not this open's.
void TestSession::reopenDropsTheEarlierOpensAnswers()
{
    Rig r;
    r.handClock();
    r.open();
    QCOMPARE(r.tick(), Frames{kReadConfig});
    r.now += 1000;
    r.feed(replies::config(replies::configRegisters())); // a line of a second
    r.now += 1000;
    r.feed(replies::check({0, 0, 0, 0, 0, 1}));
    r.tick();
    r.now += 200;
    r.session.toggle(QString()); // the position read is on its way
    r.open();
    QCOMPARE(r.tick(), Frames{kReadConfig});
    r.now += 500;
    QByteArray other = replies::configRegisters();
    other[1] = 7; // another address
    SessionView v = r.feed(replies::position(9));
    QVERIFY(!v.position && !v.positionStale);
    r.now += 500;
    v = r.feed(replies::config(other));
    QVERIFY(v.config);
    QCOMPARE(r.m().PollState, uint8_t(StateConnectCheck));

    // Closed during the connect: the configuration read that was out is
    // answered after the reopen, and that answer is not taken.
    r.session.toggle(QString());
    r.open();
    r.tick();
    r.now += 100;
    r.session.toggle(QString());
    r.open();
    r.tick();
    r.now += 300;
    v = r.feed(replies::config(replies::configRegisters()));
    QVERIFY(!v.config);
    QCOMPARE(r.m().PollState, uint8_t(StateConnectLoad));
    r.now += 1000;
    v = r.feed(replies::config(other));
    QVERIFY(v.config);
    QCOMPARE(r.m().PollState, uint8_t(StateConnectCheck));

    // Long after the close, nothing of the earlier open is waited for.
    r.session.toggle(QString());
    r.now += 10000;
    r.open();
    r.tick();
    QVERIFY(r.feed(replies::config(replies::configRegisters())).config);
}

void TestSession::nothingChangesAfterAClose()
{
    Rig r;
    r.connect();
    QCOMPARE(r.tick(), Frames{kReadPosition});
    r.session.readRequest();
    r.comm.receive(replies::position(4)); // arrives just before the close
    r.session.toggle(QString());
    r.comm.clearSent();
    for (const QByteArray &late : {QByteArray(), replies::config(replies::configRegisters()),
                                   replies::check({0, 0, 0, 0, 0, 0}), kSaveAck}) {
        const SessionView v = r.feed(late);
        QVERIFY(!v.position && !v.config && !v.check && !v.version && !v.commandsEnabled);
        QVERIFY(v.status.isEmpty() && v.boxes.empty());
    }
    QVERIFY(r.comm.sent().isEmpty());
}

void TestSession::unansweredWriteIsReported_data()
{
    QTest::addColumn<bool>("preset");
    QTest::addColumn<QString>("sending");
    QTest::addColumn<QString>("unanswered");
    QTest::newRow("save") << false << "保存配置中" << "保存配置无应答";
    QTest::newRow("preset") << true << "置位中" << "置位无应答";
}

void TestSession::unansweredWriteIsReported()
{
    QFETCH(bool, preset);
    QFETCH(QString, sending);
    QFETCH(QString, unanswered);
    const QByteArray ack = preset ? kPresetAck : kSaveAck;
    Rig r;
    const auto click = [&] {
        if (preset)
            r.session.presetRequest(r.presetData());
        else
            r.session.saveRequest(r.saveData());
    };
    r.connect();
    click();
    SessionView v;
    r.tick(&v);
    QCOMPARE(v.status, QStringList{sending});
    for (int i = 1; i < Session::kAnswerWaitTicks; ++i) {
        r.tick(&v);
        QVERIFY(v.status.isEmpty());
    }
    r.tick(&v);
    QCOMPARE(v.status, QStringList{unanswered});
    r.tick(&v);
    QVERIFY(v.status.isEmpty()); // said once
    // An acknowledgement come after all shows no success for it.
    QVERIFY(r.feed(ack).status.isEmpty());

    // Answered in time: success, and no word of a missing answer.
    click();
    r.tick();
    r.tick();
    QCOMPARE(r.feed(ack).status, QStringList{QStringLiteral("保存配置参数成功")});
    for (int i = 0; i < 2 * Session::kAnswerWaitTicks; ++i) {
        r.tick(&v);
        QVERIFY(v.status.isEmpty());
    }
    // The other write's acknowledgement answers neither.
    click();
    r.tick();
    r.feed(preset ? kSaveAck : kPresetAck);
    for (int i = 1; i < Session::kAnswerWaitTicks; ++i)
        r.tick();
    r.tick(&v);
    QCOMPARE(v.status, QStringList{unanswered});
}

void TestSession::refusedWriteIsReported_data()
{
    QTest::addColumn<bool>("preset");
    QTest::addColumn<QString>("refused");
    QTest::newRow("save") << false << "保存配置被拒绝";
    QTest::newRow("preset") << true << "置位被拒绝";
}

void TestSession::refusedWriteIsReported()
{
    QFETCH(bool, preset);
    QFETCH(QString, refused);
    Rig r;
    r.connect();
    if (preset)
        r.session.presetRequest(r.presetData());
    else
        r.session.saveRequest(r.saveData());
    r.tick();
    const SessionView v = r.feed(replies::exception(0x90, 0x04));
    QCOMPARE(v.status, QStringList{refused});
    QCOMPARE(v.writes.size(), std::size_t(1));
    QCOMPARE(v.writes[0].result, WriteOutcome::Result::Refused);
    QCOMPARE(v.writes[0].exception, 4);
    // Answered: no word of a missing answer follows.
    SessionView later;
    for (int i = 0; i < 2 * Session::kAnswerWaitTicks; ++i) {
        r.tick(&later);
        QVERIFY(later.status.isEmpty());
    }
    // A refusal nobody asked for still changes nothing.
    QVERIFY(r.feed(replies::exception(0x90, 0x04)).status.isEmpty());
}

void TestSession::staleFromACloseUntilThisOpensAnswers()
{
    Rig r;
    r.connect();
    SessionView v = r.session.toggle(QString());
    QCOMPARE(v.positionStale, std::optional<bool>(true));
    QCOMPARE(v.checkStale, std::optional<bool>(true));
    QCOMPARE(v.versionStale, std::optional<bool>(true));
    // A reopen that fails keeps them stale.
    r.comm.setBusy(QStringLiteral("COM3"));
    QVERIFY_THROWS_EXCEPTION(SerialException, r.session.toggle(QStringLiteral("COM3")));
    r.comm.setBusy(QStringLiteral("COM3"), false);
    v = r.open();
    QVERIFY(!v.positionStale && !v.checkStale && !v.versionStale);
    r.tick();
    QVERIFY(!r.feed(replies::config(replies::configRegisters())).checkStale);
    v = r.feed(replies::check({0, 0, 0, 0, 0, 1}));
    QCOMPARE(v.checkStale, std::optional<bool>(false));
    QVERIFY(!v.versionStale && !v.positionStale);
    r.tick();
    v = r.feed(replies::position(2));
    QCOMPARE(v.positionStale, std::optional<bool>(false));
    QVERIFY(!v.versionStale);
    r.tick();
    v = r.feed(replies::version(22));
    QCOMPARE(v.versionStale, std::optional<bool>(false));
    QVERIFY(!r.feed(replies::version(22)).versionStale); // said once
}

// On a line with a round trip of a second, the check after the configuration
// is awaited for about three round trips before anything is repeated.
void TestSession::answerWaitGrowsWithTheRoundTrip()
{
    Rig r;
    r.handClock();
    QCOMPARE(r.session.answerWaitTicks(), Session::kAnswerWaitTicks);
    r.open();
    QCOMPARE(r.tick(), Frames{kReadConfig});
    r.now += 1000;
    r.feed(replies::config(replies::configRegisters()));
    QCOMPARE(r.session.roundTripMs(), qint64(1000));
    const int wait = r.session.answerWaitTicks();
    QCOMPARE(wait, 3 * 1000 / Session::kTickMs);
    SessionView v;
    for (int i = 1; i < wait; ++i) {
        QCOMPARE(r.tick(&v), Frames{});
        QVERIFY(!v.check);
        QCOMPARE(r.m().PollState, uint8_t(StateConnectCheck));
    }
    r.now += 1000;
    v = r.feed(replies::check({0, 0, 0, 0, 0, 1}));
    QCOMPARE(v.check, std::optional<QString>(QStringLiteral("Pass")));
    QCOMPARE(v.commandsEnabled, std::optional<bool>(true));

    // A network line's connect time counts before any answer has come.
    Rig n;
    n.comm.setNetworkRoundTripMs(1000);
    n.open();
    QCOMPARE(n.session.answerWaitTicks(), 15);
    int reads = 0;
    for (int i = 0; i < 15; ++i)
        reads += int(n.tick().size());
    QCOMPARE(reads, 1);
}

void TestSession::staleLineIsProbed_data()
{
    QTest::addColumn<bool>("network");
    QTest::newRow("local port") << false;
    QTest::newRow("network line") << true;
}

// A line that stops answering is probed, not polled: a local port about once
// a second, a network line (whose device server may hold every request it
// takes) one probe at a time, owed for minutes. Answers bring polling back at
// once.
void TestSession::staleLineIsProbed()
{
    QFETCH(bool, network);
    Rig r;
    if (network)
        r.comm.setNetworkRoundTripMs(0);
    r.connect();
    int sent = 0;
    for (int i = 0; i <= Session::kStalePositionTicks; ++i)
        sent += int(r.tick().size());
    QVERIFY(r.session.positionStale());
    // Until the position went stale a network line kept no more than two
    // outstanding, and the tick that found it stale sent nothing more.
    if (network)
        QCOMPARE(sent, 2);
    else
        QCOMPARE(sent, Session::kStalePositionTicks + 1);
    QList<int> probes; // ticks at which a probe went out
    for (int i = 1; i <= 200; ++i) // a stall of 40 s
        if (!r.tick().isEmpty())
            probes << i;
    QVERIFY2(!probes.isEmpty(), "a stale line is still probed");
    for (qsizetype k = 1; k < probes.size(); ++k) {
        const int gap = probes[k] - probes[k - 1];
        QVERIFY2(gap >= Session::kAnswerWaitTicks, "at most one probe a second");
        if (network && k > 1)
            QVERIFY(gap > probes[k - 1] - probes[k - 2]);
    }
    if (network) {
        QCOMPARE(probes, QList<int>{1}); // once the polls' answer wait is over
    } else {
        QVERIFY(probes.size() >= 200 / (Session::kAnswerWaitTicks + 1));
        // Not all a period apart: probes at one fixed period would keep
        // meeting a disturbance that repeats at it (noise every 500 ms).
        QSet<int> gaps;
        for (qsizetype k = 1; k < probes.size(); ++k)
            gaps << probes[k] - probes[k - 1];
        QVERIFY2(gaps.size() > 1, "every probe a fixed period after the last");
    }
    QCOMPARE(r.feed(replies::position(8)).positionStale, std::optional<bool>(false));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(r.tick(), Frames{kReadPosition});
        r.feed(replies::position(9));
    }
    // The probes that went unanswered are owed no more: each answer is
    // taken for its own poll, and timed by it.
    QCOMPARE(r.session.owedAnswers(), 0);
}

namespace {
// A connected network rig: a device server on a quick line.
void connectOverNetwork(Rig &r)
{
    r.comm.setNetworkRoundTripMs(0);
    r.connect();
}

// Five ticks, each sending one poll that is answered: polled 5 a second, and
// nothing left owed.
bool pollsAtFullRate(Rig &r)
{
    for (int i = 0; i < 5; ++i) {
        if (r.tick() != Frames{kReadPosition})
            return false;
        r.feed(replies::position(uint32_t(100 + i)));
    }
    return r.session.owedAnswers() == 0;
}
} // namespace

void TestSession::stalledNetworkLineGetsNoPile_data()
{
    QTest::addColumn<int>("stallTicks");
    QTest::newRow("10 s") << 50;
    QTest::newRow("40 s") << 200;
    QTest::newRow("10 minutes") << 10 * 60 * 1000 / Session::kTickMs;
}

// A device server that takes every request and forwards none hands all it
// holds to the encoder when it resumes: after a stall of any length the
// encoder gets a couple, and the first answer brings polling back.
void TestSession::stalledNetworkLineGetsNoPile()
{
    QFETCH(int, stallTicks);
    Rig r;
    connectOverNetwork(r);
    Frames held;
    int staleAt = 0;
    int lastSentAt = 0;
    for (int i = 1; i <= stallTicks; ++i) {
        const Frames sent = r.tick();
        held += sent;
        if (!sent.isEmpty())
            lastSentAt = i;
        if (!staleAt && r.session.positionStale())
            staleAt = i;
    }
    QVERIFY(staleAt > 0);
    QVERIFY2(held.size() <= 3, qPrintable(QStringLiteral("%1 requests held").arg(held.size())));
    QVERIFY2(lastSentAt > staleAt, "the stale line is probed");
    QCOMPARE(held, Frames(held.size(), kReadPosition));
    // The server resumes: the encoder's answers to all it held, back to back.
    QByteArray answers;
    for (qsizetype i = 0; i < held.size(); ++i)
        answers += replies::position(uint32_t(7 + i));
    QCOMPARE(r.feed(answers).positionStale, std::optional<bool>(false));
    QVERIFY(pollsAtFullRate(r));
}

// An encoder unplugged behind a device server that stays up: each probe is
// lost, and the next goes once the last has been owed its whole time, so a
// replugged encoder is found again; its answer brings polling back.
void TestSession::silentNetworkLineIsStillProbed()
{
    Rig r;
    connectOverNetwork(r);
    QList<int> at; // ticks at which a request went out
    for (int i = 1; i <= 2 * Session::kProbeOwedTicks + 20; ++i)
        if (!r.tick().isEmpty())
            at << i;
    // Two polls, the probe a second after them, then one each owed time.
    QCOMPARE(at.size(), 5);
    QCOMPARE(at[1] - at[0], 1);
    QVERIFY(at[2] - at[1] >= Session::kAnswerWaitTicks && at[2] <= 2 * Session::kAnswerWaitTicks);
    QCOMPARE(at[3] - at[2], Session::kProbeOwedTicks);
    QCOMPARE(at[4] - at[3], Session::kProbeOwedTicks);
    QCOMPARE(r.feed(replies::position(5)).positionStale, std::optional<bool>(false));
    QVERIFY(pollsAtFullRate(r));
}

void TestSession::laterAnswerEndsTheProbesWait_data()
{
    QTest::addColumn<QString>("click");
    QTest::newRow("read") << "read";
    QTest::newRow("save") << "save";
}

// A line answers in order: a click answered while a probe is owed shows the
// probe lost, and the position is probed at once rather than minutes later.
void TestSession::laterAnswerEndsTheProbesWait()
{
    QFETCH(QString, click);
    Rig r;
    connectOverNetwork(r);
    int sent = 0;
    for (int i = 0; i < 4 * Session::kAnswerWaitTicks; ++i)
        sent += int(r.tick().size());
    QCOMPARE(sent, 3); // two polls and the probe, unanswered
    QVERIFY(r.session.positionStale());
    if (click == "read") {
        r.session.readRequest();
        QCOMPARE(r.tick(), Frames{kReadConfig});
        r.comm.clearSent();
        r.feed(replies::config(replies::configRegisters()));
        QCOMPARE(r.comm.sent(), Frames{kReadCheck});
        r.feed(replies::check({0, 0, 0, 0, 0, 1}));
    } else {
        r.session.saveRequest(r.saveData());
        QCOMPARE(r.tick(), Frames{bytesOf(r.m().FrameWriteConfig)});
        QCOMPARE(r.feed(kSaveAck).status, QStringList{QStringLiteral("保存配置参数成功")});
    }
    QVERIFY(r.session.positionStale());
    QCOMPARE(r.tick(), Frames{kReadPosition});
    QCOMPARE(r.feed(replies::position(3)).positionStale, std::optional<bool>(false));
    QVERIFY(pollsAtFullRate(r));
}

void TestSession::lostAnswersOnANetworkLine_data()
{
    QTest::addColumn<int>("lost");
    QTest::addColumn<int>("freshBy"); // the tick by which the position is current again
    QTest::newRow("one answer") << 1 << 0;
    QTest::newRow("two in a row") << 2 << Session::kStalePositionTicks + 2;
}

// Answers lost on a good network line (noise on the encoder's wire): one is
// not even noticed, two have the line probed a moment later; then polling
// goes on 5 a second.
void TestSession::lostAnswersOnANetworkLine()
{
    QFETCH(int, lost);
    QFETCH(int, freshBy);
    Rig r;
    connectOverNetwork(r);
    int freshAt = 0;
    for (int i = 1; i <= 20; ++i) {
        const Frames sent = r.tick();
        for (qsizetype k = 0; k < sent.size(); ++k)
            if (lost-- <= 0)
                r.feed(replies::position(uint32_t(i)));
        if (r.session.positionStale())
            freshAt = 0;
        else if (!freshAt)
            freshAt = i;
        if (!freshBy)
            QVERIFY2(!r.session.positionStale(), qPrintable(QStringLiteral("stale at tick %1").arg(i)));
        if (i > std::max(freshBy, 2))
            QCOMPARE(sent, Frames{kReadPosition});
    }
    QVERIFY2(freshAt <= std::max(freshBy, 1), qPrintable(QString::number(freshAt)));
}

QTEST_GUILESS_MAIN(TestSession)
#include "tst_conversationsession.moc"
