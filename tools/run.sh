#!/bin/sh
# Installs what is needed, builds and starts the tool.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
exec "$root/build/src/app/encoder-config"
