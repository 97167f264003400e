#!/bin/sh
# Installs what is needed, builds, and runs the whole test suite: the CTest
# suite of the "default" preset, then every extra check in tools/ci.d (in
# name order: sanitizers, fuzzing, the Debian package, accessibility, the
# Windows build under Wine).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
cd "$root"
ctest --preset default --parallel "$(nproc)"
for check in "$root"/tools/ci.d/*.sh; do
    [ -e "$check" ] || continue
    echo "== $(basename "$check")"
    sh "$check"
done
