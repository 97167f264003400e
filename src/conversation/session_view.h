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

// What one call of the session changed, for the window to show. Everything
// unset stays as it is. The window applies it in this order: the
// configuration, the port's two controls, the position, the status texts in
// turn, the two indicators, the timers, the four buttons, then the boxes.
struct SessionView {
    std::optional<Configuration> config; // a configuration reply, as the encoder layer decoded it
    std::optional<bool> portOpen;        // Command1's caption and Combo1
    std::optional<QString> position;     // Text10
    std::optional<bool> positionStale;   // Text10's number is no longer current
    QStringList status;                  // Label18, each in turn
    std::optional<QString> check;        // Label19
    std::optional<bool> checkStale;      // Label19 is no longer current
    std::optional<QString> version;      // Label20
    std::optional<bool> versionStale;    // Label20 is no longer current
    TimerChange timer1 = TimerChange::Keep;
    TimerChange timer2 = TimerChange::Keep;
    TimerChange timer3 = TimerChange::Keep;
    std::optional<bool> commandsEnabled; // Command2 to Command5
    std::vector<SessionBox> boxes;

    // Adds what `later` changed on top of this.
    void add(const SessionView &later);
};
