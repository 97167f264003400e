/*
 * Hooks into a transaction's callbacks and passes each event to the sink as one line of text with
 * its elapsed time. The last request sent is kept, because a received run is explained by
 * comparing it with that request.
 */
#include "transaction_trace.h"

#include "frame.h"
#include "line_trace.h"
#include "rx_run.h"

namespace {
// What became of a run, in the words of the window's line trace.
const char *runNote(const QByteArray &run, const Answer &answer, const QByteArray &request)
{
    // A positive offset means other bytes precede the answer in the run.
    if (answer.kind != AnswerKind::None)
        return answer.offset > 0 ? "accepted after the echo of the request" : "accepted";
    if (run.size() < kMinReplyLength)
        return "dropped: shorter than 5 bytes";
    if (run == request)
        return "dropped: only the echo of the request";
    // Reached only when no answer was found, so even an accepted verdict ends as dropped: the run
    // is sound but answers something else.
    const RunVerdict v =
        judgeRun(reinterpret_cast<const uint8_t *>(run.constData()), int(run.size()),
                 reinterpret_cast<const uint8_t *>(request.constData()), int(request.size()));
    return v.accepted ? "dropped: not an answer to the request" : "dropped: bad CRC";
}
} // namespace

void TransactionTrace::attach(SerialTransaction &t)
{
    m_clock.start();
    t.onSent = [this](const QByteArray &frame) {
        // Stored before any reply is noted, since runNote() needs it to recognise an echo.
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
    t.onLate = [this](const QByteArray &run) {
        m_sink(lineTraceText(m_clock.elapsed(), "rx", run,
                             "dropped: the late answer to a request given up"));
    };
}
