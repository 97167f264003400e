#!/bin/sh
# The layer check: the table of docs/architecture.md held against a built
# tree (Ninja, GCC): every include as the compiler resolved it, every link
# in CMake's graph, every symbol a row's objects need, every folder of src/
# and every target. Prints each break and exits 1 if there is one.
#   sh tools/check-layers.sh [--build DIR] [--root DIR] [--jobs N]
set -eu
exec python3 "$(dirname "$0")/check-layers.py" "$@"
