/*
 * Tells whether standard streams are consoles, and takes waiting keys without blocking.
 */
#include "terminal.h"

#include <cstdio>
#include <conio.h>
#include <io.h>

bool standardErrorIsTerminal()
{
    return ::_isatty(::_fileno(stderr)) != 0;
}

bool standardInputIsTerminal()
{
    return ::_isatty(::_fileno(stdin)) != 0;
}

bool lineTypedAtTerminal()
{
    bool typed = false;
    while (::_kbhit()) {
        // _getch() comes first, so keys after Enter are taken too.
        typed = ::_getch() == '\r' || typed;
    }
    return typed;
}
