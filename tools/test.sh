#!/bin/sh
# Installs what is needed, builds, and runs the whole test suite: the CTest
# suite of the "default" preset, then every extra check in tools/ci.d (in
# name order: sanitizers, fuzzing, the Debian package, accessibility, the
# Windows build under Wine).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
# Every list is installed now, ser2net with it: a remote-line test that finds
# no ser2net fails here rather than skipping.
export ENCODER_REQUIRE_SER2NET=1
# Qt for Windows is the one long build (once per machine, then cached). It
# runs at the lowest priority beside everything else, so that it takes the
# time the end-to-end tests spend waiting on the line, and is awaited just
# before the Windows check needs it.
qtlog=$(mktemp)
setsid -w nice -n 19 sh "$root/tools/windows/qtbase.sh" >"$qtlog" 2>&1 &
qtbase=$!
# Whatever ends this script ends that build too (its own process group).
trap 'kill -- -"$qtbase" 2>/dev/null || true; rm -f "$qtlog"' EXIT
trap 'exit 130' INT TERM
"$root/tools/build.sh"
cd "$root"
ctest --preset default --parallel "$(nproc)"
for check in "$root"/tools/ci.d/*.sh; do
    [ -e "$check" ] || continue
    case $check in
    *-windows.sh)
        if ! wait "$qtbase"; then
            cat "$qtlog" >&2
            echo "test: building Qt for Windows failed" >&2
            exit 1
        fi
        ;;
    esac
    echo "== $(basename "$check")"
    sh "$check"
done
