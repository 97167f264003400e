#!/bin/sh
# Runs a Windows program of the cross build under Wine: the emulator CTest
# puts in front of every test of the "windows" preset, and what the Windows
# checks start the programs with.
#   sh tools/windows/wine-run.sh PROGRAM.exe [ARG...]
# WINEPREFIX defaults to a prefix of our own in the cache (see wine-prefix.sh).
# Wine hands no QT_* variable to a program (host Qt settings would break it)
# but turns WINEQT_* into QT_*, so each QT_* of the caller is passed that way.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
# With no console (none under Wine without a terminal) Qt writes its messages,
# and Qt Test its results, to the debugger only.
export QT_FORCE_STDERR_LOGGING="${QT_FORCE_STDERR_LOGGING:-1}"
for var in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
    eval "export WINE$var=\"\$$var\""
done
exec "$WINE" "$@"
