#pragma once

// True when the program's standard error is a terminal (a console), not a
// file or a pipe.
bool standardErrorIsTerminal();

// True when standard input is a terminal.
bool standardInputIsTerminal();

// True when a line was typed at the terminal on standard input since the
// last call; what was typed is taken. Never waits.
bool lineTypedAtTerminal();
