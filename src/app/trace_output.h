#pragma once

#include <QString>

// Sends the trace (logging categories "encoder.line" and "encoder.window")
// where the user can read it. On Unix the window keeps the standard error it was started with.
// On Windows a window program has none unless it was started with one
// (redirected, or from a console); Qt then writes to the debugger only. There
// the trace goes to standard error when there is one, else to the file
// lineTraceFile() names, written afresh by each run that traces.
void routeLineTrace();

// Where the trace goes when there is no standard error; empty on Unix.
QString lineTraceFile();
