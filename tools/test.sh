#!/bin/sh
# Installs what is needed, builds, and runs the whole test suite: the CTest
# suite of the "default" preset, then every extra check in tools/ci.d (in
# name order: sanitizers, fuzzing, the Debian package, accessibility, the
# Windows build under Wine). Ends with one line per step and its wall time,
# whether it passed or not.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
begun=$(date +%s)
steplog=$(mktemp)
qtlog=$(mktemp)
qtend=$(mktemp)
qtbase=""
qtbegun=""
qtfrom=""
step=""

# m:ss, or h:mm:ss from an hour on.
clock() {
    if [ "$1" -ge 3600 ]; then
        printf '%d:%02d:%02d' $(($1 / 3600)) $(($1 % 3600 / 60)) $(($1 % 60))
    else
        printf '%d:%02d' $(($1 / 60)) $(($1 % 60))
    fi
}
row() { printf 'test: %-24s %8s  %s\n' "$1" "$(clock "$2")" "$3"; }
begin() {
    step=$1
    stepbegun=$(date +%s)
}
# The step running now passed.
done_() {
    printf '%s\t%s\t%s\n' "$step" $(($(date +%s) - stepbegun)) passed >>"$steplog"
    step=""
}
summary() {
    status=$1
    now=$(date +%s)
    echo "test: wall time per step"
    tab=$(printf '\t')
    while IFS=$tab read -r name seconds how; do
        row "$name" "$seconds" "$how"
    done <"$steplog"
    [ -z "$step" ] || row "$step" $((now - stepbegun)) "FAILED"
    if [ -n "$qtbegun" ]; then
        if [ -s "$qtend" ]; then
            row "qtbase (background)" $(($(cat "$qtend") - qtbegun)) "$qtfrom"
        else
            row "qtbase (background)" $((now - qtbegun)) "$qtfrom, unfinished"
        fi
    fi
    if [ "$status" -eq 0 ]; then
        row "total" $((now - begun)) "passed"
    else
        row "total" $((now - begun)) "failed (exit $status)"
    fi
    # The children's CPU time: every step, and the Qt build once awaited.
    times >"$qtlog"
    echo "test: CPU time (user, system): $(tail -n 1 "$qtlog")"
}
finish() {
    status=$?
    [ -z "$qtbase" ] || kill -- -"$qtbase" 2>/dev/null || true
    summary "$status"
    rm -f "$steplog" "$qtlog" "$qtend"
    exit "$status"
}
trap finish EXIT
trap 'exit 130' INT TERM

begin packages
"$root/tools/install-deps.sh"
done_
# Every list is installed now, ser2net with it: a remote-line test that finds
# no ser2net fails here rather than skipping.
export ENCODER_REQUIRE_SER2NET=1
# The same for network namespaces (iproute2, nftables; the test command runs as root).
export ENCODER_REQUIRE_NETNS=1

# Qt for Windows is the one long build (once per machine, then cached). It
# runs at the lowest priority beside everything else, so that it takes the
# time the end-to-end tests spend waiting on the line, and is awaited just
# before the Windows check needs it. Its own session, so that whatever ends
# this script ends that build too (its process group). A session is a
# scheduling group of its own (the kernel's autogroup), in which a nice value
# weighs nothing against the other sessions: the group's own nice value is
# what puts the build behind the rest.
qtbegun=$(date +%s)
if sh "$root/tools/windows/qtbase.sh" --prefix-only >/dev/null 2>&1; then
    qtfrom="from the cache"
else
    qtfrom="built"
fi
setsid -w sh -c '(echo 19 >/proc/self/autogroup) 2>/dev/null || true
    status=0; nice -n 19 sh "$1" >"$2" 2>&1 || status=$?; date +%s >"$3"; exit $status' \
    sh "$root/tools/windows/qtbase.sh" "$qtlog" "$qtend" &
qtbase=$!

begin build
"$root/tools/build.sh"
done_
cd "$root"
# The end-to-end tests spend most of their time waiting on the line: at
# least four at a time, also on two cores.
jobs=$(nproc)
[ "$jobs" -ge 4 ] || jobs=4
begin ctest
ctest --preset default --parallel "$jobs"
done_
for check in "$root"/tools/ci.d/*.sh; do
    [ -e "$check" ] || continue
    case $check in
    *-windows.sh)
        begin "waiting for qtbase"
        if ! wait "$qtbase"; then
            qtbase=""
            cat "$qtlog" >&2
            echo "test: building Qt for Windows failed" >&2
            exit 1
        fi
        qtbase=""
        done_
        ;;
    esac
    echo "== $(basename "$check")"
    begin "$(basename "$check" .sh)"
    sh "$check"
    done_
done
