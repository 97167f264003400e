#!/bin/sh
# Starts the tool under Xvfb with the accessibility bus on and checks that its
# AT-SPI tree names every visible control. Uses the build folder of
# tools/test.sh, or $BUILD_DIR.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
# Debian's interpreter: python3-pyatspi is installed for it.
timeout -k 10 180 dbus-run-session -- \
    xvfb-run -a -s "-screen 0 1280x1024x24" \
    /usr/bin/python3 "$root/tests/desktop/atspi_names.py" "$build/src/app/encoder-config" \
    >"$log" 2>&1 || status=$?
# The bus daemons' chatter is noise; the script's own lines start with "atspi:".
grep -v '^dbus-daemon\[' "$log" || true
if [ "$status" -ne 0 ]; then
    echo "50-a11y: failed with status $status" >&2
    exit 1
fi
