#!/bin/sh
# Configures and builds into build/ (or the folder given as $1; further
# arguments go to cmake).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build"
if [ $# -gt 0 ]; then
    dir=$1
    shift
fi
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" --parallel
