#include "line_trace.h"

#include "frame.h"
#include "rx_run.h"

#include <QElapsedTimer>

Q_LOGGING_CATEGORY(lcEncoderLine, "encoder.line", QtWarningMsg)

namespace {
const QElapsedTimer g_started = [] {
    QElapsedTimer t;
    t.start();
    return t;
}();
} // namespace

qint64 lineTraceMs()
{
    return g_started.elapsed();
}

QString lineTraceText(qint64 ms, const char *direction, const QByteArray &bytes, const char *note)
{
    QString line = QString::asprintf("%8lld ms  %s ", static_cast<long long>(ms), direction);
    for (char c : bytes)
        line += QString::asprintf(" %02X", static_cast<unsigned char>(c));
    if (note)
        line += QStringLiteral("  (%1)").arg(QLatin1String(note));
    return line;
}

QString lineTraceNote(qint64 ms, const QString &text)
{
    return QString::asprintf("%8lld ms  ", static_cast<long long>(ms)) + text;
}

QString portOpenedText(const QString &typed, const QString &device, const QString &settings)
{
    const QString port =
        typed.isEmpty() || typed == device ? device : QStringLiteral("%1 (%2)").arg(typed, device);
    return QStringLiteral("open %1 at %2").arg(port, settings);
}

QString connectTimeoutText(int ms)
{
    return QStringLiteral("timeout: no configuration reply in %1 ms").arg(ms);
}

const char *runVerdictText(const uint8_t *run, int count, bool overflowed,
                           const QByteArray &lastSent)
{
    if (overflowed)
        return "dropped: longer than 81 bytes";
    if (count < kMinReplyLength)
        return "dropped: shorter than 5 bytes";
    const RunVerdict v = judgeRun(run, count, reinterpret_cast<const uint8_t *>(lastSent.data()),
                                  static_cast<int>(lastSent.size()));
    if (v.accepted)
        return v.offset > 0 ? "accepted after the echo of the request" : "accepted";
    if (QByteArray::fromRawData(reinterpret_cast<const char *>(run), count) == lastSent)
        return "dropped: only the echo of the request";
    return "dropped: bad CRC";
}

void traceFrameSent(const QByteArray &frame)
{
    if (lcEncoderLine().isDebugEnabled())
        qCDebug(lcEncoderLine).noquote() << lineTraceText(g_started.elapsed(), "tx", frame);
}

void traceRunReceived(const uint8_t *run, int count, bool overflowed, const QByteArray &lastSent)
{
    if (!lcEncoderLine().isDebugEnabled() || (count == 0 && !overflowed))
        return;
    const QByteArray bytes(reinterpret_cast<const char *>(run), count);
    qCDebug(lcEncoderLine).noquote() << lineTraceText(
        g_started.elapsed(), "rx", bytes, runVerdictText(run, count, overflowed, lastSent));
}

void traceLineNote(const QString &text)
{
    if (lcEncoderLine().isDebugEnabled())
        qCDebug(lcEncoderLine).noquote() << lineTraceNote(g_started.elapsed(), text);
}
