/*
 * Keeps time-stamped counts in a fixed ring and turns them into readouts and pieces of a curve to
 * draw. add() decides, as a position comes in, whether it is joined to the one before, and carries
 * an unwrapped count along; the rate and the curve rest on those two fields. A stale mark, a
 * break, a new range or a clear sets a flag that the next add() takes up and resets. The queries
 * find their span by bisection over the times, so these must never decrease. The two free
 * functions derive range and resolution from a configuration.
 */
#include "position_trace.h"

#include <algorithm>

// At least two slots, so that the modulo never divides by zero and a sample can stand beside the
// one before it.
PositionTrace::PositionTrace(std::size_t capacity) : m_ring(std::max<std::size_t>(capacity, 2)) {}

void PositionTrace::clear()
{
    m_head = 0;
    m_size = 0;
    m_stale = false;
    m_broken = true;
}

void PositionTrace::setRange(qint64 range)
{
    // step() divides by the range, so 0, 1 and negative values fall back to the full count.
    if (range <= 1)
        range = kCountRange;
    if (range != m_range)
        m_broken = true; // the old steps say nothing about the new range
    m_range = range;
}

const PositionTrace::Sample &PositionTrace::at(std::size_t i) const
{
    return m_ring[(m_head + i) % m_ring.size()];
}

const PositionTrace::Sample &PositionTrace::fromNewest(std::size_t back) const
{
    return at(m_size - 1 - back);
}

std::optional<PositionTrace::Sample> PositionTrace::latest() const
{
    if (m_size == 0)
        return std::nullopt;
    return fromNewest(0);
}

// With a range of 4096, from 4090 to 5 the remainder is -4085; adding 4096 gives 11, a step
// forwards across the wrap. From 5 to 4090 it is 4085, more than 2048, so it becomes -11.
qint64 PositionTrace::step(qint64 from, qint64 to) const
{
    qint64 d = (to - from) % m_range;
    if (d < 0)
        d += m_range;
    // Ties go forwards.
    if (d > m_range / 2)
        d -= m_range;
    return d;
}

void PositionTrace::add(qint64 ms, qint64 count)
{
    Sample s;
    s.count = count;
    s.ms = ms;
    if (m_size > 0) {
        const Sample &last = fromNewest(0);
        // A time earlier than the last is raised to it: firstAfter() bisects and needs the order.
        s.ms = std::max(ms, last.ms);
        s.joined = !m_broken && !last.staleFrom && s.ms - last.ms <= m_breakMs &&
                   count >= 0 && count < m_range && last.count < m_range;
        // An unjoined sample restarts at its raw count, so differences of unwrapped mean something
        // only within one joined run.
        s.unwrapped = s.joined ? last.unwrapped + step(last.count, count) : count;
    } else {
        s.unwrapped = count;
    }
    // When full, the newest takes the slot of the oldest and the head moves on, so that index 0 is
    // the oldest again.
    if (m_size == m_ring.size()) {
        m_ring[m_head] = s;
        m_head = (m_head + 1) % m_ring.size();
    } else {
        m_ring[(m_head + m_size) % m_ring.size()] = s;
        ++m_size;
    }
    m_broken = false;
    m_stale = false;
}

void PositionTrace::markStale(qint64 ms)
{
    if (m_size > 0) {
        Sample &last = m_ring[(m_head + m_size - 1) % m_ring.size()];
        // Repeated marks keep the first time; otherwise the start of the gap would creep forwards.
        if (!last.staleFrom)
            last.staleFrom = std::max(ms, last.ms);
    }
    m_stale = true;
    m_broken = true;
}

void PositionTrace::markBreak()
{
    m_broken = true;
}

// Samples below lo are at or before ms, those from hi on are later. The result is m_size when none
// is later, so the index before it is the last sample at or before ms.
std::size_t PositionTrace::firstAfter(qint64 ms) const
{
    std::size_t lo = 0, hi = m_size;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (at(mid).ms > ms)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

std::optional<PositionTrace::Sample> PositionTrace::valueAt(qint64 ms) const
{
    const std::size_t next = firstAfter(ms);
    if (next == 0)
        return std::nullopt;
    const Sample &s = at(next - 1);
    if (s.staleFrom && ms >= *s.staleFrom)
        return std::nullopt;
    // A sample holds until the next one when that is joined to it, else for m_breakMs at most.
    const bool joinedOn = next < m_size && at(next).joined;
    if (!joinedOn && ms - s.ms > m_breakMs)
        return std::nullopt;
    return s;
}

std::vector<PositionTrace::Sample> PositionTrace::samples(qint64 fromMs, qint64 toMs) const
{
    std::vector<Sample> out;
    for (std::size_t i = firstAfter(fromMs); i < m_size && at(i).ms <= toMs; ++i)
        out.push_back(at(i));
    return out;
}

PositionTrace::Readouts PositionTrace::readouts(qint64 fromMs, qint64 toMs) const
{
    Readouts r;
    const std::size_t first = firstAfter(fromMs);
    const std::size_t end = firstAfter(toMs);
    for (std::size_t i = first; i < end; ++i) {
        const qint64 c = at(i).count;
        r.min = r.min ? std::min(*r.min, c) : c;
        r.max = r.max ? std::max(*r.max, c) : c;
    }
    // No sample at or before toMs: end - 1 would wrap round.
    if (end == 0)
        return r;
    const Sample &last = at(end - 1);
    // In a gap the minimum and maximum still stand, while count, turns and rate stay empty.
    if (!valueAt(toMs))
        return r;
    r.count = last.count;
    if (m_resolution > 0)
        r.turns = double(last.count) / m_resolution;
    // Back through the joined positions of about the last second.
    std::size_t i = end - 1;
    // Stops where a joined run begins, and may go back before fromMs. With samples every 200 ms up
    // to 1200, it ends at 200.
    while (i > 0 && at(i).joined && last.ms - at(i - 1).ms <= kRateWindowMs)
        --i;
    const Sample &earliest = at(i);
    // Samples that share one time give no rate, and the direction stays Unknown.
    if (last.ms > earliest.ms) {
        const double rate = double(last.unwrapped - earliest.unwrapped) * 1000.0 /
                            double(last.ms - earliest.ms);
        r.perSecond = rate;
        r.direction = rate > 0 ? Direction::Rising
                      : rate < 0 ? Direction::Falling
                                 : Direction::Still;
    }
    return r;
}

std::vector<PositionTrace::Piece> PositionTrace::pieces(qint64 fromMs, qint64 toMs) const
{
    std::vector<Piece> out;
    std::size_t i = firstAfter(fromMs);
    if (i > 0 && i < m_size && at(i).joined)
        --i;
    // On to the first position after the span, which the last piece runs to.
    const std::size_t end = std::min(firstAfter(toMs) + 1, m_size);
    for (; i < end; ++i) {
        const Sample &s = at(i);
        // The oldest sample may still be marked joined after its predecessor was overwritten.
        // Starting a piece while out is empty keeps at(i - 1) from being asked for index -1.
        if (!s.joined || out.empty()) {
            out.push_back({{s.ms, double(s.count)}});
            continue;
        }
        const Sample &p = at(i - 1);
        const qint64 d = s.unwrapped - p.unwrapped;
        const qint64 reached = p.count + d;
        if (reached >= 0 && reached < m_range) {
            out.back().push_back({s.ms, double(s.count)});
            continue;
        }
        // Across the edge of the range: up to it, and on from the other edge.
        const double edge = reached >= m_range ? double(m_range) : 0.0;
        // The crossing is interpolated in time. With a range of 4096, from 4090 at 0 ms to 5 at
        // 200 ms, d is 11 and the fraction 6/11: one piece ends at 109 ms on 4096 and the next
        // starts there on 0.
        const double fraction = (edge - double(p.count)) / double(d);
        const qint64 crossing = p.ms + qint64(fraction * double(s.ms - p.ms));
        out.back().push_back({crossing, edge});
        out.push_back({{crossing, edge == 0.0 ? double(m_range) : 0.0}, {s.ms, double(s.count)}});
    }
    return out;
}

namespace {
// Entries of the two lists, as the register map orders them.
constexpr int kSingleTurn = 0; // "单圈"
constexpr int kCycling = 1;    // "循环"
} // namespace

// The cycle is tested first and wins over a single turn: cycle 1000 with resolution 4096 gives
// 1000. A value that is missing or not above 1 falls through to the next choice.
qint64 positionRange(const Configuration &config)
{
    if (config.workMode == kCycling && config.cycle.value_or(0) > 1)
        return *config.cycle;
    if (config.turnMode == kSingleTurn && config.resolution.value_or(0) > 1)
        return *config.resolution;
    return PositionTrace::kCountRange;
}

// Missing or negative becomes 0, for which readouts() leaves turns empty.
int positionResolution(const Configuration &config)
{
    return std::max(config.resolution.value_or(0), 0);
}
