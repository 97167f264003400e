#!/bin/sh
# Installs what is needed, builds, and runs the whole test suite: the CTest
# suite, then every extra check in tools/ci.d (in name order).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
export QT_QPA_PLATFORM=offscreen
(cd "$root/build" && ctest --output-on-failure --parallel "$(nproc)")
for check in "$root"/tools/ci.d/*.sh; do
    [ -e "$check" ] || continue
    echo "== $(basename "$check")"
    sh "$check"
done
