#!/bin/sh
# Builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer
# (and bounds-checked standard containers) with the "sanitizers" preset, in
# build-asan, and runs the full CTest suite there. Any sanitizer report fails
# its test; the preset sets the sanitizers' options.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
sh "$root/tools/build.sh" sanitizers >/dev/null
cd "$root"
ctest --preset sanitizers --parallel "$(nproc)"
