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

Answer answerAtFront(const std::vector<uint8_t> &request, const QByteArray &run,
                     std::optional<uint8_t> anyAddress)
{
    constexpr int kExceptionAnswerLength = 5; // address, function, exception code, CRC
    const auto *bytes = reinterpret_cast<const uint8_t *>(run.constData());
    const int count = int(run.size());
    const int sent = int(request.size());
    const bool echo = count > sent && std::equal(request.begin(), request.end(), bytes);
    // An exception answer is the shortest; the answer itself the longest.
    for (const int front : {0, echo ? sent : -1}) {
        if (front < 0)
            continue;
        for (const int length : {kExceptionAnswerLength, longestAnswerLength(request)}) {
            if (front + length > count)
                continue;
            const Answer a = findAnswer(request, bytes, front + length, anyAddress);
            if (a.kind != AnswerKind::None)
                return a;
        }
    }
    return {};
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

// The bytes from the first one waiting on (after any carried over): a
// whole answer to any request still owed one at its front ends the run at
// once; one that could still become such an answer waits up to `pieceGapMs`
// for its next piece (an adapter hands bytes on in pieces); anything else
// ends at the inter-frame silence.
QByteArray SerialTransaction::collectRun(int pieceGapMs)
{
    QByteArray run = std::exchange(m_carried, QByteArray());
    const int silence = interFrameSilenceMs();
    for (;;) {
        run += m_comm.input();
        if (run.size() >= kMaxRunBytes)
            return run;
        const auto *bytes = reinterpret_cast<const uint8_t *>(run.constData());
        bool viable = false;
        for (const Outstanding &o : m_outstanding) {
            if (answerAtFront(o.request, run, m_options.anyAddress).kind != AnswerKind::None)
                return run;
            viable = viable ||
                     couldBecomeAnswer(o.request, bytes, int(run.size()), m_options.anyAddress);
        }
        if (!m_waiter.waitForBytes(m_comm, viable ? pieceGapMs : silence))
            return run;
    }
}

qsizetype SerialTransaction::answeredRequest(const QByteArray &run, Answer *answer)
{
    const qint64 now = m_waiter.nowMs();
    m_outstanding.erase(std::remove_if(m_outstanding.begin(), m_outstanding.end(),
                                       [now](const Outstanding &o) { return o.untilMs < now; }),
                        m_outstanding.end());
    for (qsizetype i = 0; i < m_outstanding.size(); ++i) {
        *answer = answerAtFront(m_outstanding[i].request, run, m_options.anyAddress);
        if (answer->kind != AnswerKind::None)
            return i;
    }
    *answer = Answer{};
    return -1;
}

TransactionResult SerialTransaction::exchange(const std::vector<uint8_t> &request)
{
    const QByteArray frame(reinterpret_cast<const char *>(request.data()),
                           static_cast<qsizetype>(request.size()));
    TransactionResult result;
    bool anyBytes = false;
    const int tries = 1 + std::max(m_options.retries, 0);
    for (result.tries = 1; result.tries <= tries; ++result.tries) {
        try {
            // What is left from an earlier try is not an answer to this one;
            // an answer still owed is most likely among it.
            if (m_comm.inBufferCount() > 0 || !m_carried.isEmpty())
                m_outstanding.clear();
            m_carried.clear();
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
        const int timeout = timeoutFor(request);
        result.timeoutMs = timeout;
        const qint64 deadline = sentAt + timeout;
        m_outstanding << Outstanding{request, sentAt, deadline + timeout};
        if (onSent)
            onSent(frame);
        // A two-wire adapter may hand back the request on its own before the
        // answer: that run is waited past once.
        bool echoSeen = false;
        for (;;) {
            const qint64 left = std::max<qint64>(0, deadline - m_waiter.nowMs());
            if (m_carried.isEmpty() && !m_waiter.waitForBytes(m_comm, int(left)))
                break;
            const qint64 runStart = m_waiter.nowMs();
            result.run = collectRun(timeout);
            Answer found;
            const qsizetype owed = answeredRequest(result.run, &found);
            const bool ours = owed >= 0 && m_outstanding[owed].request == request;
            const qsizetype end = found.offset + found.length;
            if (owed >= 0 && !ours) {
                // What follows the late answer in the same run may be the
                // answer awaited: it is the next run.
                result.lateByMs = runStart - m_outstanding[owed].sentAtMs;
                ++result.lateAnswers;
                m_outstanding.erase(m_outstanding.begin(), m_outstanding.begin() + owed + 1);
                m_carried = result.run.mid(end);
                if (onLate)
                    onLate(result.run.left(end));
                continue;
            }
            anyBytes = true;
            result.answer = ours ? found : Answer{};
            if (ours) {
                const QByteArray rest = result.run.mid(end);
                result.run.truncate(end);
                if (onReceived)
                    onReceived(result.run, result.answer);
                // Whatever came with the answer answers nothing that is owed.
                if (!rest.isEmpty() && onDropped)
                    onDropped(rest);
                m_outstanding.erase(m_outstanding.begin(), m_outstanding.begin() + owed + 1);
                result.status = TransactionStatus::Answered;
                result.reply = result.run.mid(result.answer.offset, result.answer.length);
                return result;
            }
            if (onReceived)
                onReceived(result.run, result.answer);
            if (result.run == frame && !echoSeen) {
                echoSeen = true;
                continue;
            }
            // This try's answer came, spoilt: nothing older can come after it.
            m_outstanding.clear();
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
    for (qint64 left = untilMs - m_waiter.nowMs(); left > 0; left = untilMs - m_waiter.nowMs()) {
        if (m_carried.isEmpty() && !m_waiter.waitForBytes(m_comm, int(left)))
            return;
        const QByteArray run = collectRun(interFrameSilenceMs());
        Answer found;
        const qsizetype owed = answeredRequest(run, &found);
        if (owed < 0) {
            if (onDropped)
                onDropped(run);
            continue;
        }
        const qsizetype end = found.offset + found.length;
        m_outstanding.erase(m_outstanding.begin(), m_outstanding.begin() + owed + 1);
        m_carried = run.mid(end);
        if (onLate)
            onLate(run.left(end));
    }
}
