#!/bin/sh
# The layer check: the table of docs/architecture.md held against every
# include of src/ (and of the table's other rows), every folder of src/ and
# CMake's target graph. Prints each break and exits 1 if there is one.
#   sh tools/check-layers.sh [--no-graph] [--graph FILE] [--root DIR]
set -eu
exec python3 "$(dirname "$0")/check-layers.py" "$@"
