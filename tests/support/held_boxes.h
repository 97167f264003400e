#pragma once

// The window's message boxes as a modal box behaves: while one is up the
// event loop goes on (timers, the serial line), and it stays up until the
// test's whileUp() returns. Records every box and how many were up at once.

#include "form1.h"

#include <QStringList>

#include <algorithm>
#include <functional>

struct HeldBoxes {
    QStringList shown;
    int open = 0;
    int most = 0;
    // Runs while the box with this text is up; the box goes when it returns.
    std::function<void(const QString &text)> whileUp;

    explicit HeldBoxes(Form1 &w)
    {
        w.setMessageBox([this](const QString &text, const QString &) {
            shown << text;
            most = std::max(most, ++open);
            if (whileUp)
                whileUp(text);
            --open;
        });
    }
};
