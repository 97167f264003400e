#pragma once

#include "change_log.h"
#include "session_view.h"

#include <QStringList>

#include <deque>

// The window's part of the record of changes: each save and preset the
// operator asked for waits here until the session says how it ended, and is
// then appended to the record.
class ChangeRecorder {
public:
    explicit ChangeRecorder(ChangeLog log = ChangeLog()) : m_log(std::move(log)) {}
    void setLog(ChangeLog log) { m_log = std::move(log); }
    const ChangeLog &log() const { return m_log; }

    // A save or preset has been handed to the session.
    void asked(WriteOutcome::Kind kind, ChangeEntry entry);
    // Records each write that ended, oldest asked first; the reasons of
    // those that could not be recorded.
    QStringList ended(const std::vector<WriteOutcome> &writes);
    // The port closed: what was still waiting is recorded as not ended.
    QStringList portClosed();
    std::size_t waiting() const { return m_waiting.size(); }

private:
    QStringList record(ChangeEntry entry);

    ChangeLog m_log;
    std::deque<std::pair<WriteOutcome::Kind, ChangeEntry>> m_waiting;
};
