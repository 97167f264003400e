#pragma once

// The line trace: every frame sent and every run received, one line each,
// on the logging category "encoder.line". It is off by default; turn it on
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

// "open COM3 (/dev/ttyS2) at 115200,n,8,1": the port as typed, the device it
// names where that differs, and the line settings.
QString portOpenedText(const QString &typed, const QString &device, const QString &settings);
// "timeout: no configuration reply in 5000 ms"
QString connectTimeoutText(int ms);

// What the receive path makes of a run of `count` bytes that ended in
// silence: "accepted", "accepted after the echo of the request", or
// "dropped: " and why. `overflowed` says the run did not fit the buffer.
const char *runVerdictText(const uint8_t *run, int count, bool overflowed,
                           const QByteArray &lastSent);

// Milliseconds since the program started: the time stamp of the trace.
qint64 lineTraceMs();

// Both stamped with the milliseconds since the program started; nothing is
// written (and nothing formatted) while the category is off.
void traceFrameSent(const QByteArray &frame);
void traceRunReceived(const uint8_t *run, int count, bool overflowed, const QByteArray &lastSent);
void traceLineNote(const QString &text);
