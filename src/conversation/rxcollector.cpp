/*
 * Gathers received bytes in the module's RxBuffer and hands out the replies of a finished run one
 * by one at its front. collect() fills the buffer and moves whole answers to m_early when it is
 * full; cutRun() splits the run and delivers the first reply, nextReply() the others, and
 * finishRun() makes room for the next run. sent() refreshes the question that cutRun() asks, so it
 * has to be told of a request before the answer is cut.
 */
#include "rxcollector.h"

#include "frame.h"
#include "session_trace.h"

#include <cstring>

namespace {
// More requests than the window writes between two ends of a run.
constexpr std::size_t kRecentRequests = 4;
} // namespace

void RxCollector::sent(const QByteArray &frame)
{
    m_lastSent = frame;
    m_recent.push_back(frame);
    if (m_recent.size() > kRecentRequests)
        m_recent.erase(m_recent.begin());
    askAboutRun(m_asked, reinterpret_cast<const uint8_t *>(m_lastSent.constData()),
                static_cast<int>(m_lastSent.size()), m_recent);
}

void RxCollector::collect(const QByteArray &bytes)
{
    Module1 &m = m_module;
    for (char byte : bytes) {
        // After the first lost byte nothing more is set aside or stored until finishRun(): later
        // bytes would close up over the hole.
        if (m.RxCount >= Module1::kRxBufferSize && (m_overflow || !setAsideAnswers())) {
            m_overflow = true;
            break;
        }
        m.RxBuffer[m.RxCount] = static_cast<uint8_t>(byte);
        ++m.RxCount;
    }
}

bool RxCollector::setAsideAnswers()
{
    Module1 &m = m_module;
    // Once answers are set aside, the buffer no longer starts where the run did, so no last
    // request is passed; m_recent still is.
    const QByteArray &echo = m_early.isEmpty() ? m_lastSent : QByteArray();
    const RunSplit split =
        splitRun(m.RxBuffer.data(), m.RxCount, reinterpret_cast<const uint8_t *>(echo.constData()),
                 static_cast<int>(echo.size()), m_recent);
    if (split.answers.empty())
        return false;
    const int end = split.answers.back().offset + split.answers.back().length;
    m_early.append(reinterpret_cast<const char *>(m.RxBuffer.data()), end);
    // If the last answer ends at 75 of 81 bytes, 75 go to m_early and 6 move to the front.
    std::memmove(m.RxBuffer.data(), m.RxBuffer.data() + end, static_cast<size_t>(m.RxCount - end));
    m.RxCount = static_cast<int16_t>(m.RxCount - end);
    return true;
}

bool RxCollector::cutRun()
{
    Module1 &m = m_module;
    m_split = {};
    m_next = 0;
    // take() reads an empty m_run as a sign that the answers still stand in RxBuffer, so a copy
    // from an earlier run must not remain.
    m_run.clear();
    if (!m_early.isEmpty()) {
        // Answers were set aside: the run is those and what followed them.
        m_run = m_early + QByteArray(reinterpret_cast<const char *>(m.RxBuffer.data()), m.RxCount);
        const auto *run = reinterpret_cast<const uint8_t *>(m_run.constData());
        const int count = static_cast<int>(m_run.size());
        traceRunReceived(run, count, false, m_lastSent, m_recent);
        m_split = splitRun(m_asked, run, count);
        return nextReply();
    }
    traceRunReceived(m.RxBuffer.data(), m.RxCount, m_overflow, m_lastSent, m_recent);
    if (m_overflow || m.RxCount < kMinReplyLength)
        return false;
    m_split = splitRun(m_asked, m.RxBuffer.data(), m.RxCount);
    if (m_split.answers.empty())
        return false;
    // Each reply in turn overwrites the front of RxBuffer: the others wait in a copy.
    if (m_split.answers.size() > 1)
        m_run = QByteArray(reinterpret_cast<const char *>(m.RxBuffer.data()), m.RxCount);
    return nextReply();
}

bool RxCollector::nextReply()
{
    if (m_next >= m_split.answers.size())
        return false;
    take(m_split.answers[m_next++]);
    return true;
}

void RxCollector::take(const RunSplit::Answer &answer)
{
    Module1 &m = m_module;
    const uint8_t *from =
        m_run.isEmpty() ? m.RxBuffer.data() + answer.offset
                        : reinterpret_cast<const uint8_t *>(m_run.constData()) + answer.offset;
    // A lone answer at index 0 is already in place. Within RxBuffer source and target can overlap,
    // as with offset 8 and length 9, hence memmove.
    if (answer.offset > 0 || !m_run.isEmpty())
        std::memmove(m.RxBuffer.data(), from, static_cast<size_t>(answer.length));
    m.RxCount = static_cast<int16_t>(answer.length);
    m_reply = QByteArray(reinterpret_cast<const char *>(m.RxBuffer.data()), answer.length);
}

void RxCollector::finishRun()
{
    // take() left the length of the last reply here; without the reset the next bytes would be
    // stored behind it.
    m_module.RxCount = 0;
    m_reply.clear();
    m_overflow = false;
    m_early.clear();
    m_split = {};
    m_next = 0;
}
