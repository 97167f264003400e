#pragma once

#include "answer_finder.h"
#include "module1.h"
#include "run_split.h"

#include <QByteArray>

// The window's receive path without the window: received bytes go into
// Module1's RxBuffer at RxCount, and the silence that Timer1 measures cuts
// them into runs. The session hands it each receive event's bytes and each
// end of a run.
class RxCollector {
public:
    explicit RxCollector(Module1 &module) : m_module(module)
    {
        askAboutRun(m_asked, nullptr, 0, {});
    }

    // Appends the bytes of one receive event. When RxBuffer is full, the
    // answers back to back at its front are set aside for the end of the run
    // and the rest moves to the front; a run that outgrows RxBuffer without
    // such answers is no reply of ours: what does not fit is not stored, and
    // the run is dropped whole when it ends.
    void collect(const QByteArray &bytes);

    // The run has ended in silence: traces it and, when it holds a reply,
    // leaves the first one at the start of RxBuffer with RxCount its length,
    // CRC included, and returns true. A reply behind the echo of the last
    // request is moved to the front first; replies back to back follow with
    // nextReply(). Call finishRun() once they are handled.
    bool cutRun();

    // Puts the next reply of the run at the start of RxBuffer, as cutRun()
    // did the first; false when there is none left.
    bool nextReply();

    // The reply cutRun() or nextReply() put at the front, as a value of its
    // own: what the decoder reads, while RxBuffer goes on collecting.
    const QByteArray &reply() const { return m_reply; }

    // Ready for the next run, stored from index 0 again. The bytes of
    // RxBuffer beyond the last reply handled stay as they are.
    void finishRun();

    // The request just written: adapters that echo it put it in front of the reply.
    // A request written before the last run was cut may also have its echo
    // in this run, in front of its own answer.
    void sent(const QByteArray &frame);
    const QByteArray &lastSent() const { return m_lastSent; }

    // The current run outgrew RxBuffer.
    bool overflowed() const { return m_overflow; }

private:
    bool setAsideAnswers();
    void take(const RunSplit::Answer &answer);

    Module1 &m_module;
    QByteArray m_lastSent;
    std::vector<QByteArray> m_recent; // the last few requests written, newest last
    Asked m_asked; // of the last request sent and the recent ones, for each run they meet
    bool m_overflow = false;
    QByteArray m_early; // whole answers of the current run, set aside from a full RxBuffer
    QByteArray m_reply; // the reply handed out last
    QByteArray m_run;   // the run being handled, while its replies go to the front in turn
    RunSplit m_split;
    std::size_t m_next = 0; // of m_split.answers
};
