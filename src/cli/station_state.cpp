/*
 * Decides where the station goes next from its state and one event, and whether a unit's result is
 * to be reported. Events that end the station are handled first, then a unit in progress, then the
 * states without one. Nothing is stored here: the caller keeps the state and passes it in again.
 */
#include "station_state.h"

namespace {
using S = StationState;
using E = StationEvent;
using R = UnitRecord::Result;

// A unit in progress: where each of its events leads.
StationStep unitStep(S state, E event)
{
    // Steps forward count only from the state they belong to, so Written while Reading changes
    // nothing. Events that end the unit hold in all three states and carry its result.
    switch (event) {
    case E::NeedsWriting:
        return {state == S::Reading ? S::Writing : state, std::nullopt};
    case E::AlreadyConfigured:
        return {S::Present, R::AlreadyConfigured};
    case E::Written:
        return {state == S::Writing ? S::Verifying : state, std::nullopt};
    case E::Verified:
        return {S::Present, R::Ok};
    case E::Failed:
        return {S::Present, R::Failed};
    case E::LineLost:
        return {S::LineDownUnit, R::Failed};
    case E::Stop:
        return {S::Stopped, R::Interrupted};
    default:
        return {state, std::nullopt};
    }
}
} // namespace

StationStep stationStep(StationState state, StationEvent event)
{
    // Stopped is final. CountReached ends the station from any state and reports nothing.
    if (state == S::Stopped || event == E::CountReached)
        return {S::Stopped, std::nullopt};
    // Has to come before the Stop test below, or a unit in progress would end without its
    // Interrupted result.
    if (state == S::Reading || state == S::Writing || state == S::Verifying)
        return unitStep(state, event);
    if (event == E::Stop)
        return {S::Stopped, std::nullopt};
    switch (state) {
    case S::Waiting:
        if (event == E::UnitArrived)
            return {S::Reading, std::nullopt};
        if (event == E::AnsweredElsewhere)
            return {S::Elsewhere, std::nullopt};
        break;
    case S::Elsewhere:
        // The station's settings are still unanswered: it answers only elsewhere.
        if (event == E::NoAnswer)
            return {S::Present, R::NotConfigured};
        if (event == E::UnitArrived)
            return {S::Reading, std::nullopt};
        break;
    case S::Present:
        if (event == E::Gone)
            return {S::Waiting, std::nullopt};
        if (event == E::Swapped || event == E::Retry)
            return {S::Reading, std::nullopt};
        break;
    case S::LineDown:
        if (event == E::LineBack)
            return {S::Waiting, std::nullopt};
        return {S::LineDown, std::nullopt};
    case S::LineDownUnit:
        // Back to Present, not Waiting, so that the unit already dealt with is not taken for a new
        // arrival.
        if (event == E::LineBack)
            return {S::Present, std::nullopt};
        // Returns here because a further LineLost would otherwise reach the test at the end and
        // lead to LineDown, forgetting the unit.
        return {S::LineDownUnit, std::nullopt};
    default:
        break;
    }
    if (event == E::LineLost)
        return {state == S::Present ? S::LineDownUnit : S::LineDown, std::nullopt};
    return {state, std::nullopt};
}

const char *stateName(StationState state)
{
    static const char *const names[] = {"Waiting", "Elsewhere", "Reading",      "Writing", "Verifying",
                                        "Present", "LineDown",  "LineDownUnit", "Stopped"};
    // Indexed by the enum's value: the names must stay in the order of StationState.
    return names[int(state)];
}

const char *eventName(StationEvent event)
{
    static const char *const names[] = {
        "NoAnswer", "UnitArrived", "AnsweredElsewhere", "NeedsWriting", "AlreadyConfigured",
        "Written",  "Verified",    "Failed",            "StillThere",   "Gone",
        "Swapped",  "Retry",       "LineLost",          "LineBack",     "Stop",
        "CountReached"};
    // Same rule, with the order of StationEvent.
    return names[int(event)];
}
