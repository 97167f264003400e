#pragma once

#include "configuration.h"

#include <QtGlobal>

#include <cstddef>
#include <optional>
#include <vector>

// The positions the window has read, time-stamped, in a ring of fixed size:
// what the live view of the shaft draws and reads out. No widget: a test
// feeds it synthetic positions with the times it chooses.
class PositionTrace {
public:
    // The count read as a number turns over past 2^31 - 1: a position with the
    // register's top bit set cannot be shown.
    static constexpr qint64 kCountRange = qint64(1) << 31;
    // 10 minutes of polls at five a second, with room to spare.
    static constexpr std::size_t kDefaultCapacity = 4096;
    // Two positions further apart than this are not joined: the line was
    // quiet (port closed, polls lost) in between.
    static constexpr qint64 kDefaultBreakMs = 1500;
    // The rate is taken over about this much of the latest positions.
    static constexpr qint64 kRateWindowMs = 1000;

    struct Sample {
        qint64 ms = 0;      // when it was read
        qint64 count = 0;   // as read, 0 to range - 1
        qint64 unwrapped = 0; // carried on through every wrap since the first
        bool joined = false; // drawn from the sample before it
        std::optional<qint64> staleFrom; // no answer came after it from then on
    };

    // A piece of the curve: points in time order, each a time and a count; a
    // wrap ends a piece on one edge of the range and starts the next on the
    // other, a gap ends it.
    struct Point {
        qint64 ms;
        double count;
    };
    using Piece = std::vector<Point>;

    enum class Direction { Unknown, Still, Rising, Falling };

    struct Readouts {
        std::optional<qint64> count; // the latest, unless stale
        std::optional<double> perSecond;
        Direction direction = Direction::Unknown;
        std::optional<double> turns; // count / resolution, when it is known
        std::optional<qint64> min, max; // over the span
    };

    explicit PositionTrace(std::size_t capacity = kDefaultCapacity);

    std::size_t capacity() const { return m_ring.size(); }
    std::size_t size() const { return m_size; }
    void clear();

    // Where the count turns over: the encoder's own range when it has one
    // (a single turn, a cycle), else kCountRange. A step between two reads
    // larger than half of it is taken for a wrap the short way round.
    void setRange(qint64 range);
    qint64 range() const { return m_range; }
    // Counts per turn; 0 when not known.
    void setResolution(int perTurn) { m_resolution = perTurn; }
    int resolution() const { return m_resolution; }
    void setBreakMs(qint64 ms) { m_breakMs = ms; }

    // A position read at `ms` (times never go back; a later one is kept).
    void add(qint64 ms, qint64 count);
    // From `ms` on, until the next position, no answer came: the curve has a
    // gap there and the current count is no longer current.
    void markStale(qint64 ms);
    // The next position is not joined to the last (a preset moved it).
    void markBreak();
    bool stale() const { return m_stale; }

    // Oldest first; i < size().
    const Sample &at(std::size_t i) const;
    std::optional<Sample> latest() const;

    // The readouts for the span (fromMs, toMs].
    Readouts readouts(qint64 fromMs, qint64 toMs) const;
    // The curve over the span, split at gaps and wraps; a piece that starts
    // before the span begins with the last position before it, one that goes
    // on after it ends with the first position after it.
    std::vector<Piece> pieces(qint64 fromMs, qint64 toMs) const;
    // The last position read at or before `ms`, not across a gap; nothing
    // before the first or in a gap.
    std::optional<Sample> valueAt(qint64 ms) const;
    // The positions read in the span, oldest first.
    std::vector<Sample> samples(qint64 fromMs, qint64 toMs) const;

private:
    const Sample &fromNewest(std::size_t back) const;
    // The step from `from` to `to`, the short way round the range.
    qint64 step(qint64 from, qint64 to) const;
    // Index of the first sample with ms > `ms`.
    std::size_t firstAfter(qint64 ms) const;

    std::vector<Sample> m_ring;
    std::size_t m_head = 0; // where the oldest is
    std::size_t m_size = 0;
    qint64 m_range = kCountRange;
    int m_resolution = 0;
    qint64 m_breakMs = kDefaultBreakMs;
    bool m_stale = false;
    bool m_broken = true; // the next sample starts a piece
};

// Where the encoder's count turns over as it is configured: after the cycle
// value in the cycling working mode, after one turn in single-turn counting,
// else where the count itself does (PositionTrace::kCountRange).
qint64 positionRange(const Configuration &config);
// Counts per turn; 0 when the configuration does not say.
int positionResolution(const Configuration &config);
