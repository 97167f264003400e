#!/bin/sh
# Builds the two fuzzers with clang (libFuzzer, ASan, UBSan) with the "fuzz"
# preset, in build-fuzz, replays the seed corpus under each and runs each on
# a copy of it: the receive path without widgets for 60 s, the whole window
# for 30 s. Any crash, sanitizer report, leak or trap fails the check.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
dir="$root/build-fuzz"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Quiet unless it fails: then what the compiler said.
if ! sh "$root/tools/build.sh" fuzz >"$work/build.log" 2>&1; then
    cat "$work/build.log"
    echo "fuzz: the fuzz tree does not build"
    exit 1
fi
# The seeds once each under libFuzzer, then the timed runs.
(cd "$root" && ctest --preset fuzz)

failed=0
for run in fuzz_receive:60 fuzz_window:30; do
    target=${run%%:*}
    seconds=${run#*:}
    out="$work/$target"
    mkdir -p "$out/corpus"
    cp "$root"/fuzz/corpus/* "$out/corpus/"
    status=0
    (
        cd "$out"
        QT_QPA_PLATFORM=offscreen \
        ASAN_OPTIONS=abort_on_error=0 \
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp" \
            "$dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -artifact_prefix="$out/" corpus >"$out/log" 2>&1
    ) || status=$?

    printf '%s: ' "$target"
    grep -E '^Done [0-9]+ runs' "$out/log" || echo
    findings=$(ls "$out" | grep -c -E '^(crash|leak|timeout|oom|slow-unit)-' || true)
    if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
        tail -n 60 "$out/log"
        for f in "$out"/crash-* "$out"/leak-* "$out"/timeout-* "$out"/oom-* "$out"/slow-unit-*; do
            [ -e "$f" ] || continue
            echo "finding $(basename "$f"): $(od -An -tx1 -v "$f" | tr -s ' \n' ' ')"
        done
        echo "$target: FAILED (exit $status, $findings finding(s))"
        failed=1
    fi
done
[ "$failed" -eq 0 ] || exit 1
echo "fuzz: no finding"
