#pragma once

#include <QLoggingCategory>

// The window's trace ("encoder.window"): what it shows, a line each, for the
// end-to-end checks that cannot read the screen.
Q_DECLARE_LOGGING_CATEGORY(lcEncoderWindow)
