#pragma once

#include "station_log.h"

#include <optional>

// Where the station stands. Each state names the work the station does in
// it (see Station in station.cpp); what came of that work is an event, and
// stationStep() alone decides where it leads.
enum class StationState {
    Waiting,     // no unit: polled at the station's settings, other settings probed between
    Elsewhere,   // a probe at other settings was answered: the station's own are polled once more
    Reading,     // a unit answers: its configuration, check and version are read
    Writing,     // it needs the configuration: written
    Verifying,   // written and acknowledged: read back, and preset
    Present,     // dealt with: polled until it leaves or another takes its place
    LineDown,    // the port or device server went away, no unit waited for: reopened
    LineDownUnit, // the same, while a unit is waited for to leave
    Stopped,     // a signal, the count of units reached or a fault that ends the station
};

enum class StationEvent {
    NoAnswer,          // nothing answered the poll
    UnitArrived,       // a unit answered at the station's settings
    AnsweredElsewhere, // a probe at other settings was answered
    NeedsWriting,      // its configuration was read, and differs or is not known to be right
    AlreadyConfigured, // found at the start already holding the configuration
    Written,           // the write was acknowledged
    Verified,          // the read-back matched (and the preset took)
    Failed,            // a step of the unit failed; the record says why
    StillThere,        // the unit waited for answered as before
    Gone,              // it stopped answering
    Swapped,           // another unit answers in its place
    Retry,             // a failed unit is to be tried again where it stands
    LineLost,
    LineBack,
    Stop,         // a signal
    CountReached, // the units asked for are done
};

struct StationStep {
    StationState next = StationState::Stopped;
    // The unit's result, to report and log now; none: nothing to report.
    std::optional<UnitRecord::Result> report;
};

// The one transition function: pure, a table of (state, event). An event a
// state does not expect leaves it where it is.
StationStep stationStep(StationState state, StationEvent event);

// The state's and the event's names, for a trace and for tests.
const char *stateName(StationState state);
const char *eventName(StationEvent event);
