#!/bin/sh
# Configures and builds with a preset of CMakePresets.json:
#   sh tools/build.sh                 the "default" preset, into build/
#   sh tools/build.sh PRESET          sanitizers, fuzz or bench (cmake --list-presets)
#   sh tools/build.sh DIR [ARG...]    the "default" preset into DIR, with more cmake arguments
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
preset=default
dir=""
if [ $# -gt 0 ]; then
    case $1 in
    */*) dir=$1 ;;
    *) preset=$1 ;;
    esac
    shift
fi
if [ -n "$dir" ]; then
    cmake --preset "$preset" -B "$dir" "$@" >/dev/null
    cmake --build "$dir"
else
    cmake --preset "$preset" "$@" >/dev/null
    cmake --build --preset "$preset"
fi
