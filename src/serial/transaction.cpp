/*
 * Sends a request over a serial control and judges what comes back, waiting in nested event loops
 * meanwhile. exchange() clears the buffers, sends, waits for the first byte, lets collectRun()
 * gather bytes up to a silence and gives the run to findAnswer(); an unusable try is repeated.
 * openLine() comes before that and reports failure by throwing, while exchange() puts a failed
 * port into its result.
 */
#include "transaction.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

bool EventLoopWaiter::waitForBytes(SerialComm &comm, int ms)
{
    // A QDeadlineTimer made with -1 never expires, hence the lower bound. With 0 the loop is
    // skipped and the result tells only whether bytes already wait.
    const QDeadlineTimer deadline(std::max(ms, 0), Qt::PreciseTimer);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&comm, &SerialComm::onComm, &loop, &QEventLoop::quit);
    // Other events of the control (line errors) wake the loop too: wait on.
    while (comm.portOpen() && comm.inBufferCount() == 0 && !deadline.hasExpired()) {
        // Each round waits only for what is left, so other events do not stretch the total: woken
        // after 120 of 300 ms, it waits 180 more.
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
    // A port that closed itself knows its reason. One still open has outlasted the wait and must
    // be closed here before the error is thrown.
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

QByteArray SerialTransaction::collectRun()
{
    QByteArray run;
    // The caller has already seen bytes waiting, so the first read needs no wait. The size limit
    // ends a run on a line that never falls silent; it is tested between reads, so a run can
    // exceed it.
    do {
        run += m_comm.input();
    } while (run.size() < kMaxRunBytes && m_waiter.waitForBytes(m_comm, m_options.silenceMs));
    return run;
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
            // What is left from an earlier try is not an answer to this one.
            m_comm.setInBufferCount(0);
            m_comm.setOutBufferCount(0);
            m_comm.output(frame);
        } catch (const SerialException &e) {
            result.status = TransactionStatus::PortFailed;
            result.error = e.code();
            result.errorDetail = e.detail();
            return result;
        }
        if (onSent)
            onSent(frame);
        // A two-wire adapter may hand back the request on its own before the
        // answer: that run is waited past once.
        bool echoSeen = false;
        // After a lone echo the answer gets a full timeoutMs again. findAnswer() is asked before
        // the echo test, so a run equal to the request can still count as the answer.
        while (m_waiter.waitForBytes(m_comm, m_options.timeoutMs)) {
            anyBytes = true;
            result.run = collectRun();
            const auto *bytes = reinterpret_cast<const uint8_t *>(result.run.constData());
            result.answer = findAnswer(request, bytes, static_cast<int>(result.run.size()));
            const bool accepted = result.answer.kind != AnswerKind::None;
            if (onReceived)
                onReceived(result.run, result.answer);
            if (accepted) {
                result.status = TransactionStatus::Answered;
                result.reply = result.run.mid(result.answer.offset, result.answer.length);
                return result;
            }
            if (result.run != frame || echoSeen)
                break;
            echoSeen = true;
        }
        // The wait also ends when the port closes; without this test a lost line would pass for
        // silence and be tried again.
        if (!m_comm.portOpen()) {
            result.status = TransactionStatus::PortFailed;
            result.error = m_comm.lostError();
            result.errorDetail = m_comm.lostDetail();
            return result;
        }
    }
    // The loop leaves the counter one too high: with 2 retries it stands at 4 after 3 tries.
    result.tries = tries;
    // One garbled try among silent ones is enough for Garbled, and so is a bare echo.
    result.status = anyBytes ? TransactionStatus::Garbled : TransactionStatus::NoAnswer;
    return result;
}
