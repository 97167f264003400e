// libFuzzer target for the receive path without the window: arbitrary bytes
// cut into arbitrary receive events, interleaved with the ends of runs and
// scheduler ticks, through the receive collector, the reply decoders and the
// two tables. Reads the scripts of fuzz_script.h (ops that only the window
// has are skipped with their arguments), so it shares the seed corpus with
// fuzz_window.cpp. Traps when RxCount leaves 0..81, a reply handed on is not
// a sealed run of at least 5 bytes at the start of RxBuffer, or a transition
// stores a PollState that the scheduler does not know.

#include "config_display.h"
#include "frame.h"
#include "fuzz_script.h"
#include "module1.h"
#include "poll_state.h"
#include "replies.h"
#include "reply_decode.h"
#include "reply_transition.h"
#include "rxcollector.h"
#include "scheduler.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

template <std::size_t N> QByteArray bytesOf(const std::array<uint8_t, N> &frame)
{
    return QByteArray(reinterpret_cast<const char *>(frame.data()), N);
}

// The frame the window's SendFrame would write, for the echo the collector strips.
QByteArray frameFor(const Module1 &m, RequestFrame which)
{
    switch (which) {
    case RequestFrame::ReadPosition:
        return bytesOf(m.FrameReadPosition);
    case RequestFrame::ReadConfig:
        return bytesOf(m.FrameReadConfig);
    case RequestFrame::ReadCheck:
        return bytesOf(m.FrameReadCheck);
    case RequestFrame::ReadVersion:
        return bytesOf(m.FrameReadVersion);
    case RequestFrame::WriteConfig:
        return bytesOf(m.FrameWriteConfig);
    case RequestFrame::Preset:
        return bytesOf(m.FramePreset);
    case RequestFrame::None:
        break;
    }
    return {};
}

struct Conversation {
    Module1 m;
    RxCollector rx{m};
    uint8_t initialState = 0;

    void check() const
    {
        if (m.RxCount < 0 || m.RxCount > Module1::kRxBufferSize)
            __builtin_trap();
        if (!isKnownPollState(m.PollState) && m.PollState != initialState)
            __builtin_trap();
    }

    void send(RequestFrame which)
    {
        if (which != RequestFrame::None)
            rx.sent(frameFor(m, which));
    }

    // Timer1_Timer and HandleResponse, less the widgets.
    void endOfRun()
    {
        if (rx.cutRun()) {
            if (m.RxCount < kMinReplyLength || !crcMatches(m.RxBuffer.data(), m.RxCount))
                __builtin_trap();
            DecodedReply reply = decodeReply(m.RxBuffer.data(), m.RxCount);
            if (reply.kind == ReplyKind::Config)
                reply.failed = decodeConfig(m.RxBuffer.data()).failed != nullptr;
            const ReplyOutcome outcome = replyTransition(reply, m.linkState());
            m.setLinkState(outcome.next);
            send(outcome.send);
        }
        rx.finishRun();
        if (m.RxCount != 0 || rx.overflowed())
            __builtin_trap();
    }

    void tick()
    {
        const TickAction action = schedulerTick(m.PollState);
        send(action.send);
        if (action.changesState)
            m.PollState = action.nextState;
    }
};

void runOp(Conversation &c, Script &script)
{
    switch (script.next() % kOpCount) {
    case OpReceive:
        c.rx.collect(script.take(script.next()));
        break;
    case OpReceiveSealed:
        c.rx.collect(replies::seal(script.take(script.next() % 80)));
        break;
    case OpTimer1:
        c.endOfRun();
        break;
    case OpTimer2:
        c.tick();
        break;
    case OpEditText:
        script.next();
        script.take(script.next());
        break;
    default: // the window's own: clicks, the timeout, an unplug
        break;
    }
    c.check();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Script script(data, size);
    Conversation c;
    c.m.buildFrames();
    const uint8_t stateByte = script.next();
    const uint8_t flags = script.next();
    c.m.PollState = (stateByte & 0x80) ? stateByte : stateByte % 10;
    c.m.LoadOnConnect = flags & 1;
    if (flags & 2)
        c.m.connectPhase = ConnectPhase::Connecting;
    c.initialState = c.m.PollState;
    c.check();
    while (!script.atEnd())
        runOp(c, script);
    return 0;
}
