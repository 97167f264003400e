// libFuzzer target for the window's conversation without the window: the
// session itself on the in-memory serial control, fed arbitrary bytes cut
// into arbitrary receive events, interleaved with the ends of runs,
// scheduler ticks, opening and closing, the read button, the connect timeout
// and a lost device. Reads the scripts of fuzz_script.h (ops that only the
// window has are skipped with their arguments), so it shares the seed corpus
// with fuzz_window.cpp. Traps when RxCount leaves 0..81, a run is cut into
// answers that are not sealed runs of at least 5 bytes lying in order within
// it, a run is not forgotten at its end, or the session stores a PollState
// that the scheduler does not know.

#include "frame.h"
#include "fuzz_script.h"
#include "memoryserialcomm.h"
#include "module1.h"
#include "poll_state.h"
#include "replies.h"
#include "run_split.h"
#include "session.h"

#include <QByteArray>
#include <QObject>

#include <cstddef>
#include <cstdint>

namespace {

struct Conversation {
    MemorySerialComm comm;
    Session session{comm};
    uint8_t initialState = 0;

    Conversation()
    {
        comm.addDevice(QStringLiteral("COM1"));
        QObject::connect(&comm, &SerialComm::onComm, [this] { session.commEvent(); });
        session.load();
    }

    const Module1 &m() const { return session.module(); }

    void check() const
    {
        if (m().RxCount < 0 || m().RxCount > Module1::kRxBufferSize)
            __builtin_trap();
        if (!isKnownPollState(m().PollState) && m().PollState != initialState)
            __builtin_trap();
    }

    // The answers the run will be cut into lie in order inside it, each sealed.
    void checkSplit() const
    {
        const QByteArray &sent = session.collector().lastSent();
        const RunSplit split =
            splitRun(m().RxBuffer.data(), m().RxCount,
                     reinterpret_cast<const uint8_t *>(sent.constData()), int(sent.size()));
        int end = split.echo;
        for (const RunSplit::Answer &a : split.answers) {
            if (a.offset < end || a.length < kMinReplyLength || a.offset + a.length > m().RxCount ||
                !crcMatches(m().RxBuffer.data() + a.offset, a.length))
                __builtin_trap();
            end = a.offset + a.length;
        }
        if (!split.answers.empty() && end + split.dropped != m().RxCount)
            __builtin_trap();
    }

    void endOfRun()
    {
        checkSplit();
        session.endOfRun();
        if (m().RxCount != 0 || session.collector().overflowed())
            __builtin_trap();
    }

    void toggle()
    {
        try {
            session.toggle(QStringLiteral("COM1"));
        } catch (const SerialException &) {
        }
    }
};

void runOp(Conversation &c, Script &script)
{
    switch (script.next() % kOpCount) {
    case OpReceive:
        c.comm.receive(script.take(script.next()));
        break;
    case OpReceiveSealed:
        c.comm.receive(replies::seal(script.take(script.next() % 80)));
        break;
    case OpTimer1:
        c.endOfRun();
        break;
    case OpTimer2:
        c.session.tick();
        break;
    case OpCommand1:
        c.toggle();
        break;
    case OpCommand2:
        c.session.readRequest();
        break;
    case OpTimer3:
        c.session.loadTimeout(5000);
        if (c.session.loadTimeoutDue())
            c.toggle();
        break;
    case OpLoseDevice:
        if (c.comm.portOpen())
            c.comm.loseDevice();
        break;
    case OpEditText:
        script.next();
        script.take(script.next());
        break;
    default: // the window's own: save and preset read its controls
        break;
    }
    c.comm.clearSent();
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
    const uint8_t stateByte = script.next();
    const uint8_t flags = script.next();
    // Open, so that what the ticks send reaches the line, then start from
    // the state the script names.
    if (flags & 4)
        c.toggle();
    Module1 &m = c.session.module();
    m.PollState = (stateByte & 0x80) ? stateByte : stateByte % 10;
    m.LoadOnConnect = flags & 1;
    if (flags & 2)
        m.connectPhase = ConnectPhase::Connecting;
    c.initialState = m.PollState;
    c.check();
    while (!script.atEnd())
        runOp(c, script);
    return 0;
}
