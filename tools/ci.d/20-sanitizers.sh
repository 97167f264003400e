#!/bin/sh
# Builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer
# (and bounds-checked standard containers) in build-asan and runs the full
# CTest suite there. Any sanitizer report fails its test.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
dir="$root/build-asan"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENCODER_SANITIZE=ON \
    -DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS >/dev/null
cmake --build "$dir" --parallel >/dev/null

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_stack_use_after_return=1:strict_init_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Leak checking stays on; only fontconfig's cache, which lives until exit, is exempt.
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp:print_suppressions=0"
cd "$dir"
ctest --output-on-failure --parallel "$(nproc)"
