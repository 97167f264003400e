#include "transaction.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <utility>

bool EventLoopWaiter::waitForBytes(SerialComm &comm, int ms)
{
    const QDeadlineTimer deadline(std::max(ms, 0), Qt::PreciseTimer);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&comm, &SerialComm::onComm, &loop, &QEventLoop::quit);
    // Other events of the control (line errors) wake the loop too: wait on.
    while (comm.portOpen() && comm.inBufferCount() == 0 && !deadline.hasExpired()) {
        timer.start(std::max<qint64>(1, deadline.remainingTime()));
        loop.exec();
    }
    return comm.portOpen() && comm.inBufferCount() > 0;
}

bool EventLoopWaiter::waitForReady(SerialComm &comm, int ms)
{
    const QDeadlineTimer deadline(std::max(ms, 0));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&comm, &SerialComm::onComm, &loop, &QEventLoop::quit);
    while (comm.portOpen() && !comm.portReady() && !deadline.hasExpired()) {
        timer.start(std::max<qint64>(1, deadline.remainingTime()));
        loop.exec();
    }
    return comm.portReady();
}

void openLine(SerialComm &comm, LineWaiter &waiter, const QString &settings)
{
    // Longer than any open takes: a network line fails by its own timeouts first.
    constexpr int kReadyWaitMs = 10000;
    comm.setPortOpen(false);
    comm.setSettings(settings);
    comm.setPortOpen(true);
    if (waiter.waitForReady(comm, kReadyWaitMs))
        return;
    if (!comm.portOpen())
        throw SerialException(comm.lostError(), comm.lostDetail());
    comm.setPortOpen(false);
    throw SerialException(SerialError::Unreachable, comm.device());
}

SerialTransaction::SerialTransaction(SerialComm &comm, LineWaiter &waiter,
                                     TransactionOptions options)
    : m_comm(comm), m_waiter(waiter), m_options(options)
{
}

namespace {
// Bits of one character on the line: start, data, parity, stop.
int characterBits(const LineSettings &s)
{
    return 1 + s.dataBits + (s.parity == 'n' ? 0 : 1) + (s.stopBits == 1 ? 1 : 2);
}

int lineMs(const LineSettings &s, int bytes)
{
    const qint64 bits = qint64(bytes) * characterBits(s);
    return int((bits * 1000 + s.baudRate - 1) / std::max(s.baudRate, 1));
}
} // namespace

int SerialTransaction::timeoutFor(const std::vector<uint8_t> &request) const
{
    if (m_options.timeoutMs > 0)
        return m_options.timeoutMs;
    const LineSettings s = m_comm.lineSettings();
    const auto roundTrip = m_comm.networkRoundTripMs();
    const int network = roundTrip ? m_options.networkMarginMs + 2 * *roundTrip : 0;
    return lineMs(s, int(request.size()) + longestAnswerLength(request)) + m_options.marginMs +
           network;
}

int SerialTransaction::interFrameSilenceMs() const
{
    // The MODBUS serial line guide fixes it at 1.75 ms above 19200 baud.
    const LineSettings s = m_comm.lineSettings();
    if (s.baudRate > 19200)
        return 2;
    const qint64 bits = 35LL * characterBits(s); // 3.5 characters, in tenths
    return int((bits * 1000 + 10LL * s.baudRate - 1) / (10LL * std::max(s.baudRate, 1)));
}

int SerialTransaction::lineTimeMs(int bytes) const
{
    return lineMs(m_comm.lineSettings(), bytes);
}

Asked SerialTransaction::asked() const
{
    Asked a;
    a.anyAddress = m_options.anyAddress;
    a.maxLength = kMaxFrameBytes;
    for (const Outstanding &o : m_outstanding) {
        a.owed.push_back(o.request);
        a.echoes.push_back(o.request);
    }
    a.previous.assign(m_runAfter.begin(), m_runAfter.end());
    return a;
}

// The bytes from the first one waiting on (after any carried over): a
// whole answer to any request still owed one at its front ends the run at
// once; the start of one waits for the bytes it lacks, as long as they take
// on the line plus `restWaitMs` (an adapter hands bytes on in pieces);
// anything else ends at the inter-frame silence.
QByteArray SerialTransaction::collectRun(int restWaitMs, qint64 untilMs)
{
    // A run that goes on from a late answer may repeat it.
    m_runAfter = m_pending.isEmpty() ? QByteArray() : m_pendingAfter;
    const Asked owed = asked();
    QByteArray run = std::exchange(m_pending, QByteArray());
    const int silence = interFrameSilenceMs();
    for (;;) {
        run += m_comm.input();
        if (run.size() >= kMaxRunBytes)
            break;
        const FoundAnswers found =
            findAnswers(owed, reinterpret_cast<const uint8_t *>(run.constData()), int(run.size()));
        if (!found.answers.empty() && found.answers.front().owner >= 0)
            break;
        const bool viable = found.answers.empty() && found.missing > 0;
        qint64 wait = viable ? lineTimeMs(found.missing) + restWaitMs : silence;
        if (untilMs >= 0)
            wait = std::min(wait, untilMs - m_waiter.nowMs());
        if (wait <= 0 || !m_waiter.waitForBytes(m_comm, int(wait)))
            break;
    }
    m_lastRunEndMs = m_waiter.nowMs();
    return run;
}

void SerialTransaction::expire(qint64 runStartMs)
{
    // While bytes keep coming, pieces of an answer owed may be among them.
    if (runStartMs - m_lastRunEndMs < m_restWaitMs)
        return;
    m_outstanding.erase(
        std::remove_if(m_outstanding.begin(), m_outstanding.end(),
                       [runStartMs](const Outstanding &o) { return o.untilMs < runStartMs; }),
        m_outstanding.end());
}

SerialTransaction::Front SerialTransaction::judgeFront(const QByteArray &run, qint64 runStartMs,
                                                       TransactionResult &result)
{
    const FoundAnswers found =
        findAnswers(asked(), reinterpret_cast<const uint8_t *>(run.constData()), int(run.size()));
    if (found.answers.empty() || found.answers.front().owner < 0)
        return Front::None;
    const FoundAnswer &a = found.answers.front();
    const Outstanding owed = m_outstanding[a.owner];
    if (owed.exchange == m_exchange)
        return Front::Ours;
    const qsizetype end = a.offset + a.length;
    result.lateByMs = runStartMs - owed.sentAtMs;
    ++result.lateAnswers;
    m_outstanding.erase(m_outstanding.begin(), m_outstanding.begin() + a.owner + 1);
    m_pending = run.mid(end);
    m_pendingAfter = run.mid(a.offset, a.length);
    if (onLate)
        onLate(run.left(end));
    return Front::Late;
}

void SerialTransaction::takeAnswer(QByteArray run, TransactionResult &result)
{
    const FoundAnswers found =
        findAnswers(asked(), reinterpret_cast<const uint8_t *>(run.constData()), int(run.size()));
    const FoundAnswer &a = found.answers.front();
    result.answer = Answer{a.kind, a.offset, a.length, a.exceptionCode};
    const qsizetype end = a.offset + a.length;
    const QByteArray rest = run.mid(end);
    run.truncate(end);
    result.run = run;
    if (onReceived)
        onReceived(run, result.answer);
    // Whatever came with the answer answers nothing that is owed.
    if (!rest.isEmpty() && onDropped)
        onDropped(rest);
    m_outstanding.erase(m_outstanding.begin(), m_outstanding.begin() + a.owner + 1);
    result.status = TransactionStatus::Answered;
    result.reply = run.mid(a.offset, a.length);
}

void SerialTransaction::markIfSpoilt(const QByteArray &run)
{
    const FoundAnswers found =
        findAnswers(asked(), reinterpret_cast<const uint8_t *>(run.constData()), int(run.size()));
    // An answer cut short, or bytes with no frame at all that follow none.
    if (found.missing > 0 || (found.answers.empty() && m_runAfter.isEmpty()))
        m_unsettled = true;
}

bool SerialTransaction::judgeBetween(const QByteArray &run, qint64 runStartMs, const QString &why,
                                     TransactionResult &result)
{
    if (run.isEmpty())
        return false;
    switch (judgeFront(run, runStartMs, result)) {
    case Front::Ours:
        takeAnswer(run, result);
        return true;
    case Front::Late:
        return false;
    case Front::None:
        break;
    }
    if (!m_outstanding.isEmpty())
        markIfSpoilt(run);
    if (onDiscarded)
        onDiscarded(run, why);
    return false;
}

void SerialTransaction::listen(int ms)
{
    const qint64 until = m_waiter.nowMs() + std::max(ms, 0);
    if (m_pending.isEmpty() &&
        !m_waiter.waitForBytes(m_comm, int(std::max<qint64>(0, until - m_waiter.nowMs()))))
        return;
    const qint64 runStart = m_waiter.nowMs();
    expire(runStart);
    const QByteArray run = collectRun(m_restWaitMs);
    TransactionResult ignored;
    // Between exchanges nothing is this exchange's: a new one has not begun.
    ++m_exchange;
    judgeBetween(run, runStart, QStringLiteral("dropped: came while no request was out"), ignored);
}

bool SerialTransaction::settle(int boundMs, TransactionResult &result)
{
    const qint64 until = m_waiter.nowMs() + 2 * qint64(boundMs);
    while (m_waiter.nowMs() < until) {
        if (m_pending.isEmpty() && m_comm.inBufferCount() == 0 &&
            !m_waiter.waitForBytes(m_comm, boundMs))
            break;
        const qint64 runStart = m_waiter.nowMs();
        expire(runStart);
        const QByteArray run = collectRun(boundMs, until);
        if (judgeBetween(run, runStart,
                         QStringLiteral("dropped: came while the line settled after a spoilt run"),
                         result)) {
            m_unsettled = false;
            return true;
        }
    }
    // Quiet for the bound (or never quiet): what is owed is forgotten as its
    // time runs out, as ever.
    m_pending.clear();
    m_unsettled = false;
    return false;
}

bool SerialTransaction::drainBefore(int boundMs, TransactionResult &result)
{
    if (m_pending.isEmpty() && m_comm.inBufferCount() == 0)
        return false;
    const qint64 runStart = m_waiter.nowMs();
    expire(runStart);
    const QByteArray run = collectRun(boundMs);
    return judgeBetween(run, runStart, QStringLiteral("dropped: came before the request"), result);
}

TransactionResult SerialTransaction::exchange(const std::vector<uint8_t> &request)
{
    const QByteArray frame(reinterpret_cast<const char *>(request.data()),
                           static_cast<qsizetype>(request.size()));
    TransactionResult result;
    bool anyBytes = false;
    const int tries = 1 + std::max(m_options.retries, 0);
    const int timeout = timeoutFor(request);
    ++m_exchange;
    // How long an answer owed may take to come whole, once begun.
    const int bound = timeout + lineTimeMs(longestAnswerLength(request));
    m_restWaitMs = timeout;
    for (result.tries = 1; result.tries <= tries; ++result.tries) {
        try {
            // What is waiting is judged and traced; after a spoilt run the rest
            // of an answer owed may still be coming, so the line settles
            // first. An answer to an earlier try that comes meanwhile is the
            // answer.
            if ((!m_unsettled && drainBefore(bound, result)) ||
                (m_unsettled && settle(bound, result))) {
                --result.tries;
                return result;
            }
            // What came since is traced before the input is emptied.
            const QByteArray stray = m_comm.input();
            if (!stray.isEmpty() && onDiscarded)
                onDiscarded(stray, QStringLiteral("dropped: came before the request"));
            m_comm.setInBufferCount(0);
            m_comm.setOutBufferCount(0);
            m_comm.output(frame);
        } catch (const SerialException &e) {
            result.status = TransactionStatus::PortFailed;
            // A line lost between two requests is closed by then: say why it closed.
            const bool lost = e.code() == SerialError::NotOpen && !m_comm.portOpen();
            result.error = lost ? m_comm.lostError() : e.code();
            result.errorDetail = lost ? m_comm.lostDetail() : e.detail();
            return result;
        }
        const qint64 sentAt = m_waiter.nowMs();
        result.timeoutMs = timeout;
        const qint64 deadline = sentAt + timeout;
        m_outstanding << Outstanding{request, m_exchange, sentAt, deadline + timeout};
        if (onSent)
            onSent(frame);
        // A two-wire adapter may hand back the request on its own before the
        // answer: that run is waited past once.
        bool echoSeen = false;
        for (;;) {
            const qint64 left = std::max<qint64>(0, deadline - m_waiter.nowMs());
            if (m_pending.isEmpty() && !m_waiter.waitForBytes(m_comm, int(left)))
                break;
            const qint64 runStart = m_waiter.nowMs();
            expire(runStart);
            result.run = collectRun(timeout);
            // What follows a late answer in the same run may be the answer
            // awaited: it is the next run.
            const Front front = judgeFront(result.run, runStart, result);
            if (front == Front::Late)
                continue;
            anyBytes = true;
            if (front == Front::Ours) {
                takeAnswer(result.run, result);
                return result;
            }
            result.answer = Answer{};
            if (onReceived)
                onReceived(result.run, result.answer);
            if (result.run == frame && !echoSeen) {
                echoSeen = true;
                continue;
            }
            // Bytes that form no whole frame: the rest of some answer may follow.
            markIfSpoilt(result.run);
            break;
        }
        if (!m_comm.portOpen()) {
            result.status = TransactionStatus::PortFailed;
            result.error = m_comm.lostError();
            result.errorDetail = m_comm.lostDetail();
            return result;
        }
    }
    result.tries = tries;
    result.answer = Answer{};
    result.status = anyBytes ? TransactionStatus::Garbled : TransactionStatus::NoAnswer;
    return result;
}

void SerialTransaction::idleUntil(qint64 untilMs)
{
    // listen() ends at the first run: the rest of the time is listened to too.
    for (qint64 now = m_waiter.nowMs(); now < untilMs && m_comm.portOpen();) {
        listen(int(untilMs - now));
        const qint64 after = m_waiter.nowMs();
        // The waiter gave up at once (a stop): nothing is left to wait for.
        if (after == now && m_pending.isEmpty() && m_comm.inBufferCount() == 0)
            return;
        now = after;
    }
}
