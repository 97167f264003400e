#!/bin/sh
# The Windows programs, cross-built here: installs what the build needs
# (tools/deps.d/windows.txt), builds qtbase for Windows once (qtbase.sh,
# cached), builds the "windows" preset into build-windows/ and packs
#   build-windows/encoder-config-<version>-win64.zip
#   build-windows/encoder-config-<version>-win64-setup.exe
#   sh tools/windows/build.sh
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
sh "$root/tools/install-deps.sh" windows
sh "$root/tools/windows/qtbase.sh" >/dev/null
cd "$root"
cmake --preset windows >/dev/null
cmake --build --preset windows
cd build-windows
cpack -G "ZIP;NSIS" >/dev/null
ls "$root"/build-windows/encoder-config-*-win64*
