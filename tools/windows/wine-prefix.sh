#!/bin/sh
# Makes (once) and sets up the Wine prefix the Windows checks run in:
#   sh tools/windows/wine-prefix.sh [DEVICE]
# WINEPREFIX as in wine-env.sh. COM5 is DEVICE (a link the virtual encoder
# keeps to its pseudo-terminal); COM1-COM20 other than COM5 are nothing, so
# the window's start-up probe never opens a port of the machine (Wine maps
# /dev/ttyS0 to COM1, and opening it can hang). Programs run in one virtual
# desktop, where Wine itself activates windows (there is no window manager).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
device=${1:-}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$WINE" wineboot -i >/dev/null 2>&1
fi
"$WINESERVER" -w
reg() { "$WINE" reg add "$1" /v "$2" /d "$3" /f >/dev/null 2>&1; }
{
    echo 'Windows Registry Editor Version 5.00'
    echo
    echo '[HKEY_LOCAL_MACHINE\Software\Wine\Ports]'
    for n in $(seq 1 20); do
        if [ "$n" = 5 ] && [ -n "$device" ]; then
            echo "\"COM$n\"=\"$device\""
        else
            echo "\"COM$n\"=\"\""
        fi
    done
    echo
    echo '[HKEY_CURRENT_USER\Software\Wine\Explorer]'
    echo '"Desktop"="Default"'
    echo
    echo '[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]'
    echo '"Default"="1280x1024"'
} >"$WINEPREFIX/encoder-rig.reg"
"$WINE" regedit /S 'Z:'"$(printf '%s' "$WINEPREFIX/encoder-rig.reg" | tr / '\\')" >/dev/null 2>&1
# The ports are read when Wine starts.
"$WINESERVER" -k 2>/dev/null || true
"$WINESERVER" -w
