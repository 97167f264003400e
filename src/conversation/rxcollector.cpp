#include "rxcollector.h"

#include "frame.h"
#include "line_trace.h"
#include "rx_run.h"

#include <cstring>

void RxCollector::collect(const QByteArray &bytes)
{
    Module1 &m = m_module;
    for (char byte : bytes) {
        if (m.RxCount >= Module1::kRxBufferSize) {
            m_overflow = true;
            break;
        }
        m.RxBuffer[m.RxCount] = static_cast<uint8_t>(byte);
        ++m.RxCount;
    }
}

bool RxCollector::cutRun()
{
    Module1 &m = m_module;
    traceRunReceived(m.RxBuffer.data(), m.RxCount, m_overflow, m_lastSent);
    if (m_overflow || m.RxCount < kMinReplyLength)
        return false;
    const RunVerdict v = judgeRun(m.RxBuffer.data(), m.RxCount,
                                  reinterpret_cast<const uint8_t *>(m_lastSent.constData()),
                                  static_cast<int>(m_lastSent.size()));
    if (!v.accepted)
        return false;
    if (v.offset > 0) {
        std::memmove(m.RxBuffer.data(), m.RxBuffer.data() + v.offset,
                     static_cast<size_t>(v.length));
        m.RxCount = static_cast<int16_t>(v.length);
    }
    return true;
}

void RxCollector::finishRun()
{
    m_module.RxCount = 0;
    m_overflow = false;
}
