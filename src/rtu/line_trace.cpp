/*
 * Formats trace lines for serial traffic and writes them to the log category. The two text
 * functions work from a time their caller passes in, while the two trace functions stamp their
 * lines from one clock shared by the whole program.
 */
#include "line_trace.h"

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
    // Without the cast a negative char would be sign-extended, and the byte FF would print as
    // FFFFFFFF.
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

void traceFrameSent(const QByteArray &frame)
{
    if (lcEncoderLine().isDebugEnabled())
        qCDebug(lcEncoderLine).noquote() << lineTraceText(g_started.elapsed(), "tx", frame);
}

void traceLineNote(const QString &text)
{
    if (lcEncoderLine().isDebugEnabled())
        qCDebug(lcEncoderLine).noquote() << lineTraceNote(g_started.elapsed(), text);
}
