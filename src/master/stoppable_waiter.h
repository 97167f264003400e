#pragma once

#include "transaction.h"

#include <atomic>
#include <functional>
#include <memory>

// Waits through another waiter, slice by slice, and gives up between two
// slices once a stop is asked for: by stop(), from any thread, or by
// `asked`. Once stopped its clock runs an hour ahead, past every deadline,
// so that a transaction in progress gives up within a slice (kSliceMs) too.
// While disarmed no stop counts: what must end whole (a unit's write) does.
class StoppableWaiter : public LineWaiter {
public:
    static constexpr int kSliceMs = 50;

    // Without `inner` it waits on the event loop (EventLoopWaiter).
    explicit StoppableWaiter(LineWaiter *inner = nullptr, std::function<bool()> asked = {});

    bool waitForBytes(SerialComm &comm, int ms) override;
    // When stopped: whether the open is done by then.
    bool waitForReady(SerialComm &comm, int ms) override;
    qint64 nowMs() const override;

    void stop() { m_stop.store(true); }
    void setArmed(bool armed) { m_armed.store(armed); }
    // A stop was asked for and counts now.
    bool stopped() const;

private:
    template <typename Wait>
    bool sliced(SerialComm &comm, int ms, Wait &&wait);

    static constexpr qint64 kHourMs = 3600 * 1000;
    std::unique_ptr<EventLoopWaiter> m_own;
    LineWaiter *m_inner;
    std::function<bool()> m_asked;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_armed{true};
};
