#include "stoppable_waiter.h"

#include <algorithm>
#include <utility>

StoppableWaiter::StoppableWaiter(LineWaiter *inner, std::function<bool()> asked)
    : m_own(inner ? nullptr : std::make_unique<EventLoopWaiter>()),
      m_inner(inner ? inner : m_own.get()), m_asked(std::move(asked))
{
}

bool StoppableWaiter::stopped() const
{
    return m_armed.load() && (m_stop.load() || (m_asked && m_asked()));
}

qint64 StoppableWaiter::nowMs() const
{
    return m_inner->nowMs() + (stopped() ? kHourMs : 0);
}

// The one loop: `wait` for at most a slice at a time, on the inner clock,
// until it says yes, the time is up, the port closed or a stop counts. An
// inner wait that gave up without its clock moving does not wait at all
// (LineWaiter's own waitForReady): asking it again would only spin.
template <typename Wait>
bool StoppableWaiter::sliced(SerialComm &comm, int ms, Wait &&wait)
{
    const qint64 until = m_inner->nowMs() + std::max(ms, 0);
    while (!stopped()) {
        const qint64 before = m_inner->nowMs();
        if (wait(int(std::min<qint64>(std::max<qint64>(0, until - before), kSliceMs))))
            return true;
        const qint64 after = m_inner->nowMs();
        if (after >= until || after == before || !comm.portOpen())
            return false;
    }
    return false;
}

bool StoppableWaiter::waitForBytes(SerialComm &comm, int ms)
{
    return sliced(comm, ms, [&](int slice) { return m_inner->waitForBytes(comm, slice); });
}

bool StoppableWaiter::waitForReady(SerialComm &comm, int ms)
{
    return sliced(comm, ms, [&](int slice) { return m_inner->waitForReady(comm, slice); }) ||
           comm.portReady();
}
