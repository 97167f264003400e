#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

// The record of changes as a table: which lines to show and what each
// column of a line says. Without a widget, so that the filter and the CSV
// are tested on lines a test writes.

// Which lines are shown: all, or those of one port, or of a span of days
// (by the time's own date).
struct ChangeFilter {
    QString port; // empty: every port
    std::optional<QDate> from, to;

    bool matches(const nlohmann::json &line) const;
};

// One shown line, column by column: number, time, program, action, port,
// result, exception code, what was written, what was read back, the error.
// A member that is missing or null is an empty column; a configuration is
// its members as "key=value" joined by spaces. A line cut off by a crash
// shows its text in the error column.
QStringList changeColumns(const nlohmann::json &line);

// The lines `filter` lets through, newest first.
std::vector<nlohmann::json> shownChanges(const std::vector<nlohmann::json> &all,
                                         const ChangeFilter &filter);

// The ports the record names, sorted.
QStringList recordedPorts(const std::vector<nlohmann::json> &all);

// Rows as CSV: `header` first, each field quoted where it must be (RFC 4180),
// lines ended by CRLF.
QByteArray csvText(const QStringList &header, const std::vector<QStringList> &rows);
