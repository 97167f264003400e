/*
 * Matches each write the operator asked for with its outcome and appends the result to the log.
 * asked() queues an entry, ended() takes entries out by kind, and portClosed() drains the rest as
 * failed. They share m_waiting, so an entry has to be queued before its outcome is reported.
 */
#include "change_recorder.h"

#include <algorithm>

void ChangeRecorder::asked(WriteOutcome::Kind kind, ChangeEntry entry)
{
    m_waiting.emplace_back(kind, std::move(entry));
}

QStringList ChangeRecorder::record(ChangeEntry entry)
{
    // Stamped when the outcome is known, not when the write was asked for.
    entry.time = QDateTime::currentDateTime();
    QString why;
    if (m_log.append(changeJson(entry), &why))
        return {};
    return {why};
}

QStringList ChangeRecorder::ended(const std::vector<WriteOutcome> &writes)
{
    QStringList problems;
    for (const WriteOutcome &w : writes) {
        // The first match is the oldest: with save, preset, save waiting, a Save outcome takes the
        // first save.
        const auto it = std::find_if(m_waiting.begin(), m_waiting.end(),
                                     [&](const auto &p) { return p.first == w.kind; });
        // An outcome with no entry waiting for it is passed over and not recorded.
        if (it == m_waiting.end())
            continue;
        ChangeEntry entry = std::move(it->second);
        m_waiting.erase(it);
        switch (w.result) {
        case WriteOutcome::Result::Acknowledged:
            entry.result = ChangeEntry::Result::Acknowledged;
            break;
        case WriteOutcome::Result::Refused:
            entry.result = ChangeEntry::Result::Refused;
            entry.exception = w.exception;
            entry.error = QStringLiteral("the encoder refused the write (exception %1)")
                              .arg(w.exception);
            break;
        case WriteOutcome::Result::Unanswered:
            entry.result = ChangeEntry::Result::Unanswered;
            entry.error = QStringLiteral("no acknowledgement came in time");
            break;
        }
        problems += record(std::move(entry));
    }
    return problems;
}

QStringList ChangeRecorder::portClosed()
{
    QStringList problems;
    while (!m_waiting.empty()) {
        ChangeEntry entry = std::move(m_waiting.front().second);
        m_waiting.pop_front();
        entry.result = ChangeEntry::Result::Failed;
        entry.error = QStringLiteral("the port was closed before the write was answered");
        problems += record(std::move(entry));
    }
    return problems;
}
