#!/bin/sh
# Starts the tool under Xvfb with the accessibility bus on and reads it
# through AT-SPI: every visible control is named, and once connected to the
# virtual encoder the status texts are what the window shows and the position
# field says when its number is stale; a message box reads in the window's
# language, its button "确定"; the live position view's readouts read what it
# shows. Uses the build folder of tools/test.sh, or
# $BUILD_DIR.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/log
failed=""
# Each check starts from settings of its own: a language chosen in an earlier
# run of the window does not carry over. names_en reads the English window.
for check in names names_en status box view; do
    status=0
    # Debian's interpreter: python3-pyatspi is installed for it. Each check
    # has an X server, a session bus and a runtime folder of its own: without
    # one the accessibility bus listens at the same path in every session, so
    # two checks at once would meet on it. The X authority file is ours too:
    # xvfb-run's own temporary folder at times fails to go, and then it exits
    # without ending its X server.
    runtime=$work/runtime.$check
    mkdir -m 700 "$runtime"
    script=${check%_en}
    lang=""
    [ "$script" = "$check" ] || lang=en
    mkdir -p "$work/config.$check"
    XDG_CONFIG_HOME=$work/config.$check XDG_RUNTIME_DIR=$runtime timeout -k 10 300 dbus-run-session -- \
        xvfb-run -a -f "$work/Xauthority.$check" -s "-screen 0 1280x1024x24" \
        /usr/bin/python3 -B "$root/tests/desktop/atspi_$script.py" \
        "$build/src/app/encoder-config" ${lang:-"$build/tools/encoder-sim/encoder-sim"} \
        >"$log" 2>&1 || status=$?
    # The bus daemons' chatter is noise; the scripts' own lines start with "atspi:".
    grep -v '^dbus-daemon\[' "$log" || true
    [ "$status" -eq 0 ] || failed="$failed $check($status)"
done
if [ -n "$failed" ]; then
    echo "50-a11y: failed:$failed" >&2
    exit 1
fi
