/*
 * Hooks into a SerialTransaction and hands the sink one line for each frame sent and each run of
 * bytes reported back, with what became of it. The last request is kept because runNote() needs it
 * to tell an echo from other bytes.
 */
#include "transaction_trace.h"

#include "answer_finder.h"
#include "frame.h"
#include "line_trace.h"

namespace {
// What became of a run, in the words of the window's line trace.
const char *runNote(const QByteArray &run, const Answer &answer, const QByteArray &request)
{
    // An offset above 0 means that the answer did not begin the run: the echo came before it.
    if (answer.kind != AnswerKind::None)
        return answer.offset > 0 ? "accepted after the echo of the request" : "accepted";
    if (run == request)
        return "dropped: only the echo of the request";
    // The run is searched again with just the echo given, to tell a whole answer that does not fit
    // the request from a cut or damaged one.
    Asked echo;
    echo.echoes.emplace_back(request.begin(), request.end());
    const FoundAnswers found =
        findAnswers(echo, reinterpret_cast<const uint8_t *>(run.constData()), int(run.size()));
    if (!found.answers.empty())
        return "dropped: not an answer to the request";
    // The start of an answer whose rest did not come in time.
    if (found.missing > 0)
        return "dropped: an answer cut short";
    return run.size() < kMinReplyLength ? "dropped: shorter than 5 bytes" : "dropped: bad CRC";
}
} // namespace

void TransactionTrace::attach(SerialTransaction &t)
{
    // Each attach restarts the clock, so times count from the latest one.
    m_clock.start();
    t.onSent = [this](const QByteArray &frame) {
        m_lastSent = frame;
        m_sink(lineTraceText(m_clock.elapsed(), "tx", frame));
    };
    t.onReceived = [this](const QByteArray &run, const Answer &answer) {
        m_sink(lineTraceText(m_clock.elapsed(), "rx", run, runNote(run, answer, m_lastSent)));
    };
    t.onDropped = [this](const QByteArray &rest) {
        m_sink(lineTraceText(m_clock.elapsed(), "rx", rest,
                             "dropped: came after the answer, in the same run"));
    };
    t.onDiscarded = [this](const QByteArray &bytes, const QString &why) {
        m_sink(lineTraceText(m_clock.elapsed(), "rx", bytes, qPrintable(why)));
    };
    t.onLate = [this](const QByteArray &run) {
        m_sink(lineTraceText(m_clock.elapsed(), "rx", run,
                             "dropped: the late answer to a request given up"));
    };
}
