#pragma once

#include "transaction.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <functional>

// The line trace of encoder-cli's transactions: each request as it goes out
// and each run received with what became of it, in the words of the window's
// line trace, stamped with the milliseconds since the last attach().
class TransactionTrace {
public:
    explicit TransactionTrace(std::function<void(const QString &line)> sink)
        : m_sink(std::move(sink))
    {
    }
    // `t` must not outlive this trace.
    void attach(SerialTransaction &t);

private:
    std::function<void(const QString &line)> m_sink;
    QElapsedTimer m_clock;
    QByteArray m_lastSent;
};
