#include "session.h"

#include "config_display.h"
#include "frame.h"
#include "line_trace.h"
#include "poll_state.h"
#include "port_naming.h"
#include "reply_decode.h"
#include "scheduler.h"
#include "serialcomm.h"
#include "session_trace.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {
// States in which the scheduler waits for an answer that may never come.
bool waitsForAnswer(uint8_t pollState)
{
    return pollState == StateReadCheck || pollState == StateVersionRequest;
}

// What the operator asked for, waiting for a tick to send it.
bool isOperatorRequest(uint8_t pollState)
{
    return pollState == StateReadRequest || pollState == StateSaveRequest ||
           pollState == StatePresetRequest;
}

bool isWrite(RequestFrame f)
{
    return f == RequestFrame::WriteConfig || f == RequestFrame::Preset;
}

// The reads of the connect sequence: a repeat of one answered is not taken again.
bool isConnectRead(RequestFrame f)
{
    return f == RequestFrame::ReadConfig || f == RequestFrame::ReadCheck ||
           f == RequestFrame::ReadVersion;
}

// A save or a preset that no acknowledgement answered in time.
QString writeUnansweredText()
{
    return QStringLiteral(QT_TRANSLATE_NOOP("Session", "保存配置无应答"));
}
QString presetUnansweredText()
{
    return QStringLiteral(QT_TRANSLATE_NOOP("Session", "置位无应答"));
}
// A save or a preset the encoder answered with an exception: left on
// "保存配置中", the operator would wait for a result that has come.
QString refusedText(RequestFrame f)
{
    return f == RequestFrame::Preset ? QStringLiteral(QT_TRANSLATE_NOOP("Session", "置位被拒绝"))
                                     : QStringLiteral(QT_TRANSLATE_NOOP("Session", "保存配置被拒绝"));
}

constexpr std::size_t kOwedKept = 64;
// How long a line that has answered nothing yet may still answer.
constexpr qint64 kUnknownLineCarryMs = 3000;
constexpr std::size_t kRoundTripsKept = 4;
constexpr uint8_t kWriteRefused = 0x90;

WriteOutcome::Kind writeKind(RequestFrame f)
{
    return f == RequestFrame::Preset ? WriteOutcome::Kind::Preset : WriteOutcome::Kind::Save;
}
} // namespace


void SessionView::add(const SessionView &later)
{
    if (later.config)
        config = later.config;
    if (later.portOpen)
        portOpen = later.portOpen;
    if (later.position)
        position = later.position;
    if (later.positionStale)
        positionStale = later.positionStale;
    status += later.status;
    if (later.check)
        check = later.check;
    if (later.checkStale)
        checkStale = later.checkStale;
    if (later.version)
        version = later.version;
    if (later.versionStale)
        versionStale = later.versionStale;
    for (auto [mine, theirs] : {std::pair{&silenceTimer, later.silenceTimer}, std::pair{&tickTimer, later.tickTimer},
                                std::pair{&loadTimer, later.loadTimer}})
        if (theirs != TimerChange::Keep)
            *mine = theirs;
    if (later.commandsEnabled)
        commandsEnabled = later.commandsEnabled;
    boxes.insert(boxes.end(), later.boxes.begin(), later.boxes.end());
    writes.insert(writes.end(), later.writes.begin(), later.writes.end());
}

Session::Session(SerialComm &comm) : m_comm(comm)
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    m_clock = [clock] { return clock->elapsed(); };
}

qint64 Session::roundTripMs() const
{
    if (!m_roundTrips.empty())
        return *std::min_element(m_roundTrips.begin(), m_roundTrips.end());
    return m_comm.networkRoundTripMs().value_or(0);
}

int Session::answerWaitTicks() const
{
    const qint64 byRoundTrips = (3 * roundTripMs() + kTickMs - 1) / kTickMs;
    return static_cast<int>(std::max<qint64>(kAnswerWaitTicks, byRoundTrips));
}

SessionView Session::load()
{
    m_module.buildFrames();
    m_module.PollState = StateIdle;
    m_module.LoadOnConnect = 1;
    SessionView view;
    view.commandsEnabled = false;
    return view;
}

// ---- the port ---------------------------------------------------------------

SessionView Session::toggle(const QString &portText)
{
    // What opening or closing raises is this call's to take up.
    m_comm.holdEvents();
    SessionView view;
    try {
        view = m_comm.portOpen() ? closePort() : openPort(portText);
    } catch (const SerialException &) {
        m_comm.releaseEvents();
        throw;
    }
    // The open empties the input, and a line lost while closing is closed.
    if (m_comm.releaseEvents().contains(CommEvent::DeviceLost) && m_comm.portOpen())
        view.add(lineLost());
    return view;
}

SessionView Session::openPort(const QString &portText)
{
    selectPort(m_comm, portText);
    m_comm.setSettings(QStringLiteral("115200,n,8,1"));
    m_comm.setPortOpen(true);
    // A trace of a silent line then says what was tried.
    traceLineNote(portOpenedText(portText, m_comm.device(), m_comm.settings()));
    m_timeoutMarked = false;
    m_loadDue = true;
    m_waitTicks = 0;
    m_positionTicks = 0;
    m_probesSent = 0;
    m_probing = false;
    m_closed = false;
    // Whatever came for an earlier open is not this one's: neither what the
    // line holds now nor a run still being collected.
    try {
        m_comm.setInBufferCount(0);
    } catch (const SerialException &) {
    }
    m_rx.finishRun();
    SessionView view;
    view.silenceTimer = TimerChange::Stop;
    view.portOpen = true;
    view.tickTimer = TimerChange::Start;
    view.loadTimer = TimerChange::Start;
    m_module.LoadOnConnect = 1;
    m_module.PollState = StateConnectLoad;
    m_module.connectPhase = ConnectPhase::Connecting;
    view.status << QStringLiteral(QT_TRANSLATE_NOOP("Session", "正在加载配置参数"));
    return view;
}

SessionView Session::closePort()
{
    m_comm.setPortOpen(false);
    m_loadDue = false;
    // Answers still on their way belong to this open: a reopen drops them
    // while they may still come.
    // A line that has answered nothing yet may still answer within the wait.
    // (A network line's connect time says nothing of the encoder behind it.)
    const bool answered = !m_roundTrips.empty();
    m_carryMs = answered ? 3 * roundTripMs() : kUnknownLineCarryMs;
    m_closed = true;
    for (Owed &o : m_owed)
        o.earlier = true;
    m_queued.clear();
    SessionView view;
    // What the window shows is this open's, no longer current.
    m_stale = m_checkStale = m_versionStale = true;
    view.positionStale = view.checkStale = view.versionStale = true;
    view.portOpen = false;
    view.tickTimer = TimerChange::Stop;
    view.loadTimer = TimerChange::Stop;
    view.commandsEnabled = false;
    view.status << QStringLiteral(QT_TRANSLATE_NOOP("Session", "串口关闭"));
    m_module.PollState = StateIdle;
    m_module.connectPhase = ConnectPhase::Closed;
    return view;
}

SessionView Session::loadTimeout(int intervalMs)
{
    if (!m_timeoutMarked) {
        m_timeoutMarked = true;
        traceLineNote(connectTimeoutText(intervalMs));
    }
    SessionView view;
    view.boxes.push_back({QStringLiteral(QT_TRANSLATE_NOOP("Session", "配置参数加载失败，请检查设备后重试")), QString(),
                          SessionBox::Then::CloseIfLoadStillDue});
    return view;
}

bool Session::loadTimeoutDue() const
{
    // A configuration reply handled while the box was up has stopped the
    // timeout, and so has a lost device (toggling would open the port again).
    return m_loadDue && m_comm.portOpen();
}

SessionView Session::lineLost()
{
    // The adapter or the network line is gone: close as the button does, and
    // say so once.
    const SerialError why = m_comm.lostError();
    const QString where = m_comm.lostDetail();
    SessionView view;
    try {
        view = closePort();
    } catch (const SerialException &) {
    }
    view.boxes.push_back({QStringLiteral(QT_TRANSLATE_NOOP("Session", "串口错误")), serialErrorHint(why, where)});
    return view;
}

bool Session::takeUp(const QList<CommEvent> &events, SessionView &view)
{
    if (events.contains(CommEvent::DeviceLost)) {
        view.add(lineLost());
        return true;
    }
    if (events.contains(CommEvent::Receive) && m_comm.portOpen())
        collectInput(view);
    return false;
}

void Session::collectInput(SessionView &view)
{
    const QByteArray bytes = m_comm.input();
    m_comm.setInBufferCount(0);
    m_rx.collect(bytes);
    view.silenceTimer = TimerChange::Restart;
}

// ---- frames out and in -------------------------------------------------------

bool Session::lineTakesRequest() const
{
    // A network line that connects or negotiates carries nothing yet, and one
    // that has stalled would only pile requests up behind the last.
    // A closed port takes the tick as before: nothing goes out, the state moves on.
    if (!m_comm.portOpen())
        return true;
    return m_comm.portReady() && m_comm.outBufferCount() == 0;
}

template <std::size_t N>
Session::Sent Session::SendFrame(const std::array<uint8_t, N> &frame, SessionView &view)
{
    // A reply collected just before the port closed may still ask for the
    // check registers; with no line there is nothing to send.
    if (!m_comm.portOpen() || !m_comm.portReady())
        return Sent::Nothing;
    // The control's events wait until the send is done: an answer that came
    // in is collected here, and an unplugged adapter's hang-up, which can
    // surface in any step, ends the send and closes the window once.
    m_comm.holdEvents();
    const auto lost = [this] { return m_comm.holds(CommEvent::DeviceLost); };
    bool written = false;
    try {
        // An answer that came in just before this send, over a slow line, is
        // part of the run being received: taken first, it is not discarded.
        m_comm.takeArrived();
        if (!lost() && m_comm.holds(CommEvent::Receive))
            collectInput(view);
        if (!lost())
            m_comm.setInBufferCount(0);
        if (!lost())
            m_comm.setOutBufferCount(0);
        const QByteArray bytes(reinterpret_cast<const char *>(frame.data()), N);
        if (!lost()) {
            m_rx.sent(bytes);
            m_comm.output(bytes);
        }
        if (!lost()) {
            traceFrameSent(bytes);
            written = true;
        }
    } catch (const SerialException &) {
        if (!lost()) {
            m_comm.releaseEvents();
            throw;
        }
    }
    QList<CommEvent> events = m_comm.releaseEvents();
    events.removeAll(CommEvent::Receive); // collected above, or come after the discard
    if (m_comm.inBufferCount() > 0 && m_comm.portOpen())
        events << CommEvent::Receive;
    if (takeUp(events, view))
        return Sent::LineLost;
    return written ? Sent::Written : Sent::Nothing;
}

Session::Sent Session::sendRequest(RequestFrame which, SessionView &view, int probeTicks)
{
    Module1 &m = m_module;
    Sent sent = Sent::Nothing;
    switch (which) {
    case RequestFrame::ReadPosition:
        sent = SendFrame(m.FrameReadPosition, view);
        break;
    case RequestFrame::ReadConfig:
        sent = SendFrame(m.FrameReadConfig, view);
        break;
    case RequestFrame::ReadCheck:
        sent = SendFrame(m.FrameReadCheck, view);
        break;
    case RequestFrame::ReadVersion:
        sent = SendFrame(m.FrameReadVersion, view);
        break;
    case RequestFrame::WriteConfig:
        sent = SendFrame(m.FrameWriteConfig, view);
        break;
    case RequestFrame::Preset:
        sent = SendFrame(m.FramePreset, view);
        break;
    case RequestFrame::None:
        break;
    }
    if (sent != Sent::Written)
        return sent;
    Owed owed{which, m_clock()};
    owed.probeTicks = probeTicks;
    m_owed.push_back(owed);
    if (m_owed.size() > kOwedKept)
        m_owed.pop_front();
    return sent;
}

bool Session::owedYoung(RequestFrame frame, int ticks) const
{
    return std::any_of(m_owed.begin(), m_owed.end(), [&](const Owed &o) {
        return o.frame == frame && !o.earlier && !o.givenUp && o.ageTicks < ticks;
    });
}

bool Session::holdsBack(RequestFrame frame) const
{
    const Module1 &m = m_module;
    const int wait = answerWaitTicks();
    switch (frame) {
    case RequestFrame::ReadConfig:
        // One read at a time while connecting: repeated only after a wait.
        if (m.PollState == StateConnectLoad)
            return owedYoung(RequestFrame::ReadConfig, wait + 1);
        if (m.PollState == StateConnectCheck)
            return owedYoung(RequestFrame::ReadCheck, wait);
        return false;
    case RequestFrame::ReadVersion:
        // Asked once in each wait for it; a read that a click abandoned is asked again.
        return owedYoung(RequestFrame::ReadVersion, m_waitTicks);
    case RequestFrame::ReadPosition: {
        // A stale network line has one position read outstanding at a time:
        // no probe while a poll may still be answered, or a probe is owed.
        if (m_probing && m_comm.networkRoundTripMs())
            return std::any_of(m_owed.begin(), m_owed.end(), [&](const Owed &o) {
                return o.frame == RequestFrame::ReadPosition && !o.earlier && !o.givenUp &&
                       o.ageTicks < std::max(wait, o.probeTicks);
            });
        // A local port loses what goes unanswered: probed about once a second,
        // every other probe a tick later, so that probes cannot lock onto a
        // disturbance that repeats at their own period.
        if (m_probing)
            return owedYoung(RequestFrame::ReadPosition, kAnswerWaitTicks + m_probesSent % 2);
        if (!m_comm.networkRoundTripMs())
            return false;
        // A device server that takes requests and forwards none would pile
        // them up: no more outstanding than the round trip explains.
        const auto outstanding = std::count_if(m_owed.begin(), m_owed.end(), [&](const Owed &o) {
            return o.frame == RequestFrame::ReadPosition && !o.earlier && !o.givenUp &&
                   o.ageTicks < wait;
        });
        const qint64 inFlight = std::max<qint64>(2, roundTripMs() / kTickMs + 2);
        return outstanding >= inFlight;
    }
    default:
        return false;
    }
}

void Session::ageOwed(SessionView &view)
{
    const qint64 now = m_clock();
    const int wait = answerWaitTicks();
    for (Owed &o : m_owed) {
        ++o.ageTicks;
        if (o.earlier || o.givenUp || !isWrite(o.frame) || o.ageTicks < wait)
            continue;
        // Not acknowledged in time: said so, and an acknowledgement that
        // still comes shows no success for it.
        o.givenUp = true;
        view.status << (o.frame == RequestFrame::WriteConfig ? writeUnansweredText()
                                                             : presetUnansweredText());
        view.writes.push_back({writeKind(o.frame), WriteOutcome::Result::Unanswered});
    }
    m_owed.erase(std::remove_if(m_owed.begin(), m_owed.end(),
                                [&](const Owed &o) {
                                    // A probe stays owed for as long as the next waits.
                                    return o.earlier ? now - o.sentMs >= m_carryMs
                                                     : o.ageTicks > std::max(4 * wait, o.probeTicks);
                                }),
                 m_owed.end());
}

Session::Claim Session::claim(const DecodedReply &reply, const uint8_t *bytes, RequestFrame *frame)
{
    const Module1 &m = m_module;
    const qint64 now = m_clock();
    m_owed.erase(std::remove_if(m_owed.begin(), m_owed.end(),
                                [&](const Owed &o) {
                                    return o.earlier && now - o.sentMs >= m_carryMs;
                                }),
                 m_owed.end());
    const auto startsAt = [bytes](const auto &frame) {
        return bytes[2] == frame[2] && bytes[3] == frame[3];
    };
    const auto answers = [&](RequestFrame f) {
        switch (reply.kind) {
        case ReplyKind::Position:
            return f == RequestFrame::ReadPosition;
        case ReplyKind::Config:
            return f == RequestFrame::ReadConfig;
        case ReplyKind::Check:
            return f == RequestFrame::ReadCheck;
        case ReplyKind::Version:
            return f == RequestFrame::ReadVersion;
        case ReplyKind::WriteAck:
            return (f == RequestFrame::WriteConfig && startsAt(m.FrameWriteConfig)) ||
                   (f == RequestFrame::Preset && startsAt(m.FramePreset));
        case ReplyKind::Exception:
            return f != RequestFrame::None && !isWrite(f);
        case ReplyKind::Ignored:
            return bytes[1] == kWriteRefused && isWrite(f);
        }
        return false;
    };
    auto it = std::find_if(m_owed.begin(), m_owed.end(), [&](const Owed &o) { return answers(o.frame); });
    if (it == m_owed.end())
        return Claim::Unowed;
    const Owed owed = *it;
    // A line answers in order: an answer to a later request shows a probe
    // sent before it lost, so a line that answers again is probed at once.
    if (!owed.earlier && !owed.givenUp) {
        const auto isProbe = [](const Owed &o) { return o.probeTicks > 0; };
        it = m_owed.erase(std::remove_if(m_owed.begin(), it, isProbe), it);
    }
    m_owed.erase(it);
    if (frame)
        *frame = owed.frame;
    if (owed.earlier || owed.givenUp)
        return Claim::Dropped;
    m_roundTrips.push_back(now - owed.sentMs);
    if (m_roundTrips.size() > kRoundTripsKept)
        m_roundTrips.pop_front();
    if (isConnectRead(owed.frame))
        for (Owed &o : m_owed)
            if (o.frame == owed.frame && !o.earlier)
                o.givenUp = true;
    return Claim::Own;
}

SessionView Session::commEvent()
{
    switch (m_comm.commEvent()) {
    case CommEvent::Receive: {
        SessionView view;
        collectInput(view);
        return view;
    }
    case CommEvent::DeviceLost:
        return lineLost();
    default:
        return {};
    }
}

SessionView Session::tick()
{
    Module1 &m = m_module;
    SessionView view;
    ageOwed(view);
    if (!waitsForAnswer(m.PollState))
        m_waitTicks = 0;
    else if (++m_waitTicks >= answerWaitTicks())
        apply(answerLost(m.linkState()), view);

    const TickAction action = schedulerTick(m.PollState);
    // On a local port the poll of the tick that finds the position stale
    // still goes out, and probing starts after it; a network line probes
    // from that tick on, as its poll would join those a stalled device
    // server may be holding.
    const bool network = m_comm.networkRoundTripMs().has_value();
    bool probeAfterThisTick = false;
    if (action.send == RequestFrame::ReadPosition && ++m_positionTicks > kStalePositionTicks &&
        !m_probing) {
        if (network)
            m_probing = true;
        else
            probeAfterThisTick = true;
        if (!std::exchange(m_stale, true))
            view.positionStale = true;
    }
    const auto probing = qScopeGuard([&] {
        if (probeAfterThisTick)
            m_probing = true;
    });
    if (action.send != RequestFrame::None && (!lineTakesRequest() || holdsBack(action.send)))
        return view; // the request waits for the next tick, and so does its state
    const bool probe = action.send == RequestFrame::ReadPosition && m_probing;
    if (probe)
        ++m_probesSent;
    Sent sent = Sent::Nothing;
    try {
        sent = sendRequest(action.send, view, probe && network ? kProbeOwedTicks : 0);
    } catch (const SerialException &) {
        // A failed write is not retried; the next tick decides what goes out.
    }
    // The line went away during the send: the window is closed as for any
    // unplug, and this tick has nothing left to change.
    if (sent == Sent::LineLost)
        return view;
    if (action.changesState) {
        m.PollState = action.nextState;
        m_waitTicks = 0;
        takeQueuedRequest();
    }
    if (action.status)
        view.status << QString::fromUtf8(action.status);
    return view;
}

SessionView Session::tick(qint64 nowMs, int intervalMs)
{
    // Up to a tenth of the interval is the timer's ordinary jitter.
    const bool late = m_lastTickMs && nowMs - *m_lastTickMs > intervalMs + intervalMs / 10;
    m_lastTickMs = nowMs;
    SessionView view = tick();
    // The scheduler runs only while the port is open.
    if (late && view.tickTimer == TimerChange::Keep && m_comm.portOpen())
        view.tickTimer = TimerChange::Restart;
    return view;
}

SessionView Session::endOfRun()
{
    SessionView view;
    if (m_rx.cutRun()) {
        do
            HandleResponse(QByteArray(m_rx.reply()), view);
        while (m_rx.nextReply());
    }
    m_rx.finishRun();
    return view;
}

void Session::HandleResponse(const QByteArray &bytes, SessionView &view)
{
    Module1 &m = m_module;
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    DecodedReply reply = decodeReply(data, static_cast<int>(bytes.size()));
    RequestFrame answered = RequestFrame::None;
    const Claim claimed = claim(reply, data, &answered);
    // Nothing handled after a close changes what the window shows.
    if (m_closed)
        return;
    if (claimed == Claim::Dropped) {
        traceLineNote(QStringLiteral("not taken: answers a request given up or of an earlier open"));
        return;
    }
    SessionView shown;
    if (claimed == Claim::Own && isWrite(answered)) {
        const bool refused = reply.kind != ReplyKind::WriteAck;
        shown.writes.push_back({writeKind(answered),
                                refused ? WriteOutcome::Result::Refused
                                        : WriteOutcome::Result::Acknowledged,
                                refused ? int(data[2]) : 0});
        if (refused)
            shown.status << refusedText(answered);
    }
    if (reply.kind == ReplyKind::Config) {
        ConfigDecoding decoded = decodeConfig(data);
        reply.failed = decoded.failed != nullptr;
        shown.config = std::move(decoded.config);
    }
    if (reply.kind == ReplyKind::Position && !reply.failed) {
        m_positionTicks = 0;
        // A probed line answers again: the position reads still owed went
        // unanswered. Kept, they would each have a later answer taken for an
        // earlier read, and the polls held back behind them.
        if (std::exchange(m_probing, false))
            m_owed.erase(std::remove_if(m_owed.begin(), m_owed.end(),
                                        [](const Owed &o) {
                                            return o.frame == RequestFrame::ReadPosition && !o.earlier;
                                        }),
                         m_owed.end());
        m_probesSent = 0;
        if (std::exchange(m_stale, false))
            shown.positionStale = false;
    }
    const ReplyOutcome outcome = replyTransition(reply, m.linkState());
    apply(outcome, shown);
    view.add(shown);
    try {
        sendRequest(outcome.send, view);
    } catch (const std::exception &) {
        // The check request is part of handling the reply: failing to send it
        // is a failure of that reply.
        reply.failed = true;
        SessionView failed;
        apply(replyTransition(reply, m.linkState()), failed);
        view.add(failed);
    }
}

void Session::apply(const ReplyOutcome &outcome, SessionView &view)
{
    if (outcome.status)
        view.status << *outcome.status;
    if (outcome.check) {
        view.check = outcome.check;
        if (std::exchange(m_checkStale, false))
            view.checkStale = false;
    }
    if (outcome.version) {
        view.version = outcome.version;
        if (std::exchange(m_versionStale, false))
            view.versionStale = false;
    }
    if (outcome.position)
        view.position = outcome.position;
    if (outcome.stopLoadTimeout) {
        view.loadTimer = TimerChange::Stop;
        m_loadDue = false;
    }
    if (outcome.enableCommands)
        view.commandsEnabled = true;
    // A request the operator asked for is never overwritten by an answer: it
    // waits for its tick, or for the check that a configuration reply sends.
    LinkState next = outcome.next;
    const uint8_t pending = m_module.PollState;
    if (isOperatorRequest(pending) && next.pollState != pending) {
        if (next.pollState == StatePoll || next.pollState == StateVersionRequest)
            next.pollState = pending;
        else
            m_queued.push_front(pending);
    }
    if (next.pollState != m_module.PollState)
        m_waitTicks = 0;
    m_module.setLinkState(next);
    takeQueuedRequest();
}

// ---- the buttons -------------------------------------------------------------

void Session::request(uint8_t state)
{
    uint8_t &pending = m_module.PollState;
    if (!isOperatorRequest(pending)) {
        pending = state;
        m_waitTicks = 0;
        return;
    }
    // Clicked before the tick sent the last: each goes out on its own tick,
    // in the order clicked. A second click of the same kind sends its frame,
    // already filled with the latest values, once.
    if (pending != state && std::find(m_queued.begin(), m_queued.end(), state) == m_queued.end())
        m_queued.push_back(state);
}

void Session::takeQueuedRequest()
{
    if (m_module.PollState != StatePoll || m_queued.empty())
        return;
    m_module.PollState = m_queued.front();
    m_queued.pop_front();
    m_waitTicks = 0;
}

SessionView Session::readRequest()
{
    request(StateReadRequest);
    SessionView view;
    view.tickTimer = TimerChange::Start;
    return view;
}

SessionView Session::saveRequest(const std::array<uint8_t, Module1::kWriteConfigData> &data)
{
    fillWriteRequest(m_module.FrameWriteConfig, data);
    request(StateSaveRequest);
    SessionView view;
    view.tickTimer = TimerChange::Start;
    return view;
}

SessionView Session::presetRequest(const std::array<uint8_t, Module1::kPresetData> &data)
{
    fillWriteRequest(m_module.FramePreset, data);
    request(StatePresetRequest);
    return {};
}
