#!/bin/sh
# The timing benchmark: the tool polling a virtual encoder offscreen, mbpoll
# polling a second one at the same time, the tool with its port closed, and
# start-up. Writes bench/results.md and prints the table.
#
#   sh bench/run.sh                 60 s of polling (about 1.5 minutes in all)
#   sh bench/run.sh --seconds 15    a quick check
#   sh bench/run.sh --long          also the 10-minute memory run (BENCH_LONG=1 too)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=60
long=${BENCH_LONG:-0}
startups=7
while [ $# -gt 0 ]; do
    case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --long) long=1; shift ;;
    --startups) startups=$2; shift 2 ;;
    *) echo "usage: $0 [--seconds S] [--long] [--startups N]" >&2; exit 2 ;;
    esac
done

for tool in mbpoll /usr/bin/time; do
    command -v $tool >/dev/null 2>&1 || { echo "bench: $tool is missing; sh tools/install-deps.sh installs it" >&2; exit 1; }
done

build=$root/build-bench
sh "$root/tools/build.sh" "$build" -DENCODER_BUILD_TESTS=OFF >/dev/null
sim=$build/tools/encoder-sim/encoder-sim
drv=$build/bench/encoder-bench
out=$(mktemp -d /tmp/encoder-bench.XXXXXX)
export QT_QPA_PLATFORM=offscreen QT_FONT_DPI=96

pids=""
cleanup() {
    for p in $pids; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT INT TERM

# Starts a virtual encoder tracing into FILE; sets $sim_pid and $sim_pty.
start_sim() {
    name=$1
    shift
    "$sim" --trace --trace-monotonic "$@" >"$out/$name.tmp" 2>&1 &
    sim_pid=$!
    pids="$pids $sim_pid"
    for _ in $(seq 50); do
        sim_pty=$(grep -m1 '^/dev/' "$out/$name.tmp" 2>/dev/null || true)
        [ -n "$sim_pty" ] && return 0
        sleep 0.1
    done
    echo "bench: the virtual encoder did not start" >&2
    exit 1
}

perf_ok=0
if command -v perf >/dev/null 2>&1 && perf stat -x, -e task-clock,context-switches -o /dev/null -- true 2>/dev/null; then
    perf_ok=1
fi

# CPU time and wake-ups of PID over the next S seconds, as "value,unit,event" lines.
cpu_window() {
    pid=$1 s=$2 file=$3
    if [ $perf_ok = 1 ]; then
        perf stat -x, -e task-clock,context-switches -p "$pid" -o "$file" -- sleep "$s" 2>/dev/null
    else
        # Without perf: the process's own counters (10 ms ticks; voluntary switches).
        t0=$(awk '{print $14+$15}' "/proc/$pid/stat")
        w0=$(cat /proc/"$pid"/task/*/status | awk '/^voluntary_ctxt/ {n+=$2} END {print n}')
        sleep "$s"
        t1=$(awk '{print $14+$15}' "/proc/$pid/stat")
        w1=$(cat /proc/"$pid"/task/*/status | awk '/^voluntary_ctxt/ {n+=$2} END {print n}')
        hz=$(getconf CLK_TCK)
        echo "$(( (t1 - t0) * 1000 / hz )),msec,task-clock" >"$file"
        echo "$((w1 - w0)),,context-switches" >>"$file"
    fi
}

{
    echo "$(uname -srm)"
    awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo
    echo "$(nproc) cores"
    echo "Qt $(pkg-config --modversion Qt6Core 2>/dev/null || echo '?')"
    echo "mbpoll $(mbpoll -V 2>&1 | head -1)"
    [ $perf_ok = 1 ] && echo "CPU by perf stat" || echo "CPU by /proc ticks"
} >"$out/machine.txt"

echo "bench: $seconds s of polling, the tool and mbpoll side by side, and the port closed..." >&2
settle=3
start_sim sim-tool
tool_pty=$sim_pty tool_sim=$sim_pid
start_sim sim-mbpoll --address 1
mb_pty=$sim_pty mb_sim=$sim_pid

# The driver counts from $settle s after opening (configuration loaded) for
# $seconds s; the CPU window lies inside that.
"$drv" --port "$tool_pty" --settle "$settle" --seconds "$((seconds + 3))" --log "$out/drv-poll.txt" &
drv_pid=$!
pids="$pids $drv_pid"
"$drv" --count-events --settle 1 --seconds "$((seconds + settle + 3))" --log "$out/drv-closed.txt" &
closed_pid=$!
pids="$pids $closed_pid"
sleep 1
# mbpoll: holding registers 22-23 counted from 1 (0x15-0x16), every 200 ms.
mbpoll -m rtu -b 115200 -P none -d 8 -s 1 -a 1 -r 22 -c 2 -t 4 -l 200 "$mb_pty" >/dev/null 2>&1 &
mb_pid=$!
pids="$pids $mb_pid"
sleep "$settle"
# What the machine itself allows: bare 200 ms sleeps, no Qt, at the same time.
"$drv" --timer-floor "$((seconds * 5))" >"$out/timer-floor.txt" &
floor_pid=$!
cpu_window "$drv_pid" "$seconds" "$out/perf-tool.txt" &
w1=$!
cpu_window "$mb_pid" "$seconds" "$out/perf-mbpoll.txt" &
w2=$!
cpu_window "$closed_pid" "$seconds" "$out/perf-closed.txt" &
w3=$!
wait $w1 $w2 $w3 $floor_pid
kill -INT "$mb_pid" 2>/dev/null || true
wait "$drv_pid" "$closed_pid" "$mb_pid" || true
kill -INT "$tool_sim" "$mb_sim" 2>/dev/null || true
wait "$tool_sim" "$mb_sim" || true
pids=""
mv "$out/sim-tool.tmp" "$out/sim-tool.txt"
mv "$out/sim-mbpoll.tmp" "$out/sim-mbpoll.txt"

echo "bench: $startups start-ups..." >&2
"$drv" --startup "$startups" >"$out/startup.txt"

long_note=""
if [ "$long" = 1 ]; then
    echo "bench: 10 minutes of polling for memory..." >&2
    start_sim sim-long
    "$drv" --port "$sim_pty" --settle 1 --seconds 600 --log "$out/drv-long.txt" &
    long_pid=$!
    pids="$pids $long_pid"
    t=0
    : >"$out/mem-long.txt"
    while kill -0 "$long_pid" 2>/dev/null; do
        rss=$(awk '/^VmRSS/ {print $2}' "/proc/$long_pid/status" 2>/dev/null || true)
        [ -n "$rss" ] && echo "$t $rss" >>"$out/mem-long.txt"
        sleep 10
        t=$((t + 10))
    done
    wait "$long_pid" || true
    kill -INT "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" || true
    pids=""
    rm -f "$out/sim-long.tmp"
    long_note="; 10-minute memory run"
fi

{
    echo "polling window $seconds s; cpu window $seconds s$long_note"
    echo "$(date -u '+%Y-%m-%d %H:%M UTC')"
} >"$out/params.txt"

"$build/bench/bench-report" "$out"
cp "$out/results.md" "$root/bench/results.md"
echo "bench: raw files in $out; table in bench/results.md" >&2
