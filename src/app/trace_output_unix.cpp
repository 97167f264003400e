/*
 * Leaves Qt's message handling untouched and names no trace file.
 */
#include "trace_output.h"

void routeLineTrace() {}

QString lineTraceFile()
{
    return {};
}
