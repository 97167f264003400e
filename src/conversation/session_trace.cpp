/*
 * Puts into words, for the line trace, the port opened, a connect timeout and what became of a
 * received run. traceRunReceived leaves early when the category is off or there is nothing to
 * tell; otherwise runVerdictText judges the run and the verdict goes on one debug line with the
 * bytes. The verdict rests on splitRun, which is given the last request and the echoes to tell
 * them from answers.
 */
#include "session_trace.h"

#include "frame.h"
#include "line_trace.h"
#include "module1.h"
#include "run_split.h"

#include <algorithm>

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

QString runVerdictText(const uint8_t *run, int count, bool overflowed, const QByteArray &lastSent,
                       const std::vector<QByteArray> &echoes)
{
    // Overflow is tested before length: traceRunReceived lets an overflowed run through even at
    // count 0, which would otherwise be reported as too short.
    if (overflowed)
        return QStringLiteral("dropped: longer than %1 bytes").arg(Module1::kRxBufferSize);
    if (count < kMinReplyLength)
        return QStringLiteral("dropped: shorter than 5 bytes");
    const RunSplit split = splitRun(run, count, reinterpret_cast<const uint8_t *>(lastSent.data()),
                                    static_cast<int>(lastSent.size()), echoes);
    const int answers = static_cast<int>(split.answers.size());
    if (answers == 0) {
        if (QByteArray::fromRawData(reinterpret_cast<const char *>(run), count) == lastSent)
            return QStringLiteral("dropped: only the echo of the request");
        // A device server's own words ("Port already in use"): never a frame,
        // whose function code is a control character.
        const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(run), count);
        // Bytes from 0x80 up fail this test whether char is signed or not. simplified() then folds
        // line breaks and tabs into single spaces, so the quoted text stays on one line.
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) {
                return (c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n' || c == '\t';
            }))
            return QStringLiteral("dropped: text, not a frame: \"%1\"")
                .arg(QString::fromLatin1(bytes).simplified());
        return QStringLiteral("dropped: bad CRC");
    }
    QString text = split.echo > 0 ? QStringLiteral("accepted after the echo of the request")
                                  : QStringLiteral("accepted");
    if (split.dropped == 0) {
        if (answers > 1)
            text += QStringLiteral(": %1 answers back to back").arg(answers);
        return text;
    }
    // With 2 answers and 3 stray bytes this gives ": the first 2 answers; dropped: 3 bytes behind
    // that form no answer".
    text += answers == 1 ? QStringLiteral(": the first answer")
                         : QStringLiteral(": the first %1 answers").arg(answers);
    return text +
           QStringLiteral("; dropped: %1 bytes behind that form no answer").arg(split.dropped);
}

void traceRunReceived(const uint8_t *run, int count, bool overflowed, const QByteArray &lastSent,
                      const std::vector<QByteArray> &echoes)
{
    if (!lcEncoderLine().isDebugEnabled() || (count == 0 && !overflowed))
        return;
    const QByteArray bytes(reinterpret_cast<const char *>(run), count);
    // qPrintable points into a temporary that lasts until the end of this statement, so the
    // verdict is built inside the call.
    qCDebug(lcEncoderLine).noquote() << lineTraceText(
        lineTraceMs(), "rx", bytes, qPrintable(runVerdictText(run, count, overflowed, lastSent, echoes)));
}
