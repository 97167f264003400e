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

#include <stdexcept>

namespace {
// States in which the scheduler waits for an answer that may never come.
bool waitsForAnswer(uint8_t pollState)
{
    return pollState == StateReadCheck || pollState == StateVersionRequest;
}
} // namespace

// Counts the calls under way, so that the serial control's events raised
// inside one (a hang-up during a write) are reported by the call itself.
class Session::Call {
public:
    explicit Call(Session &s) : m_s(s) { ++m_s.m_depth; }
    ~Call() { --m_s.m_depth; }
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;

private:
    Session &m_s;
};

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
    if (later.version)
        version = later.version;
    for (auto [mine, theirs] : {std::pair{&timer1, later.timer1}, std::pair{&timer2, later.timer2},
                                std::pair{&timer3, later.timer3}})
        if (theirs != TimerChange::Keep)
            *mine = theirs;
    if (later.commandsEnabled)
        commandsEnabled = later.commandsEnabled;
    boxes.insert(boxes.end(), later.boxes.begin(), later.boxes.end());
}

Session::Session(SerialComm &comm) : m_comm(comm) {}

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
    const Call call(*this);
    return m_comm.portOpen() ? closePort() : openPort(portText);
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
    SessionView view;
    view.portOpen = true;
    view.timer2 = TimerChange::Start;
    view.timer3 = TimerChange::Start;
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
    SessionView view;
    view.portOpen = false;
    view.timer2 = TimerChange::Stop;
    view.timer3 = TimerChange::Stop;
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
    ++m_linesLost;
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

bool Session::lostSince(int linesLost, SessionView &view)
{
    if (m_linesLost == linesLost)
        return false;
    view.add(std::exchange(m_loss, SessionView()));
    return true;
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

template <std::size_t N> void Session::SendFrame(const std::array<uint8_t, N> &frame)
{
    // A reply collected just before the port closed may still ask for the
    // check registers; with no line there is nothing to send.
    if (!m_comm.portOpen() || !m_comm.portReady())
        return;
    // An unplugged adapter's hang-up can surface in any step here; the window
    // has then been closed by the loss, and nothing more is done or said.
    const int lost = m_linesLost;
    try {
        // An answer that came in just before this send, over a slow line, is
        // part of the run being received: taken first, it is not discarded.
        m_comm.takeArrived();
        if (m_linesLost == lost)
            m_comm.setInBufferCount(0);
        if (m_linesLost == lost)
            m_comm.setOutBufferCount(0);
        const QByteArray bytes(reinterpret_cast<const char *>(frame.data()), N);
        if (m_linesLost == lost) {
            m_rx.sent(bytes);
            m_comm.output(bytes);
        }
        if (m_linesLost == lost)
            traceFrameSent(bytes);
    } catch (const SerialException &) {
        if (m_linesLost == lost)
            throw;
    }
}

void Session::sendRequest(RequestFrame which)
{
    Module1 &m = m_module;
    switch (which) {
    case RequestFrame::ReadPosition:
        SendFrame(m.FrameReadPosition);
        break;
    case RequestFrame::ReadConfig:
        SendFrame(m.FrameReadConfig);
        break;
    case RequestFrame::ReadCheck:
        SendFrame(m.FrameReadCheck);
        break;
    case RequestFrame::ReadVersion:
        SendFrame(m.FrameReadVersion);
        break;
    case RequestFrame::WriteConfig:
        SendFrame(m.FrameWriteConfig);
        break;
    case RequestFrame::Preset:
        SendFrame(m.FramePreset);
        break;
    case RequestFrame::None:
        break;
    }
}

SessionView Session::commEvent()
{
    switch (m_comm.commEvent()) {
    case CommEvent::Receive: {
        const QByteArray bytes = m_comm.input();
        m_comm.setInBufferCount(0);
        m_rx.collect(bytes);
        SessionView view;
        view.timer1 = TimerChange::Restart;
        return view;
    }
    case CommEvent::DeviceLost: {
        SessionView view = lineLost();
        if (m_depth == 0)
            return view;
        // Inside a call (a write that found the line gone): that call reports it.
        m_loss.add(view);
        return {};
    }
    default:
        return {};
    }
}

SessionView Session::tick()
{
    const Call call(*this);
    Module1 &m = m_module;
    SessionView view;
    if (!waitsForAnswer(m.PollState))
        m_waitTicks = 0;
    else if (++m_waitTicks >= kAnswerWaitTicks)
        apply(answerLost(m.linkState()), view);

    const TickAction action = schedulerTick(m.PollState);
    if (action.send == RequestFrame::ReadPosition && ++m_positionTicks > kStalePositionTicks &&
        !m_stale) {
        m_stale = true;
        view.positionStale = true;
    }
    if (action.send != RequestFrame::None && !lineTakesRequest())
        return view; // the request waits for the next tick, and so does its state
    const int lost = m_linesLost;
    try {
        sendRequest(action.send);
    } catch (const SerialException &) {
        // A failed write is not retried; the next tick decides what goes out.
    }
    // The line went away during the send: the window is closed as for any
    // unplug, and this tick has nothing left to change.
    if (lostSince(lost, view))
        return view;
    if (action.changesState) {
        m.PollState = action.nextState;
        m_waitTicks = 0;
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
    // Timer2 runs only while the port is open.
    if (late && view.timer2 == TimerChange::Keep && m_comm.portOpen())
        view.timer2 = TimerChange::Restart;
    return view;
}

SessionView Session::endOfRun()
{
    const Call call(*this);
    SessionView view;
    if (m_rx.cutRun()) {
        do
            HandleResponse(view);
        while (m_rx.nextReply());
    }
    m_rx.finishRun();
    return view;
}

void Session::HandleResponse(SessionView &view)
{
    Module1 &m = m_module;
    DecodedReply reply = decodeReply(m.RxBuffer.data(), m.RxCount);
    SessionView shown;
    if (reply.kind == ReplyKind::Config) {
        ConfigDecoding decoded = decodeConfig(m.RxBuffer.data());
        reply.failed = decoded.failed != nullptr;
        shown.config = std::move(decoded.config);
    }
    if (reply.kind == ReplyKind::Position && !reply.failed) {
        m_positionTicks = 0;
        if (m_stale) {
            m_stale = false;
            shown.positionStale = false;
        }
    }
    const ReplyOutcome outcome = replyTransition(reply, m.linkState());
    apply(outcome, shown);
    view.add(shown);
    const int lost = m_linesLost;
    try {
        sendRequest(outcome.send);
    } catch (const std::exception &) {
        // The check request is part of handling the reply: failing to send it
        // is a failure of that reply.
        reply.failed = true;
        SessionView failed;
        apply(replyTransition(reply, m.linkState()), failed);
        view.add(failed);
    }
    lostSince(lost, view);
}

void Session::apply(const ReplyOutcome &outcome, SessionView &view)
{
    if (outcome.label18)
        view.status << *outcome.label18;
    if (outcome.label19)
        view.check = outcome.label19;
    if (outcome.label20)
        view.version = outcome.label20;
    if (outcome.text10)
        view.position = outcome.text10;
    if (outcome.stopTimer3) {
        view.timer3 = TimerChange::Stop;
        m_loadDue = false;
    }
    if (outcome.enableCommands)
        view.commandsEnabled = true;
    if (outcome.next.pollState != m_module.PollState)
        m_waitTicks = 0;
    m_module.setLinkState(outcome.next);
}

// ---- the buttons -------------------------------------------------------------

SessionView Session::readRequest()
{
    m_module.PollState = StateReadRequest;
    m_waitTicks = 0;
    SessionView view;
    view.timer2 = TimerChange::Start;
    return view;
}

SessionView Session::saveRequest(const std::array<uint8_t, Module1::kWriteConfigData> &data)
{
    fillWriteRequest(m_module.FrameWriteConfig, data);
    m_module.PollState = StateSaveRequest;
    m_waitTicks = 0;
    SessionView view;
    view.timer2 = TimerChange::Start;
    return view;
}

SessionView Session::presetRequest(const std::array<uint8_t, Module1::kPresetData> &data)
{
    fillWriteRequest(m_module.FramePreset, data);
    m_module.PollState = StatePresetRequest;
    m_waitTicks = 0;
    return {};
}
