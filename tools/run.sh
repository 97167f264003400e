#!/bin/sh
# Installs what building and running need, builds and starts the tool.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh" base
"$root/tools/build.sh"
exec "$root/build/src/app/encoder-config"
