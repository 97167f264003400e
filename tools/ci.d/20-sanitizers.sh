#!/bin/sh
# Builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer
# (and bounds-checked standard containers) with the "sanitizers" preset, in
# build-asan, and runs the full CTest suite there. Any sanitizer report fails
# its test; the preset sets the sanitizers' options.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
sh "$root/tools/build.sh" sanitizers >/dev/null
cd "$root"
# The end-to-end tests spend most of their time waiting on the line: at
# least four at a time, also on two cores.
jobs=$(nproc)
[ "$jobs" -ge 4 ] || jobs=4
ctest --preset sanitizers --parallel "$jobs"
