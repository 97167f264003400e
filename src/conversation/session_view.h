#pragma once

#include "config_display.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What a timer of the window is to do.
enum class TimerChange {
    Keep,
    Start,   // running from now on; one that runs already keeps its interval
    Restart, // a fresh interval from now
    Stop,
};

// A modal message the window raises, and what it asks of the session once
// the operator has dismissed it.
struct SessionBox {
    enum class Then {
        Nothing,
        CloseIfLoadStillDue, // the connect timeout: toggle the port if it is still due
    };
    QString text;
    QString informative;
    Then then = Then::Nothing;
};

// A save or a preset that has come to its end.
struct WriteOutcome {
    enum class Kind { Save, Preset };
    enum class Result {
        Acknowledged,
        Refused,    // an exception reply; `exception` holds its code
        Unanswered, // given up without an acknowledgement
    };
    Kind kind = Kind::Save;
    Result result = Result::Acknowledged;
    int exception = 0;
};

// What one call of the session changed, for the window to show. Everything
// unset stays as it is. The window applies it in this order: the
// configuration, the port's two controls, the position, the status texts in
// turn, the two indicators, the timers, the four buttons, then the boxes.
struct SessionView {
    std::optional<Configuration> config; // a configuration reply, as the encoder layer decoded it
    std::optional<bool> portOpen;        // the port's button and its selector
    std::optional<QString> position;     // the current position
    std::optional<bool> positionStale;   // the position shown is no longer current
    QStringList status;                  // the status line, each in turn
    std::optional<QString> check;        // the pass/fail indicator
    std::optional<bool> checkStale;      // the check shown is no longer current
    std::optional<QString> version;      // the version indicator
    std::optional<bool> versionStale;    // the version shown is no longer current
    TimerChange silenceTimer = TimerChange::Keep; // the 50 ms that end a run
    TimerChange tickTimer = TimerChange::Keep;    // the 200 ms scheduler
    TimerChange loadTimer = TimerChange::Keep;    // the 5 s connect timeout
    std::optional<bool> commandsEnabled; // read, save, preset and zero
    std::vector<SessionBox> boxes;
    std::vector<WriteOutcome> writes; // saves and presets ended, in turn

    // Adds what `later` changed on top of this.
    void add(const SessionView &later);
};
