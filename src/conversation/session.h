#pragma once

#include "module1.h"
#include "reply_transition.h"
#include "rxcollector.h"
#include "serialcomm.h"
#include "session_view.h"

#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

class SerialComm;

// The window's conversation with the encoder, without the window: it owns
// Module1, the receive collector, the poll state and the link state, talks
// to the line through a SerialComm, and is driven by the window's handlers:
// the ticks of its three timers, the serial control's events and the
// buttons. Each call returns what the window must show.
//
// No state waits for an answer without a bound: the check after a
// configuration read and the version after opening are given up after the
// answer wait (answerWaitTicks()), as if the encoder had refused them, and a
// save or preset left unanswered that long is reported.
//
// Every request written is owed an answer until one comes or it is given up;
// an answer is claimed by the oldest request it can answer. An answer owed to
// an earlier open, still on its way over a slow line, is dropped.
class Session {
public:
    // About a second of the scheduler's 200 ms ticks: the shortest answer wait.
    static constexpr int kAnswerWaitTicks = 5;
    // Polls gone unanswered, one a tick, before the position counts as stale.
    static constexpr int kStalePositionTicks = 5;
    static constexpr int kTickMs = 200;
    // How long a stale network line's probe is owed, holding back the next:
    // ten minutes. A device server may hold every request it takes and hand
    // them all to the encoder when it resumes; with the two polls it may hold
    // already when the position goes stale, a stall of up to this long leaves
    // the encoder three requests, and a longer one one more each time.
    static constexpr int kProbeOwedTicks = 3000;

    explicit Session(SerialComm &comm);

    // The clock answers are timed by, in milliseconds; tests set their own.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // Ticks an answer is waited for before its read is repeated or given up,
    // or its write reported unanswered: about a second, and about three of
    // the round trips the line has shown.
    int answerWaitTicks() const;
    // The shortest of the round trips lately seen, in ms (0 before any).
    qint64 roundTripMs() const;
    // Requests written and still owed an answer, this open's and earlier ones'.
    int owedAnswers() const { return static_cast<int>(m_owed.size()); }

    Module1 &module() { return m_module; }
    const Module1 &module() const { return m_module; }
    const RxCollector &collector() const { return m_rx; }
    bool positionStale() const { return m_stale; }

    // Start-up: the frames filled, nothing to send.
    SessionView load();
    // Opens the port `portText` names, or closes the open one. A port that
    // cannot be opened or closed throws SerialException and changes nothing.
    SessionView toggle(const QString &portText);
    // The scheduler's tick: at most one request goes out.
    SessionView tick();
    // The same tick, come at `nowMs` from a timer of `intervalMs`. A tick that
    // came late has its timer start a whole interval over: kept to its phase,
    // the next one would follow at once, and the discard before its request
    // would throw away the answer to this one's.
    SessionView tick(qint64 nowMs, int intervalMs);
    // The serial control raised an event.
    SessionView commEvent();
    // The silence after received bytes has lasted: the run is handled.
    SessionView endOfRun();
    // The connect timeout: no configuration reply since the open.
    SessionView loadTimeout(int intervalMs);
    // The timeout's box was dismissed: true when the port is to be closed,
    // that is, no configuration reply came meanwhile and the line is still open.
    bool loadTimeoutDue() const;

    // The buttons: each sets what the next tick sends.
    SessionView readRequest();
    SessionView saveRequest(const std::array<uint8_t, Module1::kWriteConfigData> &data);
    SessionView presetRequest(const std::array<uint8_t, Module1::kPresetData> &data);

private:
    // What a send came to.
    enum class Sent { Nothing, Written, LineLost };

    // A request written and not yet answered.
    struct Owed {
        RequestFrame frame = RequestFrame::None;
        qint64 sentMs = 0;
        int ageTicks = 0;
        bool earlier = false; // written before the last close
        bool givenUp = false; // its answer, should it come, is no longer taken
        int probeTicks = 0;   // a network line's probe: owed this long, holding back the next
    };
    enum class Claim { Unowed, Own, Dropped };

    SessionView openPort(const QString &portText);
    SessionView closePort();
    SessionView lineLost();
    // The line takes a new request: it carries bytes, and the last request has left.
    bool lineTakesRequest() const;
    template <std::size_t N> Sent SendFrame(const std::array<uint8_t, N> &frame, SessionView &view);
    // `probeTicks`: how long a probe is owed, holding back the next (0: not a probe).
    Sent sendRequest(RequestFrame which, SessionView &view, int probeTicks = 0);
    // One reply, as the collector handed it over: decoded, applied, followed up.
    void HandleResponse(const QByteArray &reply, SessionView &view);
    void apply(const ReplyOutcome &outcome, SessionView &view);
    // The operator's request `state` joins those waiting for a tick.
    void request(uint8_t state);
    // The next request clicked, once PollState is back at polling.
    void takeQueuedRequest();
    // Whether the tick holds back `frame`: an answer to the same read is
    // awaited still, or a stale line is probed rather than polled.
    bool holdsBack(RequestFrame frame) const;
    bool owedYoung(RequestFrame frame, int ticks) const;
    void ageOwed(SessionView &view);
    // `frame`: the request an own answer answers.
    Claim claim(const DecodedReply &reply, const uint8_t *bytes, RequestFrame *frame = nullptr);
    // Takes up the serial control's events held during a call: a lost line
    // closes the window (true), bytes that came are collected.
    bool takeUp(const QList<CommEvent> &events, SessionView &view);
    // Takes the control's received bytes into the run being collected.
    void collectInput(SessionView &view);

    SerialComm &m_comm;
    std::function<qint64()> m_clock;
    Module1 m_module;
    RxCollector m_rx{m_module};
    bool m_loadDue = false;       // the connect timeout runs: no configuration reply since the open
    bool m_timeoutMarked = false; // the connect timeout is in the line trace
    int m_waitTicks = 0;          // ticks that found the same state waiting for an answer
    int m_positionTicks = 0;      // polls since the last position answer
    bool m_stale = false;   // the position shown is no longer current
    bool m_probing = false; // polls have gone unanswered: the line is probed
    bool m_checkStale = false;   // the check shown is an earlier open's
    bool m_versionStale = false; // the version too
    int m_probesSent = 0; // since the line went stale
    std::deque<uint8_t> m_queued;        // clicked behind the request PollState holds
    std::deque<Owed> m_owed;             // oldest first
    std::deque<qint64> m_roundTrips;     // the last few, in ms
    bool m_closed = false; // closed since the last open
    qint64 m_carryMs = 0; // how long an earlier open's request may still be answered
    std::optional<qint64> m_lastTickMs;
};
