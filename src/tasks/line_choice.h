#pragma once

#include "phrase.h"

#include <QString>

#include <vector>

// A line setting the encoder itself can be set to: an entry of its baud-rate
// list and one of its parity list, always 8 data bits and 1 stop bit.
struct LineChoice {
    int baudIndex = 5;   // "115200"
    int parityIndex = 0; // "无校验"

    int baud() const;
    char parityLetter() const; // n, o or e
    // The serial control's settings text, "9600,e,8,1".
    QString settingsText() const;
    // For people: "9600 baud, even parity".
    Phrase describe() const;
    bool operator==(const LineChoice &o) const
    {
        return baudIndex == o.baudIndex && parityIndex == o.parityIndex;
    }
};

// Every choice, fastest first; within a speed, parity in the order of its list.
std::vector<LineChoice> scanOrder();
