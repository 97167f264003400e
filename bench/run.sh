#!/bin/sh
# The benchmark: the tool, the plain Qt floor program (bench/encoder-floor.cpp)
# and mbpoll, each instance polling a virtual encoder of its own, all at the
# same time in a shuffled order; offscreen and under Xvfb (one X server per
# instance, its CPU counted), with the position moving and at rest; the tool
# with its port closed and its window inactive; start-up; screenshots and the
# cost of exposes with and without MIT-SHM; a full `encoder-cli read`; the
# window on a hostile line (bench-line: throughput and memory under noise).
# Writes bench/results.md and prints the table.
#
#   sh bench/run.sh                    3 rounds x 3 instances x 60 s (about 6 minutes)
#   sh bench/run.sh --seconds 20 --rounds 2 --instances 2     a quick check
#   sh bench/run.sh --compare REF      also the tool built from git REF's src/, side by side
#   sh bench/run.sh --long             also the 10-minute memory run (BENCH_LONG=1 too)
#   sh bench/run.sh --cli-only         only encoder-cli against mbpoll (about 15 s), into
#                                      bench/results-cli.md
#   sh bench/run.sh --view [--view-minutes M]   only the window with its live position view
#                                      open against the window alone, and the view's memory
#                                      over M minutes (10), into bench/results-view.md
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=60
rounds=3
instances=3
startups=7
exposes=200
compare=""
long=${BENCH_LONG:-0}
cli_only=0
view_only=0
view_minutes=10
while [ $# -gt 0 ]; do
    case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --instances) instances=$2; shift 2 ;;
    --startups) startups=$2; shift 2 ;;
    --exposes) exposes=$2; shift 2 ;;
    --compare) compare=$2; shift 2 ;;
    --long) long=1; shift ;;
    --cli-only) cli_only=1; shift ;;
    --view) view_only=1; shift ;;
    --view-minutes) view_minutes=$2; shift 2 ;;
    *) echo "usage: $0 [--seconds S] [--rounds R] [--instances N] [--startups N] [--exposes N] [--compare REF] [--long] [--cli-only] [--view [--view-minutes M]]" >&2; exit 2 ;;
    esac
done

die() {
    echo "bench: $*" >&2
    exit 1
}
for tool in mbpoll Xvfb cmake ninja shuf; do
    command -v $tool >/dev/null 2>&1 || die "$tool is missing; sh tools/install-deps.sh base bench installs it"
done
[ -z "$compare" ] || command -v git >/dev/null 2>&1 || die "git is missing (needed by --compare)"

# Configures with the "bench" preset where there is one, else by hand.
configure() {
    src=$1 dir=$2
    if [ -f "$src/CMakePresets.json" ] && (cd "$src" && cmake --list-presets 2>/dev/null) | grep -q '"bench"'; then
        (cd "$src" && cmake --preset bench -B "$dir" -DENCODER_BUILD_TESTS=OFF >/dev/null)
    else
        cmake -S "$src" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DENCODER_BUILD_TESTS=OFF >/dev/null
    fi
    cmake --build "$dir" -j6 >/dev/null || die "the build in $dir failed"
}

build=$root/build-bench
echo "bench: building into $build..." >&2
configure "$root" "$build"
for f in tools/encoder-sim/encoder-sim bench/encoder-bench bench/encoder-floor bench/bench-probe bench/bench-report bench/bench-line; do
    [ -x "$build/$f" ] || die "$build/$f was not built"
done
sim=$build/tools/encoder-sim/encoder-sim
drv=$build/bench/encoder-bench
floor=$build/bench/encoder-floor
probe=$build/bench/bench-probe
out=$(mktemp -d /tmp/encoder-bench.XXXXXX)

# The unchanged tool: REF's sources with this benchmark's programs.
basedrv=""
if [ -n "$compare" ]; then
    rev=$(git -C "$root" rev-parse --verify "$compare^{commit}") || die "no commit $compare"
    basesrc=$root/build-bench-base-src
    rm -rf "$basesrc"
    mkdir -p "$basesrc"
    git -C "$root" archive "$rev" | tar -x -C "$basesrc"
    rm -rf "$basesrc/bench"
    cp -r "$root/bench" "$basesrc/bench"
    echo "bench: building $compare ($rev) into $root/build-bench-base..." >&2
    configure "$basesrc" "$root/build-bench-base"
    basedrv=$root/build-bench-base/bench/encoder-bench
    echo "$rev" >"$out/compare.txt"
fi

export QT_FONT_DPI=96
XDG_RUNTIME_DIR=$out/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
export XDG_RUNTIME_DIR
unset DBUS_SESSION_BUS_ADDRESS 2>/dev/null || true

pids=""
cleanup() {
    for p in $pids; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT INT TERM

# Starts a virtual encoder tracing into $out/NAME.trace; sets $sim_pid and $sim_pty.
start_sim() {
    name=$1
    shift
    "$sim" --trace --trace-monotonic "$@" >"$out/$name.trace" 2>&1 &
    sim_pid=$!
    pids="$pids $sim_pid"
    for _ in $(seq 100); do
        sim_pty=$(grep -m1 '^/dev/' "$out/$name.trace" 2>/dev/null || true)
        [ -n "$sim_pty" ] && return 0
        sleep 0.05
    done
    die "the virtual encoder did not start"
}

# Starts an X server of its own; sets $x_pid and $x_display.
start_x() {
    name=$1
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$out/$name.display" \
        >"$out/$name.xlog" 2>&1 &
    x_pid=$!
    pids="$pids $x_pid"
    for _ in $(seq 100); do
        x_display=$(head -n1 "$out/$name.display" 2>/dev/null || true)
        [ -n "$x_display" ] && return 0
        sleep 0.05
    done
    die "Xvfb did not start (see $out/$name.xlog)"
}

{
    uname -srm
    awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo
    echo "$(nproc) cores"
    echo "Qt $(pkg-config --modversion Qt6Core 2>/dev/null || echo '?')"
    echo "mbpoll $(mbpoll -V 2>&1 | head -1)"
    echo "Xvfb $(dpkg-query -W -f='${Version}' xvfb 2>/dev/null || echo '?')"
} >"$out/machine.txt"

# encoder-cli against mbpoll, on one virtual encoder at address 1, 115200 on a
# pseudo-terminal: each sample runs mbpoll's read of the 21 configuration
# registers, encoder-cli read and write one after the other, so they share the
# machine's load; then scans of a port with a silent encoder behind it.
bench_cli() {
    cli=$build/src/cli/encoder-cli
    [ -x "$cli" ] || return 0
    echo "bench: encoder-cli against mbpoll..." >&2
    start_sim cli --step 0 --address 1
    QT_QPA_PLATFORM=offscreen "$cli" --port "$sim_pty" read --json >"$out/cli-config.json" ||
        die "encoder-cli read failed (see $out/cli.trace)"
    : >"$out/cli.txt"
    timed() {
        what=$1
        shift
        t0=$(date +%s%N)
        if "$@" >"$out/cli-$what.out" 2>"$out/cli-$what.err"; then rc=0; else rc=$?; fi
        t1=$(date +%s%N)
        echo "$what $(((t1 - t0) / 1000)) $rc" >>"$out/cli.txt"
    }
    for _ in $(seq "$startups"); do
        timed mbpoll-read mbpoll -m rtu -a 1 -b 115200 -P none -t 4 -r 1 -c 21 -1 -q "$sim_pty"
        timed read env QT_QPA_PLATFORM=offscreen "$cli" --port "$sim_pty" read
        timed write env QT_QPA_PLATFORM=offscreen "$cli" --port "$sim_pty" write "$out/cli-config.json"
    done
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    bench_ser2net
    start_sim cli-silent --silent
    for _ in 1 2 3; do
        timed scan-silent env QT_QPA_PLATFORM=offscreen "$cli" --port "$sim_pty" scan
    done
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    pids=""
}
# encoder-cli read through ser2net's default configuration (no nodelay), over
# RFC 2217 and over raw TCP to the same virtual encoder, one after the other.
bench_ser2net() {
    ser2net=$(command -v ser2net || echo /usr/sbin/ser2net)
    [ -x "$ser2net" ] || return 0
    start_sim cli-net --step 0
    rfc_port=$((20000 + $$ % 20000))
    raw_port=$((rfc_port + 1))
    cat >"$out/ser2net.yaml" <<YAML
%YAML 1.1
---
connection: &rfc
  accepter: telnet(rfc2217),tcp,127.0.0.1,$rfc_port
  connector: serialdev,$sim_pty,115200n81,local
connection: &raw
  accepter: tcp,127.0.0.1,$raw_port
  connector: serialdev,$sim_pty,115200n81,local
YAML
    "$ser2net" -n -d -u -c "$out/ser2net.yaml" >"$out/ser2net.log" 2>&1 &
    ser2net_pid=$!
    pids="$pids $ser2net_pid"
    for _ in $(seq 100); do
        QT_QPA_PLATFORM=offscreen "$cli" --port "tcp://127.0.0.1:$raw_port" read >/dev/null 2>&1 && break
        sleep 0.1
    done
    for _ in $(seq "$startups"); do
        timed tcp-read env QT_QPA_PLATFORM=offscreen "$cli" --port "tcp://127.0.0.1:$raw_port" read
        timed rfc2217-read env QT_QPA_PLATFORM=offscreen "$cli" --port "rfc2217://127.0.0.1:$rfc_port" read
    done
    kill "$ser2net_pid" "$sim_pid" 2>/dev/null || true
    wait "$ser2net_pid" "$sim_pid" 2>/dev/null || true
}
# The station's own time per unit on a batch of seven units: each answers, is
# configured, and is unplugged 300 ms after its write; the station's log has
# the time of each. bench_cli's writes are what it is held against.
bench_station() {
    cli=$build/src/cli/encoder-cli
    [ -x "$cli" ] || return 0
    echo "bench: encoder-cli station..." >&2
    st=$out/station
    mkdir -p "$st"
    units=7
    : >"$st/batch"
    for i in $(seq $units); do
        printf '0x1B %d\n0x07 %d\n' $((100 + i)) $((1000 + i)) >"$st/unit$i.txt"
        echo "unit$i.txt" >>"$st/batch"
    done
    start_sim station --step 0 --units "$st/batch" --unplug-after 300 --absent 2000
    if QT_QPA_PLATFORM=offscreen "$cli" --port "$sim_pty" --timeout 300 --retries 1 station \
        "$out/cli-config.json" --count $units --log "$st/station.log" >"$st/out" 2>"$st/err"; then rc=0; else rc=$?; fi
    echo "$rc" >"$out/station-rc.txt"
    sed -n 's/.*"ms":\([0-9]*\).*/\1/p' "$st/station.log" >"$out/station-ms.txt"
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    pids=""
}
if [ "$cli_only" = 1 ]; then
    bench_cli
    bench_station
    {
        date -u '+%Y-%m-%d %H:%M UTC'
        echo "commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo '?')"
    } >"$out/params.txt"
    "$build/bench/bench-report" --cli-only "$out" || die "the report failed (raw files in $out)"
    cp "$out/results.md" "$root/bench/results-cli.md"
    echo "bench: raw files in $out; table in bench/results-cli.md" >&2
    exit 0
fi

# variant: where (off|x), program, motion (moving|rest|-). The programs: the
# tool (tool-shm: keeping MIT-SHM; base, base-shm: the build of --compare),
# the floor (floor-50ms, floor-50ms-clear: with the tool's framing and queue
# clearing added), mbpoll, and the tool with its port closed (closed).
variants="off:tool:moving off:tool:rest off:floor:moving off:floor:rest
    off:floor-50ms:moving off:floor-50ms-clear:moving off:mbpoll:moving off:mbpoll:rest
    x:tool:moving x:tool:rest x:tool-shm:moving x:floor:moving x:floor:rest"
[ -n "$basedrv" ] && variants="$variants off:base:moving x:base-shm:moving"
# These run through every round, counted in each: the closed window's last
# wake-ups end some time after it last painted, and memory is watched for
# minutes, not one window.
throughout="off:closed:- x:closed:- off:tool:memory x:tool:memory"

settle=6
# Starts one instance: its virtual encoder, its X server, the program; notes
# "round id where prog motion pid xpid simpid" in instances.txt.
launch() {
    round=$1 where=$2 prog=$3 motion=$4 i=$5
    id=r$round.$where.$prog.$motion.$i
    pty=-
    simp=-
    if [ "$prog" != closed ]; then
        step=100
        [ "$motion" = rest ] && step=0
        if [ "$prog" = mbpoll ]; then
            start_sim "$id" --step "$step" --address 1
        else
            start_sim "$id" --step "$step"
        fi
        pty=$sim_pty
        simp=$sim_pid
    fi
    xp=-
    if [ "$where" = x ]; then
        start_x "$id"
        xp=$x_pid
        export QT_QPA_PLATFORM=xcb DISPLAY=:$x_display
    else
        export QT_QPA_PLATFORM=offscreen
        unset DISPLAY 2>/dev/null || true
    fi
    log=$out/$id.log
    # Each runs until told to stop; the window's own counting starts before the round's.
    s=$((settle - 2))
    case $prog in
    tool) "$drv" --port "$pty" --settle "$s" --log "$log" >/dev/null 2>&1 & ;;
    tool-shm) "$drv" --x11-shm --port "$pty" --settle "$s" --log "$log" >/dev/null 2>&1 & ;;
    view) "$drv" --view --port "$pty" --settle "$s" --log "$log" >/dev/null 2>&1 & ;;
    base) "$basedrv" --port "$pty" --settle "$s" --log "$log" >/dev/null 2>&1 & ;;
    base-shm) "$basedrv" --x11-shm --port "$pty" --settle "$s" --log "$log" >/dev/null 2>&1 & ;;
    floor) "$floor" --port "$pty" --log "$log" >/dev/null 2>&1 & ;;
    floor-50ms) "$floor" --silence --port "$pty" --log "$log" >/dev/null 2>&1 & ;;
    floor-50ms-clear) "$floor" --silence --clear --port "$pty" --log "$log" >/dev/null 2>&1 & ;;
    closed) "$drv" --inactive --count-events --settle "$s" --log "$log" >/dev/null 2>&1 & ;;
    mbpoll)
        # Holding registers 22-23 counted from 1 (0x15-0x16) of slave 1, every 200 ms.
        mbpoll -m rtu -b 115200 -P none -d 8 -s 1 -a 1 -r 22 -c 2 -t 4 -l 200 "$pty" >/dev/null 2>&1 & ;;
    esac
    p=$!
    pids="$pids $p $xp $simp"
    echo "$round $id $where $prog $motion $p $xp $simp" >>"$out/instances.txt"
    unset DISPLAY 2>/dev/null || true
    export QT_QPA_PLATFORM=offscreen
}

# Ends the instances of ROUND: mbpoll on SIGINT, the others write their logs
# on SIGTERM; then their encoders and X servers.
finish() {
    awk -v r="$1" '$1 == r {print $4, $6}' "$out/instances.txt" | while read -r prog p; do
        if [ "$prog" = mbpoll ]; then kill -INT "$p"; else kill -TERM "$p"; fi 2>/dev/null || true
    done
    for p in $(awk -v r="$1" '$1 == r {print $6}' "$out/instances.txt"); do
        wait "$p" 2>/dev/null || true
    done
    for p in $(awk -v r="$1" '$1 == r {if ($7 != "-") print $7; if ($8 != "-") print $8}' "$out/instances.txt"); do
        kill -INT "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
}

# Starts $instances instances of each of VARIANTS for round ROUND, all in a
# shuffled order.
launch_round() {
    list=$out/round$1.list
    : >"$list"
    for v in $2; do
        i=1
        while [ "$i" -le "$instances" ]; do
            echo "$v:$i" >>"$list"
            i=$((i + 1))
        done
    done
    shuf "$list" -o "$list"
    while IFS=: read -r where prog motion i; do
        launch "$1" "$where" "$prog" "$motion" "$i"
    done <"$list"
}

# The window polling with its live position view open, against the window
# alone, in the same rounds; and the view's memory over minutes, offscreen and
# under Xvfb, probed every 10 s.
if [ "$view_only" = 1 ]; then
    view_commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo '?')
    : >"$out/instances.txt"
    mem_seconds=$((view_minutes * 60))
    for where in off x; do
        start_sim "mem.$where" --step 100
        if [ "$where" = x ]; then
            start_x "mem.$where"
            QT_QPA_PLATFORM=xcb DISPLAY=:$x_display "$drv" --view --port "$sim_pty" \
                --seconds "$mem_seconds" --log "$out/mem.$where.log" >/dev/null 2>&1 &
        else
            QT_QPA_PLATFORM=offscreen "$drv" --view --port "$sim_pty" \
                --seconds "$mem_seconds" --log "$out/mem.$where.log" >/dev/null 2>&1 &
        fi
        echo "$where $!" >>"$out/mem-pids.txt"
        pids="$pids $!"
    done
    mem_pids=$(awk '{print $2}' "$out/mem-pids.txt")
    # shellcheck disable=SC2086
    ( while :; do
        alive=0
        for p in $mem_pids; do kill -0 "$p" 2>/dev/null && alive=1; done
        [ "$alive" = 1 ] || break
        "$probe" $mem_pids | awk '$2 != "machine" && $3 != "gone" && $3 != "task"'
        sleep 10
    done ) >"$out/mem-view.txt" &
    mem_probe=$!
    r=1
    while [ "$r" -le "$rounds" ]; do
        echo "bench: view round $r of $rounds, $seconds s..." >&2
        launch_round "$r" "off:tool:moving off:view:moving x:tool:moving x:view:moving"
        sleep "$settle"
        watched=$(awk -v r="$r" '$1 == r {print $6; if ($7 != "-") print $7}' "$out/instances.txt")
        # shellcheck disable=SC2086
        "$probe" $watched >"$out/probe$r-start.txt"
        sleep "$seconds"
        # shellcheck disable=SC2086
        "$probe" $watched >"$out/probe$r-end.txt"
        finish "$r"
        r=$((r + 1))
    done
    echo "bench: waiting for the $view_minutes-minute memory runs..." >&2
    wait "$mem_probe" || true
    for p in $mem_pids; do wait "$p" 2>/dev/null || true; done
    {
        echo "Machine: $(paste -sd';' "$out/machine.txt" | sed 's/;/; /g')  "
        echo "Run: $(date -u '+%Y-%m-%d %H:%M UTC'); commit $view_commit; $rounds rounds x $instances instances of each, all at once in a shuffled order, $seconds s counted per round; memory over $view_minutes minutes  "
        echo
        sh "$root/bench/view-report.sh" "$out" "$rounds"
    } >"$out/results.md" || die "the report failed (raw files in $out)"
    cp "$out/results.md" "$root/bench/results-view.md"
    cat "$out/results.md"
    echo "bench: raw files in $out; table in bench/results-view.md" >&2
    exit 0
fi

: >"$out/instances.txt"
i=1
while [ "$i" -le "$instances" ]; do
    for v in $throughout; do
        where=${v%%:*}
        rest=${v#*:}
        # One of each memory instance is enough.
        [ "${rest#*:}" = memory ] && [ "$i" -gt 1 ] && continue
        launch 0 "$where" "${rest%%:*}" "${rest#*:}" "$i"
    done
    i=$((i + 1))
done

r=1
while [ "$r" -le "$rounds" ]; do
    echo "bench: round $r of $rounds, $seconds s..." >&2
    launch_round "$r" "$variants"
    sleep "$settle"
    watched=$(awk -v r="$r" '$1 == r || $1 == 0 {print $6; if ($7 != "-") print $7}' "$out/instances.txt")
    # What a bare thread sleeping to 200 ms deadlines gets on this machine meanwhile.
    "$drv" --timer-floor "$((seconds * 5))" >"$out/timer-floor$r.txt" &
    floor_pid=$!
    # shellcheck disable=SC2086
    "$probe" $watched >"$out/probe$r-start.txt"
    sleep "$seconds"
    # shellcheck disable=SC2086
    "$probe" $watched >"$out/probe$r-end.txt"
    wait "$floor_pid"
    finish "$r"
    r=$((r + 1))
done
finish 0
pids=""

echo "bench: $startups start-ups offscreen and under Xvfb..." >&2
"$probe" >"$out/startup-probe-start.txt"
QT_QPA_PLATFORM=offscreen "$drv" --startup "$startups" >"$out/startup-off.txt" || die "start-up runs failed"
start_x startup
QT_QPA_PLATFORM=xcb DISPLAY=:$x_display "$drv" --startup "$startups" >"$out/startup-x.txt" || die "start-up runs under Xvfb failed"
QT_QPA_PLATFORM=xcb DISPLAY=:$x_display "$drv" --x11-shm --startup "$startups" >"$out/startup-x-shm.txt" || die "start-up runs under Xvfb failed"
"$probe" >"$out/startup-probe-end.txt"

echo "bench: screenshots and $exposes exposes, with and without MIT-SHM..." >&2
: >"$out/exposes.txt"
for run in 1 2 3; do
    for mode in noshm shm; do
        # Through one link, so the port field shows the same text every time.
        start_sim "pixels-$mode-$run" --step 1000 --check pass --link "$out/encoder"
        flag=""
        [ $mode = shm ] && flag=--x11-shm
        # shellcheck disable=SC2086
        line=$(QT_QPA_PLATFORM=xcb DISPLAY=:$x_display "$drv" --pixels "$out/px-$mode-$run" \
            --port "$out/encoder" --exposes "$exposes" --server-pid "$x_pid" $flag 2>/dev/null) ||
            die "the screenshot run failed"
        echo "$mode $line" >>"$out/exposes.txt"
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    done
done
kill "$x_pid" 2>/dev/null || true
wait "$x_pid" 2>/dev/null || true
pids=""
: >"$out/pixels.txt"
for shot in repainted exposed; do
    for f in "$out"/px-*-"$shot".ppm; do
        if cmp -s "$out/px-noshm-1-$shot.ppm" "$f"; then same=same; else same=differs; fi
        echo "$shot $(basename "$f") $same $(wc -c <"$f")" >>"$out/pixels.txt"
    done
done

bench_cli

bench_station

long_note=""
if [ "$long" = 1 ]; then
    echo "bench: 10 minutes of polling for memory..." >&2
    start_sim long
    QT_QPA_PLATFORM=offscreen "$drv" --port "$sim_pty" --seconds 610 --log "$out/long.log" >/dev/null 2>&1 &
    long_pid=$!
    pids="$pids $long_pid"
    : >"$out/mem-long.txt"
    while kill -0 "$long_pid" 2>/dev/null; do
        "$probe" "$long_pid" | awk '$2 != "machine" && $3 != "gone"' >>"$out/mem-long.txt"
        sleep 10
    done
    wait "$long_pid" || true
    kill -INT "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    pids=""
    long_note="; 10-minute memory run"
fi

{
    echo "$rounds rounds x $instances instances of each variant, all at once in a shuffled order; $seconds s counted per round$long_note"
    date -u '+%Y-%m-%d %H:%M UTC'
} >"$out/params.txt"

echo "bench: the window on a hostile line..." >&2
if QT_QPA_PLATFORM=offscreen "$build/bench/bench-line" --seconds "$seconds" >"$out/line.md" 2>"$out/line.err"; then line_rc=0; else line_rc=$?; fi

if "$build/bench/bench-report" "$out"; then rc=0; else rc=$?; fi
[ -s "$out/results.md" ] || die "the report failed (raw files in $out)"
{
    echo
    echo "The window on a hostile line (bench-line, $seconds s of noise a run):"
    echo
    cat "$out/line.md"
} >>"$out/results.md"
[ $line_rc = 0 ] || rc=1
cp "$out/results.md" "$root/bench/results.md"
echo "bench: raw files in $out; table in bench/results.md" >&2
[ $rc = 0 ] || die "see the problems listed at the end of the table"
