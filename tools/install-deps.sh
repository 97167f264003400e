#!/bin/sh
# Installs the Debian packages of the lists in tools/deps.d named as
# arguments ("base" for building and running), or of every list.
# Runs apt-get directly as root, through sudo otherwise.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -eq 0 ]; then
    lists=$(ls "$here"/deps.d/*.txt)
else
    lists=""
    for name in "$@"; do
        [ -f "$here/deps.d/$name.txt" ] || { echo "install-deps: no list deps.d/$name.txt" >&2; exit 1; }
        lists="$lists $here/deps.d/$name.txt"
    done
fi
# shellcheck disable=SC2086
pkgs=$(cat $lists | sed 's/#.*//' | tr -s ' \n' ' ')
if [ "$(id -u)" -eq 0 ]; then
    as_root=""
elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
else
    echo "install-deps: run as root, or install sudo" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$as_root apt-get update -qq
# shellcheck disable=SC2086
$as_root apt-get install -y -qq --no-install-recommends $pkgs >/dev/null
