#!/bin/sh
# Takes docs/screenshot.png: the window under Xvfb, connected to the virtual
# encoder. Types the encoder's port into the port field and presses "打开串口"
# with xdotool, waits for the position to be polled, and grabs the window with
# ImageMagick's import. As root, while /dev/ttyS24 is free, the encoder is
# linked there and the port typed as "COM25", which the port field shows
# whole; otherwise the field shows the end of the pseudo-terminal's path.
#   sh tools/screenshot.sh [OUTPUT.png]     (build folder: build/, or $BUILD_DIR)
# Needs xvfb, xdotool and imagemagick (tools/deps.d/pkg.txt).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=${1:-$root/docs/screenshot.png}
case $out in /*) ;; *) out=$PWD/$out ;; esac

if [ -z "${SCREENSHOT_INNER:-}" ]; then
    # Again inside a fresh X server of the window's size and more.
    SCREENSHOT_INNER=1 exec xvfb-run -a -s "-screen 0 1100x720x24" sh "$0" "$out"
fi

work=$(mktemp -d)
sim=""
tool=""
cleanup() {
    for pid in $tool $sim; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $tool $sim; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

set -- --step 37 --check pass --device-version 258
port=""
if [ "$(id -u)" -eq 0 ] && [ ! -e /dev/ttyS24 ] && [ ! -L /dev/ttyS24 ]; then
    set -- "$@" --link /dev/ttyS24
    port=COM25
fi
"$build/tools/encoder-sim/encoder-sim" "$@" >"$work/sim.out" 2>"$work/sim.err" &
sim=$!
i=0
until [ -s "$work/sim.out" ]; do
    i=$((i + 1))
    [ $i -le 100 ] || { echo "screenshot: encoder-sim printed no device" >&2; cat "$work/sim.err" >&2; exit 1; }
    sleep 0.1
done
device=$(head -n 1 "$work/sim.out")
port=${port:-$device}

QT_FONT_DPI=96 "$build/src/app/encoder-config" >"$work/tool.log" 2>&1 &
tool=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$tool" --name 'Ver2\.2' | head -n 1)
[ -n "$wid" ] || { echo "screenshot: no window" >&2; exit 1; }

# The port field has the focus at start-up; Tab goes on to "打开串口". The
# keyboard finds both wherever the menu bar puts the form.
xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
sleep 0.3
xdotool key --clearmodifiers ctrl+a BackSpace
xdotool type --delay 20 "$port"
xdotool key --clearmodifiers Tab space
# The configuration, check and version load within a second; the position
# then moves 37 counts a second.
sleep 4
# Out of the way of the buttons, so none is drawn hovered.
xdotool mousemove 1090 710
sleep 0.5
mkdir -p "$(dirname "$out")"
import -window "$wid" "$out"
echo "screenshot: $out ($port: $device)"
