#!/bin/sh
# Installs what building and running need, builds and starts the tool.
#   sh tools/run.sh            with no USB or ACM serial adapter plugged in, also
#                              a virtual encoder to try the window on
#   sh tools/run.sh --no-sim   the window alone
# The virtual encoder's device is linked under the user's runtime directory,
# at a path of this run's own (its process id), so that two runs at once each
# keep their own encoder; the encoder and its link go when the window closes.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
sim=1
if [ "${1:-}" = "--no-sim" ]; then
    sim=0
    shift
fi
"$root/tools/install-deps.sh" base
"$root/tools/build.sh"
app=$root/build/src/app/encoder-config

adapter=""
for dev in /dev/ttyUSB* /dev/ttyACM*; do
    [ -e "$dev" ] && adapter=$dev && break
done
if [ "$sim" = 0 ] || [ -n "$adapter" ]; then
    exec "$app" "$@"
fi

runtime=${XDG_RUNTIME_DIR:-}
if [ -z "$runtime" ] || [ ! -d "$runtime" ]; then
    runtime=/run/user/$(id -u)
    [ -d "$runtime" ] && [ -w "$runtime" ] || runtime=/tmp/encoder-config-$(id -u)
fi
mkdir -p "$runtime"
chmod 700 "$runtime"
link=$runtime/encoder-sim-$$
log=$runtime/encoder-sim-$$.log

# A stale link left by an earlier run of this number is replaced by the
# encoder itself.
"$root/build/tools/encoder-sim/encoder-sim" --link "$link" >"$log" 2>&1 &
sim_pid=$!
stop_sim() {
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    rm -f "$log"
}
trap stop_sim EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
tries=0
until [ -L "$link" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$sim_pid" 2>/dev/null; then
        echo "run: the virtual encoder did not start:" >&2
        cat "$log" >&2
        exit 1
    fi
    sleep 0.05
done
echo "run: no serial adapter found; a virtual encoder is running: type $link in 端口号 and press 打开串口"
"$app" "$@"
