// The station's steps as a table: each state with each event it meets,
// where that leads and what is reported on the way.

#include "station_state.h"

#include <QTest>

#include <optional>

// These let the enums and the optional result travel in a QVariant, as addColumn and QFETCH need.
// They stand outside the namespace because the macro has to be used at global scope.
Q_DECLARE_METATYPE(StationState)
Q_DECLARE_METATYPE(StationEvent)
Q_DECLARE_METATYPE(std::optional<UnitRecord::Result>)

namespace {
using S = StationState;
using E = StationEvent;
using R = UnitRecord::Result;
// Typed as the optional itself, so that a row without a report passes the same type as one with a
// result.
constexpr std::optional<R> kNothing = std::nullopt;

// Written out by hand, as C++ cannot list the values of an enum. A new state or event must be
// added here as well, or the loops over all pairs pass without trying it.
const S kAllStates[] = {S::Waiting,   S::Elsewhere, S::Reading,  S::Writing,      S::Verifying,
                        S::Present,   S::LineDown,  S::LineDownUnit, S::Stopped};
const E kAllEvents[] = {E::NoAnswer,   E::UnitArrived, E::AnsweredElsewhere, E::NeedsWriting,
                        E::AlreadyConfigured, E::Written, E::Verified, E::Failed,
                        E::StillThere, E::Gone,        E::Swapped,           E::Retry,
                        E::LineLost,   E::LineBack,    E::Stop,              E::CountReached};
} // namespace

// stationStep is tried in three ways: single steps from a table, all pairs of state and event
// against general rules, and whole runs of events. It takes the state as an argument and returns
// the next one with an optional report, so the tests carry the state themselves.
class TestStationState : public QObject {
    Q_OBJECT
private slots:
    void step_data();
    void step();
    void everyStateCanBeLeftAndStoppedIsFinal();
    void aUnitIsReportedOnceOnItsWay_data();
    void aUnitIsReportedOnceOnItsWay();
};

void TestStationState::step_data()
{
    QTest::addColumn<StationState>("state");
    QTest::addColumn<StationEvent>("event");
    QTest::addColumn<StationState>("next");
    QTest::addColumn<std::optional<R>>("report");
    // The parameter types turn a bare result such as R::Ok into the optional that the report
    // column was declared with. Streamed directly, it would be of another type than the column,
    // which Qt Test refuses.
    const auto row = [](const char *name, S state, E event, S next, std::optional<R> report) {
        QTest::newRow(name) << state << event << next << report;
    };
    row("no unit, no answer", S::Waiting, E::NoAnswer, S::Waiting, kNothing);
    row("unit arrives", S::Waiting, E::UnitArrived, S::Reading, kNothing);
    // One answer at other settings is not reported yet. Only when the home settings then stay
    // silent is the unit not configured; if it answers there after all, it is read like any other.
    row("an answer at other settings", S::Waiting, E::AnsweredElsewhere, S::Elsewhere, kNothing);
    row("waiting, line lost", S::Waiting, E::LineLost, S::LineDown, kNothing);
    row("waiting, stop", S::Waiting, E::Stop, S::Stopped, kNothing);
    row("elsewhere only: not configured", S::Elsewhere, E::NoAnswer, S::Present, R::NotConfigured);
    row("elsewhere, but home answers too", S::Elsewhere, E::UnitArrived, S::Reading, kNothing);
    row("elsewhere, line lost", S::Elsewhere, E::LineLost, S::LineDown, kNothing);
    row("elsewhere, stop", S::Elsewhere, E::Stop, S::Stopped, kNothing);
    row("configuration read", S::Reading, E::NeedsWriting, S::Writing, kNothing);
    row("already configured", S::Reading, E::AlreadyConfigured, S::Present, R::AlreadyConfigured);
    row("read failed", S::Reading, E::Failed, S::Present, R::Failed);
    // Losing the line in the middle of a unit reports it as failed at once and remembers that a
    // unit is there. From Present the same event leads to the same state without a report, since
    // the unit has had its own.
    row("reading, line lost", S::Reading, E::LineLost, S::LineDownUnit, R::Failed);
    row("stop before the write", S::Reading, E::Stop, S::Stopped, R::Interrupted);
    row("written", S::Writing, E::Written, S::Verifying, kNothing);
    row("write failed", S::Writing, E::Failed, S::Present, R::Failed);
    row("writing, line lost", S::Writing, E::LineLost, S::LineDownUnit, R::Failed);
    row("verified", S::Verifying, E::Verified, S::Present, R::Ok);
    row("read-back differs", S::Verifying, E::Failed, S::Present, R::Failed);
    row("verifying, line lost", S::Verifying, E::LineLost, S::LineDownUnit, R::Failed);
    row("stop before the read-back", S::Verifying, E::Stop, S::Stopped, R::Interrupted);
    row("still there", S::Present, E::StillThere, S::Present, kNothing);
    row("gone", S::Present, E::Gone, S::Waiting, kNothing);
    // A swap goes straight to reading, without passing through Waiting, because the next unit is
    // already there.
    row("swapped", S::Present, E::Swapped, S::Reading, kNothing);
    row("retried where it stands", S::Present, E::Retry, S::Reading, kNothing);
    row("present, line lost", S::Present, E::LineLost, S::LineDownUnit, kNothing);
    row("present, stop", S::Present, E::Stop, S::Stopped, kNothing);
    row("line still down", S::LineDown, E::NoAnswer, S::LineDown, kNothing);
    row("line back", S::LineDown, E::LineBack, S::Waiting, kNothing);
    row("line down, stop", S::LineDown, E::Stop, S::Stopped, kNothing);
    // Back to Present and not to Reading: the unit was reported before the line went down, and
    // reading it again would report it twice.
    row("line back to the unit", S::LineDownUnit, E::LineBack, S::Present, kNothing);
    row("line down with a unit, still", S::LineDownUnit, E::NoAnswer, S::LineDownUnit, kNothing);
    row("line down with a unit, stop", S::LineDownUnit, E::Stop, S::Stopped, kNothing);
    row("count reached", S::Present, E::CountReached, S::Stopped, kNothing);
    row("stopped stays", S::Stopped, E::UnitArrived, S::Stopped, kNothing);
    // Out of turn: a state stays where it is, and reports nothing.
    row("written, while reading", S::Reading, E::Written, S::Reading, kNothing);
    row("verified, while waiting", S::Waiting, E::Verified, S::Waiting, kNothing);
    row("gone, while writing", S::Writing, E::Gone, S::Writing, kNothing);
    row("line back, while present", S::Present, E::LineBack, S::Present, kNothing);
}

void TestStationState::step()
{
    QFETCH(StationState, state);
    QFETCH(StationEvent, event);
    QFETCH(StationState, next);
    QFETCH(std::optional<R>, report);
    const StationStep s = stationStep(state, event);
    // Compared by name, so that a failing row prints the states as words. QLatin1String makes it a
    // comparison of the text and not of the pointers.
    QCOMPARE(QLatin1String(stateName(s.next)), QLatin1String(stateName(next)));
    // Has to come before the texts are compared: QCOMPARE leaves the function on a mismatch, so
    // below this line s.report holds a value whenever report does.
    QCOMPARE(s.report.has_value(), report.has_value());
    if (report)
        QCOMPARE(QLatin1String(resultText(*s.report)), QLatin1String(resultText(*report)));
}

// Goes through all 9 times 16 pairs, including those without a row in the table, and checks only
// what must hold for them in general.
void TestStationState::everyStateCanBeLeftAndStoppedIsFinal()
{
    for (const S state : kAllStates) {
        // Every state ends on a stop and when the count is reached.
        QCOMPARE(stationStep(state, E::CountReached).next, S::Stopped);
        QCOMPARE(stationStep(state, E::Stop).next, S::Stopped);
        for (const E event : kAllEvents) {
            const StationStep s = stationStep(state, event);
            // A stopped station must ignore even events such as LineBack or Retry and report
            // nothing more.
            if (state == S::Stopped)
                QVERIFY2(s.next == S::Stopped && !s.report, eventName(event));
            // Only a unit in progress, or one found elsewhere, is reported.
            if (s.report)
                QVERIFY2(state == S::Reading || state == S::Writing || state == S::Verifying ||
                             state == S::Elsewhere,
                         qPrintable(QStringLiteral("%1 + %2").arg(stateName(state),
                                                                 eventName(event))));
        }
    }
}

void TestStationState::aUnitIsReportedOnceOnItsWay_data()
{
    QTest::addColumn<QList<E>>("events");
    QTest::addColumn<QStringList>("reports");
    // The first unit goes Waiting, Reading, Writing, Verifying, Present and is reported on
    // Verified. The two StillThere events add nothing, and Gone opens the way for the second unit.
    QTest::newRow("configured, unplugged, the next")
        << QList<E>{E::NoAnswer, E::UnitArrived, E::NeedsWriting, E::Written, E::Verified,
                    E::StillThere, E::StillThere, E::Gone, E::UnitArrived, E::NeedsWriting,
                    E::Written, E::Verified}
        << QStringList{"OK", "OK"};
    QTest::newRow("swapped with the same configuration")
        << QList<E>{E::UnitArrived, E::NeedsWriting, E::Written, E::Verified, E::Swapped,
                    E::NeedsWriting, E::Written, E::Verified}
        << QStringList{"OK", "OK"};
    // A retry is a new pass over the same unit and brings its own report, so one unit gives two
    // here, one for each try.
    QTest::newRow("failed, tried again, OK")
        << QList<E>{E::UnitArrived, E::NeedsWriting, E::Written, E::Failed, E::Retry,
                    E::NeedsWriting, E::Written, E::Verified}
        << QStringList{"FAILED", "OK"};
    // FAILED comes with LineLost during the write. After that the run passes LineDownUnit, Present
    // and Waiting without a second report.
    QTest::newRow("line lost in the write, back, unplugged")
        << QList<E>{E::UnitArrived, E::NeedsWriting, E::LineLost, E::NoAnswer, E::LineBack,
                    E::StillThere, E::Gone, E::NoAnswer}
        << QStringList{"FAILED"};
    QTest::newRow("not configured, then taken away")
        << QList<E>{E::NoAnswer, E::AnsweredElsewhere, E::NoAnswer, E::StillThere, E::Gone}
        << QStringList{"NOT CONFIGURED"};
}

void TestStationState::aUnitIsReportedOnceOnItsWay()
{
    QFETCH(QList<E>, events);
    QFETCH(QStringList, reports);
    // Each run begins as the station does with no unit plugged in, and the state is then carried
    // from step to step.
    S state = S::Waiting;
    QStringList got;
    for (const E e : events) {
        const StationStep s = stationStep(state, e);
        if (s.report)
            got << QLatin1String(resultText(*s.report));
        state = s.next;
    }
    QCOMPARE(got, reports);
    // The runs contain no stop and end with the line up, so each must finish between units: one
    // handled and still plugged in, or none there.
    QVERIFY(state == S::Present || state == S::Waiting);
}

// No display is needed here either; the include below brings in the moc output for the class
// above.
QTEST_GUILESS_MAIN(TestStationState)
#include "tst_station_state.moc"
