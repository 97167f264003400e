#pragma once

#include "module1.h"

#include <QByteArray>

// The window's receive path without the window: received bytes go into
// Module1's RxBuffer at RxCount, and the silence that Timer1 measures cuts
// them into runs. Form1's MSComm1_OnComm hands it each receive event's
// bytes, Timer1_Timer its tick.
class RxCollector {
public:
    explicit RxCollector(Module1 &module) : m_module(module) {}

    // Appends the bytes of one receive event. A run longer than RxBuffer is no
    // reply of ours: what does not fit is not stored, and the run is dropped
    // whole when it ends.
    void collect(const QByteArray &bytes);

    // The run has ended in silence: traces it and, when it holds a reply,
    // leaves that reply at the start of RxBuffer with RxCount its length, CRC
    // included, and returns true. A reply behind the echo of the last request
    // is moved to the front first. Call finishRun() once the reply is handled.
    bool cutRun();

    // Ready for the next run, stored from index 0 again. The bytes of
    // RxBuffer stay as they are.
    void finishRun();

    // The request just written: adapters that echo it put it in front of the reply.
    void sent(const QByteArray &frame) { m_lastSent = frame; }
    const QByteArray &lastSent() const { return m_lastSent; }

    // The current run outgrew RxBuffer.
    bool overflowed() const { return m_overflow; }

private:
    Module1 &m_module;
    QByteArray m_lastSent;
    bool m_overflow = false;
};
