#pragma once

#include "answer_finder.h"
#include "request.h"
#include "serialcomm.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The clock of a transaction: how it waits for bytes on a serial control.
class LineWaiter {
public:
    virtual ~LineWaiter() = default;
    // True as soon as received bytes wait on `comm`; false once `ms` have passed
    // without any, or at once when the port is not open.
    virtual bool waitForBytes(SerialComm &comm, int ms) = 0;
    // Milliseconds on this clock, from any fixed start.
    virtual qint64 nowMs() const = 0;
    // True once an open that finishes in the background (a network line) is
    // done; false when it failed, or still runs after `ms`.
    virtual bool waitForReady(SerialComm &comm, int /*ms*/) { return comm.portReady(); }
};

// Waits on the event loop, so the serial control's events keep coming.
class EventLoopWaiter : public LineWaiter {
public:
    EventLoopWaiter() { m_clock.start(); }
    bool waitForBytes(SerialComm &comm, int ms) override;
    bool waitForReady(SerialComm &comm, int ms) override;
    qint64 nowMs() const override { return m_clock.elapsed(); }

private:
    QElapsedTimer m_clock;
};

// Opens `comm` at `settings`, closing it first, and waits until the line
// carries bytes. Throws SerialException when the port cannot be opened or its
// network line fails (the port is then closed).
void openLine(SerialComm &comm, LineWaiter &waiter, const QString &settings);

struct TransactionOptions {
    // For the answer to begin, per try; 0: it follows the line (timeoutFor()).
    int timeoutMs = 0;
    int retries = 2;    // further tries after an unanswered or unusable one
    int marginMs = 100; // the encoder's turnaround, on top of the time on the line
    // On a network line, on top of that: the device server and the network
    // between hold the bytes up, which the line speed does not show.
    int networkMarginMs = 1000;
    // A request to this address is answered under the slave's own address
    // (see findAnswer); none: every answer carries the address asked.
    std::optional<uint8_t> anyAddress = std::nullopt;
};

enum class TransactionStatus {
    Answered,   // a reply or an exception reply came
    NoAnswer,   // not one byte came in any try
    Garbled,    // bytes came, but never an answer to the request
    PortFailed, // the port could not be written or went away
};

struct TransactionResult {
    TransactionStatus status = TransactionStatus::NoAnswer;
    Answer answer;    // where the answer stands in `run`, when answered
    QByteArray run;   // the last run received
    QByteArray reply; // the answer itself, without any echo of the request
    int tries = 0;
    int timeoutMs = 0; // of each try
    // Answers that came only after their try had been given up, and were
    // dropped; how long after its request the latest of them began.
    int lateAnswers = 0;
    qint64 lateByMs = 0;
    SerialError error = SerialError::None; // when the port failed
    QString errorDetail;
};

// One request and its answer on an open serial control, framed as a MODBUS
// RTU master frames, with findAnswers: an answer is complete as soon as the
// bytes its request calls for have come with a valid CRC; a run that cannot
// become an answer ends at the inter-frame silence of 3.5 characters. The
// timeout is the wait for an answer to begin; once begun, each further piece
// is awaited for as long as the bytes still missing take on the line, plus
// the timeout. A try that gets no answer in time, or a run that is not an
// answer, is repeated; an exception reply is an answer and is not. The
// encoder answers in order, so every request sent is owed one answer until
// it begins or a further timeout has passed: an answer to a request given up
// belongs to no later request and is dropped, however alike the two look.
// After a spoilt run the rest of an answer may still be on its way: nothing
// is sent, and nothing owed is forgotten, until the line has been quiet for
// the bound (settle()). Tries of one request are alike, and an answer to any
// of them is an answer to it.
class SerialTransaction {
public:
    // MODBUS RTU limits a frame to 256 bytes; an adapter's echo may come first.
    static constexpr int kMaxFrameBytes = 256;
    static constexpr int kMaxRunBytes = 2 * kMaxFrameBytes;

    SerialTransaction(SerialComm &comm, LineWaiter &waiter, TransactionOptions options = {});

    TransactionResult exchange(const std::vector<uint8_t> &request);

    // For a line trace: each request as it goes out, each run and what was
    // found in it (AnswerKind::None: not an answer to the request); a run
    // that holds an answer is traced up to its end, and the bytes after it
    // that came with it, dropped, apart (onDropped).
    std::function<void(const QByteArray &frame)> onSent;
    std::function<void(const QByteArray &run, const Answer &answer)> onReceived;
    std::function<void(const QByteArray &rest)> onDropped;
    // Bytes that came outside an exchange's own runs (before a request, while
    // the line settles, while listening) and were dropped, with why.
    std::function<void(const QByteArray &bytes, const QString &why)> onDiscarded;

    const TransactionOptions &options() const { return m_options; }

    // How long a try of `request` waits for its answer at the port's line
    // settings: the fixed timeout if there is one, else the time the request
    // and its longest answer take on the line, plus the turnaround margin,
    // and on a network line the network margin and twice its connect's
    // round trip.
    int timeoutFor(const std::vector<uint8_t> &request) const;
    // The port is a network line (tcp://, rfc2217://).
    bool overNetwork() const { return m_comm.networkRoundTripMs().has_value(); }
    // The RTU inter-frame silence at the port's line settings, in whole ms.
    int interFrameSilenceMs() const;

    // Listens (see listen()) until `untilMs` on the waiter's clock, every
    // run that comes meanwhile judged and traced: a late answer to a try
    // given up dropped as one (onLate), anything else as discarded bytes
    // (onDiscarded). Ends early when the port closes or the waiter gives up
    // at once (a stop).
    void idleUntil(qint64 untilMs);

    // The port was opened afresh: nothing said before can still arrive.
    void lineReopened()
    {
        m_outstanding.clear();
        m_pending.clear();
        m_unsettled = false;
    }

    // Reads the line between requests for up to `ms`: returns when that time
    // has passed, or after one run, which is judged as the answers owed
    // judge it (a late one dropped as such) and traced; nothing is taken.
    // The port's failure shows in portOpen() afterwards.
    void listen(int ms);

    // For a line trace: a run dropped as the late answer to a try given up.
    std::function<void(const QByteArray &run)> onLate;

private:
    // A request sent whose answer has not come, and may still come.
    struct Outstanding {
        std::vector<uint8_t> request;
        quint64 exchange; // the exchange that sent it
        qint64 sentAtMs;
        qint64 untilMs; // after this its answer is no longer expected
    };

    Asked asked() const;
    // Stops at `untilMs` too, when that is given.
    QByteArray collectRun(int restWaitMs, qint64 untilMs = -1);
    // Forgets the requests whose answer did not begin by `runStartMs`, once
    // the line has been quiet for the rest wait before it.
    void expire(qint64 runStartMs);
    // What the front of `run` is: the answer owed to this exchange (Ours),
    // a late one to an earlier exchange, which is dropped and the bytes after
    // it kept for the next run (Late), or no answer owed (None).
    enum class Front { None, Ours, Late };
    Front judgeFront(const QByteArray &run, qint64 runStartMs, TransactionResult &result);
    // Takes the answer at the front of `run` as this exchange's.
    void takeAnswer(QByteArray run, TransactionResult &result);
    // Judges a run that came outside this exchange's tries: true when it is
    // this exchange's answer (taken into `result`); otherwise it is dropped
    // for `why` unless it is a late answer.
    bool judgeBetween(const QByteArray &run, qint64 runStartMs, const QString &why,
                      TransactionResult &result);
    // A run of bytes that form no whole frame: part of an answer owed may
    // have been among it, and the rest may follow.
    void markIfSpoilt(const QByteArray &run);
    // Waits until the line has been quiet for `boundMs` (at most twice that
    // long, for a line that never stops); true when this exchange's answer
    // came meanwhile.
    bool settle(int boundMs, TransactionResult &result);
    // The bytes still waiting before a request: one run, judged.
    bool drainBefore(int boundMs, TransactionResult &result);
    int lineTimeMs(int bytes) const;

    SerialComm &m_comm;
    LineWaiter &m_waiter;
    TransactionOptions m_options;
    QList<Outstanding> m_outstanding; // oldest first
    // Bytes that came after a late answer in the same run: the next run starts with them.
    QByteArray m_pending;
    QByteArray m_pendingAfter; // that late answer
    QByteArray m_runAfter;     // the late answer the run being judged follows, if any
    // The last try ended in a spoilt run: the line must settle before a request.
    bool m_unsettled = false;
    // How long the rest of an answer begun is awaited beyond its time on the
    // line: the last exchange's timeout.
    int m_restWaitMs = 1000;
    quint64 m_exchange = 0; // counts exchanges
    qint64 m_lastRunEndMs = 0;
};
