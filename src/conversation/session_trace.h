#pragma once

// The window's words in the line trace (the category "encoder.line"): what
// the receive path made of each run, the port it opened and the connect
// timeout.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// "open COM3 (/dev/ttyS2) at 115200,n,8,1": the port as typed, the device it
// names where that differs, and the line settings.
QString portOpenedText(const QString &typed, const QString &device, const QString &settings);
// "timeout: no configuration reply in 5000 ms"
QString connectTimeoutText(int ms);

// What the receive path makes of a run of `count` bytes that ended in
// silence: "accepted", "accepted after the echo of the request", the answers
// it found back to back and what it dropped behind them, or "dropped: " and
// why. `overflowed` says the run did not fit the receive buffer.
QString runVerdictText(const uint8_t *run, int count, bool overflowed, const QByteArray &lastSent,
                       const std::vector<QByteArray> &echoes = {});

// One "rx" line for a run; nothing for an empty one, and nothing at all (not
// even formatting) while the category is off.
void traceRunReceived(const uint8_t *run, int count, bool overflowed, const QByteArray &lastSent,
                      const std::vector<QByteArray> &echoes = {});
