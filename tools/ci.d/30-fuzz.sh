#!/bin/sh
# Builds the receive-path fuzzer with clang (libFuzzer, ASan, UBSan) with the
# "fuzz" preset, in build-fuzz, replays the seed corpus and runs the fuzzer
# for 60 s on a copy of it. Any crash, sanitizer report, leak or trap fails
# the check.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
dir="$root/build-fuzz"
sh "$root/tools/build.sh" fuzz >/dev/null
# The seeds once each under libFuzzer, then the timed run.
(cd "$root" && ctest --preset fuzz)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
cp "$root"/fuzz/corpus/* "$work/corpus/"

status=0
(
    cd "$work"
    QT_QPA_PLATFORM=offscreen \
    ASAN_OPTIONS=abort_on_error=0 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp" \
        "$dir/fuzz/fuzz_receive" -max_total_time=60 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$work/" corpus >"$work/log" 2>&1
) || status=$?

grep -E '^Done [0-9]+ runs' "$work/log" || true
findings=$(ls "$work" | grep -c -E '^(crash|leak|timeout|oom|slow-unit)-' || true)
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    tail -n 60 "$work/log"
    for f in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$work"/slow-unit-*; do
        [ -e "$f" ] || continue
        echo "finding $(basename "$f"): $(od -An -tx1 -v "$f" | tr -s ' \n' ' ')"
    done
    echo "fuzz: FAILED (exit $status, $findings finding(s))"
    exit 1
fi
echo "fuzz: no finding"
