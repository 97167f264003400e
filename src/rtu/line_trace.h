#pragma once

// The line trace: every frame sent and every run received, one line each,
// on the logging category "encoder.line". This is its formatter; what a
// program makes of a run it says in its own words. It is off by default; turn it on
// with QT_LOGGING_RULES="encoder.line.debug=true". The virtual encoder's
// --trace writes the same lines.

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

#include <cstdint>

Q_DECLARE_LOGGING_CATEGORY(lcEncoderLine)

// "<ms> ms  <direction>  HH HH ...  (<note>)": the time right-aligned in 8
// columns, the bytes in upper-case hex, the note only when there is one.
QString lineTraceText(qint64 ms, const char *direction, const QByteArray &bytes,
                      const char *note = nullptr);

// "<ms> ms  <text>": what happened on the line besides frames (the port
// opened, a timeout), in the same columns.
QString lineTraceNote(qint64 ms, const QString &text);

// Milliseconds since the program started: the time stamp of the trace.
qint64 lineTraceMs();

// Both stamped with the milliseconds since the program started; nothing is
// written (and nothing formatted) while the category is off.
void traceFrameSent(const QByteArray &frame);
void traceLineNote(const QString &text);
