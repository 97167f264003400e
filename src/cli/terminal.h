#pragma once

// True when the program's standard error is a terminal (a console), not a
// file or a pipe.
bool standardErrorIsTerminal();
